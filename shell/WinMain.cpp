#include "shell/WinMain.h"

#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "base/HostPath.h"
#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/ParamText.h"
#include "engine/world/ManagedWorld.h"
#include "game/HiddenObjectsWorld.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinUser.h"
#include "shell/EntryTestHooks.h"
#include "shell/SelectPlatform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char16_t* kLoadingError = u"An error occurred while loading.\n\nThe application will now exit.";
constexpr const char16_t* kDataPathWarning = u"The Data path is unreachable.\n\nThe application will now exit.";
constexpr const char16_t* kWorldProperty = u"pWorld";
constexpr int kIconResource = 131;

CParam* CreateParamFromText(std::string_view text)
{
    return new (std::nothrow) CParamText(text.data(), static_cast<uint32_t>(text.size()));
}

CParam* CreateBuiltinEngineParam()
{
    return CreateParamFromText(BuiltinEngineParamText());
}

CParam* CreateBuiltinGameParam()
{
    return CreateParamFromText(BuiltinGameParamText());
}

void RegisterBuildModules(SSharedInfos* sharedInfos)
{
    RegisterRenderDX81(sharedInfos);
    RegisterRenderGL(sharedInfos);
    RegisterAudioDX81(sharedInfos);
    RegisterNetworkOS(sharedInfos);
}

entry_test::SEntryHooks g_Hooks = {};

template <class F> F Hooked(F hook, F own)
{
    return hook ? hook : own;
}

RESULT HostEventDoNothing(uint32_t, uintptr_t)
{
    return eOK;
}

void FormatCaption(char16_t (&caption)[64], const char16_t* format)
{
    FormatText(caption, format, kVersionMajor, kVersionMinor);
}

// "Missing file" also stands for a file that is there but cannot be read (its mode, a folder in its place):
// the log and the terminal get the host path and the system's reason, which the box does not show.
void LogUnreadableFile(const SSharedInfos* infos)
{
    static constexpr char16_t kPrefix[] = u"Missing file: ";
    constexpr size_t kPrefixLength = sizeof kPrefix / sizeof kPrefix[0] - 1;
    if (WStrNCompare(infos->m_szErrorText, kPrefix, kPrefixLength) != 0)
        return;
    const std::string path = ResolveHostPath(infos->m_szErrorText + kPrefixLength);
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return; // truly missing, or a name inside a packer
    int reason = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a pipe must not hold the start up
    char byte;
    if (fd < 0)
        reason = errno;
    else if (read(fd, &byte, 1) < 0 && errno != EAGAIN)
        reason = errno;
    if (fd >= 0)
        close(fd);
    if (!reason)
        return;
    char absolute[PATH_MAX];
    const std::u16string shown = Utf8ToUtf16(realpath(path.c_str(), absolute) ? absolute : path.c_str());
    LogMessage(infos->m_szLogPath, 1, u"# WinMain failed! \"%s\" cannot be read: %S\n", shown.c_str(),
               strerror(reason));
}

// The box of a failed start, with the world's error text in parentheses when there is one. The warning of a
// module that was dropped while loading went on is no reason for a failure, so it is not shown as one.
void ShowFailureBox(const CManagedWorld* world)
{
    const char16_t* error = world ? world->m_pSharedInfos->m_szErrorText : u"";
    if (world && world->IsModuleWarning(error))
        error = u"";
    if (world)
        LogUnreadableFile(world->m_pSharedInfos);
    const bool hasError = error[0] != 0;
    char16_t caption[64];
    FormatCaption(caption, u"Error (v%d,%03d)");
    char16_t text[1024];
    FormatText(text, u"%s%s%s%s", kLoadingError, hasError ? u"\n\n(" : u"", hasError ? error : u"",
               hasError ? u")" : u"");
    MessageBoxW(nullptr, text, caption, MB_SETFOREGROUND | MB_ICONERROR);
}

