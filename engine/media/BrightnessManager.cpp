#include "engine/media/BrightnessManager.h"

#include "engine/world/ManagedWorld.h"
#include "engine/core/Modules.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
// The desktop's ramp while one of ours is on the display, for the ways out of the process that never
// reach RestoreRamp. A display ramp outlives the process that set it, so leaving ours behind would keep
// the whole desktop at the game's brightness.
struct SDesktopRampGuard
{
    SBrightnessRamp m_Ramp;
    volatile sig_atomic_t m_bArmed;
    bool m_bInstalled;
};
SDesktopRampGuard g_Guard;

// Signals that end the process. The faults and abort are always taken (and handed on); the requests to
// stop only while nobody handles them, since a handler there (SDL's) turns them into an orderly quit, which
// restores the ramp through the world's Unload.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr size_t kGuardedSignals = std::size(kFaultSignals) + std::size(kStopSignals);
int g_GuardedSignal[kGuardedSignals];
struct sigaction g_PreviousAction[kGuardedSignals];
size_t g_nGuarded = 0;

bool ApplyRamp(const SBrightnessRamp& ramp)
{
    HDC dc = GetDC(nullptr);
    const BOOL applied = SetDeviceGammaRamp(dc, const_cast<SBrightnessRamp*>(&ramp));
    ReleaseDC(nullptr, dc);
    return applied != FALSE;
}

void RestoreDesktopRamp()
{
    if (!g_Guard.m_bArmed)
        return;
    g_Guard.m_bArmed = 0;
    ApplyRamp(g_Guard.m_Ramp);
}

// Puts the desktop ramp back, then lets the signal do what it did before we came (the default action, or
// a sanitizer's report). Going through the display from a signal handler is not async-signal-safe; a crash
// inside the display layer itself may not get its ramp back, every other one does.
void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    RestoreDesktopRamp();
    for (size_t i = 0; i < g_nGuarded; ++i)
        if (g_GuardedSignal[i] == signal)
            sigaction(signal, &g_PreviousAction[i], nullptr);
    // A fault the processor raised happens again when the instruction runs again; any other is raised anew.
    const bool fault = signal != SIGABRT && info && info->si_code > 0;
    if (!fault)
        raise(signal);
}

void Guard(int signal, bool onlyUnhandled)
{
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0)
        return;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)
        return; // not fatal
    if (onlyUnhandled && previous.sa_handler != SIG_DFL)
        return;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal, &action, &g_PreviousAction[g_nGuarded]) == 0)
        g_GuardedSignal[g_nGuarded++] = signal;
}

// Keeps a copy of the desktop ramp for the exits; the handlers are installed the first time.
void ArmDesktopRamp(const SBrightnessRamp& desktop)
{
    g_Guard.m_bArmed = 0; // a signal now must not see half a copy
    g_Guard.m_Ramp = desktop;
    g_Guard.m_bArmed = 1;
    if (g_Guard.m_bInstalled)
        return;
    g_Guard.m_bInstalled = true;
    atexit(RestoreDesktopRamp);
    for (int signal : kFaultSignals)
        Guard(signal, false);
    for (int signal : kStopSignals)
        Guard(signal, true);
}
} // namespace

void ComputeBrightnessRamp(uint16_t level, SBrightnessRamp* ramp)
{
    const uint32_t slope = static_cast<uint32_t>(std::min(level, kBrightnessMaxLevel)) + 128;
    for (uint32_t i = 0; i < 256; ++i)
    {
        const uint16_t entry = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, i * slope));
        ramp->m_wRed[i] = ramp->m_wGreen[i] = ramp->m_wBlue[i] = entry;
    }
}

CBrightnessManager::CBrightnessManager(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CBrightnessManager::~CBrightnessManager() = default;

RESULT CBrightnessManager::Save()
{
    SaveRamp();
    return eOK;
}

RESULT CBrightnessManager::Restore()
{
    RestoreRamp();
    return eOK;
}

bool CBrightnessManager::OnWin32() const
{
    const CWorld* world = m_pSharedInfos ? m_pSharedInfos->m_pWorld : nullptr;
    return world && static_cast<const CManagedWorld*>(world)->m_dwPlatformIndex == PLATFORM_WIN32;
}

RESULT CBrightnessManager::SetLevel(uint16_t level)
{
    if (level != kBrightnessKeepLevel)
        m_wLevel = std::min(level, kBrightnessMaxLevel);
    if (!OnWin32())
        return eFAILED;
    SBrightnessRamp ramp;
    ComputeBrightnessRamp(m_wLevel, &ramp);
    if (!ApplyRamp(ramp))
        return eFAILED;
    if (m_bSaved)
        ArmDesktopRamp(m_SavedRamp);
    return eOK;
}

RESULT CBrightnessManager::SaveRamp()
{
    if (OnWin32())
    {
        // Read aside: a refused read must not spoil a ramp saved earlier.
        SBrightnessRamp ramp;
        HDC dc = GetDC(nullptr);
        const BOOL read = GetDeviceGammaRamp(dc, &ramp);
        ReleaseDC(nullptr, dc);
        if (read)
        {
            m_SavedRamp = ramp;
            m_bSaved = 1;
        }
    }
    return m_bSaved ? eOK : eFAILED;
}

RESULT CBrightnessManager::RestoreRamp()
{
    if (!m_bSaved || !OnWin32())
        return eFAILED;
    if (!ApplyRamp(m_SavedRamp))
        return eFAILED;
    g_Guard.m_bArmed = 0;
    return eOK;
}
