// Test-only replacements for what the program entry makes: its parameter files, its world and its modules.
#pragma once

class CParam;
class CManagedWorld;
struct SSharedInfos;

namespace entry_test
{
struct SEntryHooks
{
    CParam* (*pfCreateEngineParam)(); // null members keep the program's own
    CParam* (*pfCreateGameParam)();
    CManagedWorld* (*pfCreateWorld)();
    void (*pfRegisterModules)(SSharedInfos* sharedInfos);
};

// Installs the hooks (copied); null restores the program's own.
void SetHooks(const SEntryHooks* hooks);
} // namespace entry_test
