// Test-only control of the WinINet layer.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>

namespace wininet_test
{
// Time-outs of the requests opened from now on, in milliseconds: to connect, and for the whole transfer.
// 0 returns to the default (10 s and 30 s).
void SetTimeouts(DWORD connectMs, DWORD totalMs);
// Trusts only the certificates of this PEM file for https (nullptr: the system's store again).
void SetCaFile(const char* path);
// Answers every connection of the requests opened from now on with these bytes, as a server that sends them
// and then closes would, without any network: the response handling can be fed from memory (fuzzing).
// Only as many bytes as a local socket buffer holds are kept. nullptr: real connections again.
void SetCannedResponse(const void* bytes, size_t size);
} // namespace wininet_test
