// Test-only control of the credential store.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cred_test
{
// An in-process store in place of the Secret Service: credentials live in memory until Reset. With
// noService it answers as when no service runs; with refuseWrites it answers reads but refuses writes.
void UseMemoryStore(bool noService = false, bool refuseWrites = false);
// Back to the Secret Service, the memory store emptied.
void Reset();
// The memory store's credentials: target name (UTF-8) and blob.
std::vector<std::pair<std::string, std::vector<unsigned char>>> MemoryCredentials();
// How long a call to the Secret Service may take before it counts as no answer, in milliseconds.
void SetServiceTimeout(unsigned milliseconds);
} // namespace cred_test
