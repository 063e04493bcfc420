// Test-only control of the WinINet layer.
#pragma once

#include "platform/win32/WinTypes.h"

namespace wininet_test
{
// Time-outs of the requests opened from now on, in milliseconds: to connect, and for the whole transfer.
// 0 returns to the default (10 s and 30 s).
void SetTimeouts(DWORD connectMs, DWORD totalMs);
// Trusts only the certificates of this PEM file for https (nullptr: the system's store again).
void SetCaFile(const char* path);
} // namespace wininet_test