void ShowFixedErrorBox()
{
    char16_t caption[64];
    FormatCaption(caption, u"Error (v%d,%03d)");
    MessageBoxW(nullptr, kLoadingError, caption, MB_SETFOREGROUND | MB_ICONERROR);
}

void StoreWindowState(SSharedInfos* infos, HWND hwnd)
{
    infos->m_bMinimized = IsIconic(hwnd) ? 1 : 0;
    infos->m_bHasFocus = GetFocus() == hwnd ? 1 : 0;
}

// What the entry owns until the end: the world and the two parameter files.
struct SEntryObjects
{
    CParam* m_pEngineParam = nullptr;
    CParam* m_pGameParam = nullptr;
    CManagedWorld* m_pWorld = nullptr;

    void DeleteWorld()
    {
        if (m_pWorld)
        {
            m_pWorld->Unload();
            delete m_pWorld;
            m_pWorld = nullptr;
        }
    }
    void DeleteParams()
    {
        delete m_pEngineParam;
        delete m_pGameParam;
        m_pEngineParam = m_pGameParam = nullptr;
    }
};

// The end of a start that failed once the class was registered. The window goes before the world it points
// to, so no message can reach a deleted world.
int FailAfterClass(SEntryObjects& objects, SWindowInfo& windowInfo)
{
    if (windowInfo.m_hWnd)
        objects.m_pWorld->DestroyMainWindow(&windowInfo);
    UnregisterClassW(kWindowClassName, windowInfo.m_hInstance);
    objects.DeleteWorld();
    objects.DeleteParams();
    PostQuitMessage(0);
    return -1;
}
} // namespace

void entry_test::SetHooks(const SEntryHooks* hooks)
{
    g_Hooks = hooks ? *hooks : SEntryHooks{};
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand)
{
    SWindowInfo windowInfo{instance, previousInstance, commandLine, showCommand, nullptr};

    // 1. One copy at a time, unless the command line says otherwise.
    if (!commandLine || !commandLine[0])
    {
        if (HWND running = FindWindowW(kWindowClassName, nullptr))
        {
            SetForegroundWindow(running);
            ShowWindow(running, SW_SHOW);
            return -1;
        }
    }

    // 2 and 3. The built-in parameters and the application name.
    SEntryObjects objects;
    objects.m_pEngineParam = Hooked(g_Hooks.pfCreateEngineParam, CreateBuiltinEngineParam)();
    objects.m_pGameParam = Hooked(g_Hooks.pfCreateGameParam, CreateBuiltinGameParam)();
    char16_t applicationName[32] = {};
    if (objects.m_pGameParam)
        objects.m_pGameParam->GetString(u"PATH", u"APP_NAME", u"", applicationName, 32);
    if (!objects.m_pEngineParam || !applicationName[0])
    {
        char16_t caption[64];
        FormatCaption(caption, u"Warning (v%d,%03d)");
        MessageBoxW(nullptr, kDataPathWarning, caption, MB_SETFOREGROUND | MB_ICONWARNING);
        objects.DeleteParams();
        return -1;
    }
    CParam* engineParam = objects.m_pEngineParam;
    CParam* gameParam = objects.m_pGameParam;

    // 4. The log lies beside the data folder, or in the user's state folder when that cannot be written.
    char16_t logPath[260];
    FormatText(logPath, u"%s..\\%s.log", kDataFolder, applicationName);
    ChooseLogPath(logPath, (Utf16ToUtf8(kWindowClassName) + "/" + Utf16ToUtf8(applicationName)).c_str(), logPath, 260);
    LogMessage(logPath, 0, u"# STARTED...\n");

    // 5. The world.
    CManagedWorld* world = Hooked(g_Hooks.pfCreateWorld, CreateGameWorld)();
    if (!world)
    {
        ShowFixedErrorBox();
        objects.DeleteParams();
        return -1;
    }
    objects.m_pWorld = world;
    SSharedInfos* infos = world->m_pSharedInfos;
    world->pfOnHostEvent = HostEventDoNothing;
    world->m_bForceCharsetFont = 1;
    world->m_dwPlatformIndex = PLATFORM_WIN32;
    const SPlatformKind& platform = g_PlatformKinds[PLATFORM_WIN32];

    // 6 and 7. Parameters, resources and the main packer.
    char16_t packerPath[260];
    FormatText(packerPath, u"%s%s_full_%s.pak", kDataFolder, applicationName, platform.m_szName);
    LogMessage(logPath, 0, u"# RES__PACKER build : \"%s\"\n", packerPath);
    if (world->SetParameters(engineParam, gameParam, nullptr, packerPath, 0, PackerFindEntry, logPath) < 0)
    {
        ShowFailureBox(world);
        objects.DeleteWorld();
        objects.DeleteParams();
        return -1;
    }

    // 8 and 9. The modules, and the selection from WORLD.
    Hooked(g_Hooks.pfRegisterModules, RegisterBuildModules)(infos);
    SPlatformSelection selection{};
    selection.m_bAskMe = engineParam->GetBool(u"WORLD", u"ASK_ME_ON_START", 0);
    selection.m_wRendererId = 2;
    selection.m_wAudioId = 2;
    selection.m_wInputId = 0;
    selection.m_wNetworkId = 1;
    selection.m_wWidth = engineParam->GetShort(u"WORLD", u"WIDTH", 1024);
    selection.m_wHeight = engineParam->GetShort(u"WORLD", u"HEIGHT", 768);
    selection.m_nColorDepth = engineParam->GetByte(u"WORLD", u"COLOR_DEPTH", 32);
    selection.m_bFullscreen = engineParam->GetBool(u"WORLD", u"FULLSCREEN", 1);
    selection.m_bVSync = engineParam->GetBool(u"WORLD", u"V_SYNC_ENABLE", 1);
    selection.m_bResizable = engineParam->GetBool(u"WORLD", u"RESIZABLE", 0);
    selection.m_dwDialogFlags = 0;
    selection.m_dwOrientation = 1;

    // 10. The platform dialog, when asked for.
    if (selection.m_bAskMe && SelectPlatform(&selection, engineParam, world) < 0)
    {
        ShowFixedErrorBox();
        LogMessage(logPath, 0, u"# SelectPlatform failed! \"%s\"\n", kDataFolder);
        objects.DeleteWorld();
        objects.DeleteParams();
        return -1;
    }

    // 11. The choice must name a registered renderer.
    if (ValidPlatform(selection.m_wRendererId, selection.m_wAudioId, selection.m_wInputId, selection.m_wNetworkId,
                      infos) < 0)
    {
        if (const SModuleDescriptor* audio = infos->m_Modules[MODULE_AUDIO].m_pDescriptor)
            LogMessage(logPath, 0, u"# ValidPlatform AUDIO failed! (\"%s\", \"%s\")\n", kDataFolder,
                       audio->m_szLongName);
        if (const SModuleDescriptor* network = infos->m_Modules[MODULE_NETWORK].m_pDescriptor)
            LogMessage(logPath, 0, u"# ValidPlatform NETWORK failed! (\"%s\", \"%s\")\n", kDataFolder,
                       network->m_szLongName);
        ShowFixedErrorBox();
        objects.DeleteWorld();
        objects.DeleteParams();
        return -1;
    }

    // 12. The game's own size and mode for this platform.
    if (!selection.m_bForceSettings)
    {
        char16_t key[64];
        FormatText(key, u"DEFAULT_%s_WIDTH", platform.m_szUpperName);
        selection.m_wWidth = static_cast<uint16_t>(gameParam->GetInt(u"CAMERA", key, selection.m_wWidth));
        FormatText(key, u"DEFAULT_%s_HEIGHT", platform.m_szUpperName);
        selection.m_wHeight = static_cast<uint16_t>(gameParam->GetInt(u"CAMERA", key, selection.m_wHeight));
        FormatText(key, u"DEFAULT_%s_FULLSCREEN", platform.m_szUpperName);
        selection.m_bFullscreen = gameParam->GetBool(u"CAMERA", key, selection.m_bFullscreen);
    }

    // 13 and 14. The options, then Shift held at start asks for a window.
    world->OnBeforeOptions(0);
    if (world->LoadOptions(applicationName) >= 0)
        selection.m_bFullscreen = infos->m_bFullscreen;
    if (GetKeyState(VK_SHIFT) < 0)
        selection.m_bFullscreen = 0;

    // 15. The window class.
    WNDCLASSW windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    if (!RegisterClassW(&windowClass))
    {
        ShowFixedErrorBox();
        return FailAfterClass(objects, windowInfo);
    }

    // 16 to 19. The window, the world's Load, then the window is centred and shown.
    char16_t title[260];
    FormatText(title, u"%s - %s", kWindowClassName, applicationName);
    if (world->CreateMainWindow(selection.m_wWidth, selection.m_wHeight, selection.m_bFullscreen,
                                selection.m_bResizable, kWindowClassName, applicationName, &windowInfo) < 0)
    {
        ShowFailureBox(world);
        return FailAfterClass(objects, windowInfo);
    }
    SetWindowTextW(windowInfo.m_hWnd, title);
    if (world->Load(windowInfo.m_hWnd, selection.m_wWidth, selection.m_wHeight, selection.m_nColorDepth,
                    selection.m_bFullscreen, selection.m_bResizable, selection.m_bVSync, selection.m_dwOrientation,
                    kDataFolder, 0xFFFF, 0xFFFF) < 0 ||
        world->CenterMainWindow(&windowInfo) < 0 || world->ShowMainWindow(&windowInfo) < 0)
    {
        ShowFailureBox(world);
        return FailAfterClass(objects, windowInfo);
    }

    // The main loop. FRAME_TIMER frames come from WM_TIMER, and SLEEP_TIMER is then ignored.
    const int32_t frameTimer = engineParam->GetInt(u"WORLD", u"FRAME_TIMER", 0);
    int32_t sleep = engineParam->GetInt(u"WORLD", u"SLEEP_TIMER", 0);
    UINT period = 0;
    HWND timerWindow = nullptr;
    if (frameTimer != 0)
    {
        period = FloatToIntWrap<UINT>(1000.0 / frameTimer);
        SetTimer(windowInfo.m_hWnd, 0, period, nullptr);
        timerWindow = windowInfo.m_hWnd;
        sleep = 0;
    }
    MSG msg;
    for (;;)
    {
        // Alt+Enter makes a new window; the timer follows it.
        if (frameTimer != 0 && windowInfo.m_hWnd && windowInfo.m_hWnd != timerWindow)
        {
            SetTimer(windowInfo.m_hWnd, 0, period, nullptr);
            timerWindow = windowInfo.m_hWnd;
        }
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT || msg.message == WM_CLOSE)
            {
                if (frameTimer != 0)
                    KillTimer(timerWindow, 0);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        if (frameTimer == 0)
        {
            StoreWindowState(infos, windowInfo.m_hWnd);
            if (world->Frame() < 0)
                break;
        }
        else
            WaitMessage(); // the next frame comes with the timer: nothing to do until a message arrives
        if (sleep != 0)
            Sleep(static_cast<DWORD>(sleep));
    }

    // Shutdown.
    world->DestroyMainWindow(&windowInfo);
    UnregisterClassW(kWindowClassName, instance);
    objects.DeleteWorld();
    objects.DeleteParams();
    LogMessage(logPath, 0, u"# ENDED.\n");
    return 0;
}

LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CManagedWorld* world = static_cast<CManagedWorld*>(GetPropW(hwnd, kWorldProperty));
    if (world && message == WM_TIMER)
    {
        StoreWindowState(world->m_pSharedInfos, hwnd);
        if (world->Frame() < 0)
            PostQuitMessage(0);
    }
    if (world)
    {
        MSG record{hwnd, message, wParam, lParam, 0, {0, 0}};
        if (world->OnMessage(&record) < 0)
            return -1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
