#include "engine/core/ManagedWorld.h"

#include "engine/core/FloatConv.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Param.h"
#include "engine/core/Text.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinUser.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr const char16_t* kWorldProperty = u"pWorld";

DWORD WindowStyle(uint8_t fullscreen, uint8_t resizable)
{
    if (fullscreen)
        return kFullscreenWindowStyle;
    return resizable ? kResizableWindowStyle : kFixedWindowStyle;
}
} // namespace

RESULT DefaultHostEvent(uint32_t, uintptr_t)
{
    return eFAILED;
}

CManagedWorld::CManagedWorld()
    : m_bForceCharsetFont(0), m_dwResourceWord(0x400), m_dwPlatformIndex(PLATFORM_NONE), m_fSpeedFactor(1.0f),
      m_bIgnoreInput(0), m_szClassName{}, m_szApplicationNameA{}, m_szApplicationName{},
      pfOnHostEvent(DefaultHostEvent), m_pWindowInfo(nullptr)
{
}

CManagedWorld::~CManagedWorld() = default;

RESULT CManagedWorld::Load(HWND window, uint16_t width, uint16_t height, uint8_t colorDepth, uint8_t fullscreen,
                           uint8_t resizable, uint8_t vsync, uint32_t orientation, const char16_t* dataFolder,
                           uint16_t virtualWidth, uint16_t virtualHeight)
{
    SSharedInfos* infos = m_pSharedInfos;
    // The game's virtual size scales the window: the world below sees the virtual size.
    if (virtualWidth != 0xFFFF && virtualHeight != 0xFFFF && virtualWidth != 0 && virtualHeight != 0)
    {
        infos->m_fScaleX = static_cast<float>(width) / static_cast<float>(virtualWidth);
        infos->m_fScaleY = static_cast<float>(height) / static_cast<float>(virtualHeight);
        infos->m_fScaleZ = 1.0f;
        width = FloatToIntClamp<uint16_t>(std::floor(static_cast<float>(width) / infos->m_fScaleX));
        height = FloatToIntClamp<uint16_t>(std::floor(static_cast<float>(height) / infos->m_fScaleY));
    }
    if (CWorld::Load(window, width, height, colorDepth, fullscreen, resizable, vsync, orientation, dataFolder,
                     virtualWidth, virtualHeight) < 0)
        return eFAILED;
    m_fSpeedFactor = infos->m_pGameParam ? infos->m_pGameParam->GetFloat(u"CAMERA", u"SPEED_FACTOR", 1.0f) : 1.0f;
    return eOK;
}

RESULT CManagedWorld::OnMessage(MSG* message)
{
    if (!message)
        return eOK;
    switch (message->message)
    {
    case WM_DESTROY:
        // A window destroyed to be re-created in the other mode does not end the program.
        if (!m_pSharedInfos->m_bDisplaySwitching)
            PostQuitMessage(0);
        break;
    case WM_SIZE:
        OnResize(LOWORD(static_cast<uintptr_t>(message->lParam)), HIWORD(static_cast<uintptr_t>(message->lParam)));
        break;
    default:
        CWorld::OnMessage(message);
        break;
    }
    return eOK;
}

void CManagedWorld::SetResourceMode(uint32_t resourceWord, const char16_t* className, const char16_t* applicationName,
                                    const char16_t* dataFolder, int32_t word)
{
    m_dwResourceWord = resourceWord;
    WStrCopy(m_szClassName, className);
    WStrCopy(m_szApplicationName, applicationName);
    WideToNarrow(m_szApplicationName, m_szApplicationNameA, sizeof m_szApplicationNameA);
    WStrCopy(m_pSharedInfos->m_szDataFolder, dataFolder);
    m_pSharedInfos->m_nResourceWord = word;
}

RECT CManagedWorld::GetWindowRectForStyle(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t resizable)
{
    RECT rect;
    SetRect(&rect, 0, 0, width, height);
    AdjustWindowRect(&rect, WindowStyle(fullscreen, resizable), FALSE);
    return rect;
}

RESULT CManagedWorld::CreateMainWindow(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t resizable,
                                       const char16_t* className, const char16_t* applicationName,
                                       SWindowInfo* windowInfo)
{
    SSharedInfos* infos = m_pSharedInfos;
    // Looked up at run time: not every system has it.
    if (HMODULE user32 = LoadLibraryW(u"user32.dll"))
    {
        using PFN_SET_PROCESS_DPI_AWARE = BOOL (*)();
        if (FARPROC proc = GetProcAddress(user32, "SetProcessDPIAware"))
            if (!reinterpret_cast<PFN_SET_PROCESS_DPI_AWARE>(reinterpret_cast<void (*)()>(proc))())
                LogMessage(infos->m_szLogPath, 0,
                           u"# SetProcessDPIAware failed !!! (Can't sets the current process as dots per inch (dpi) "
                           u"aware)\n");
        FreeLibrary(user32);
    }
    RECT rect = GetWindowRectForStyle(width, height, fullscreen, resizable);
    char16_t title[260];
    FormatText(title, u"%s - %s", className, applicationName);
    HWND hwnd = CreateWindowExW(0, className, title, WindowStyle(fullscreen, resizable), rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, GetDesktopWindow(), nullptr,
                                windowInfo ? windowInfo->m_hInstance : nullptr, nullptr);
    if (windowInfo)
        windowInfo->m_hWnd = hwnd;
    if (!hwnd)
    {
        infos->m_LastResult = eNO_DEVICE;
        return eNO_DEVICE;
    }
    SetPropW(hwnd, kWorldProperty, static_cast<CManagedWorld*>(this));
    return eOK;
}

RESULT CManagedWorld::ShowMainWindow(SWindowInfo* windowInfo)
{
    m_pWindowInfo = windowInfo;
    HWND hwnd = windowInfo ? windowInfo->m_hWnd : nullptr;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetFocus(hwnd);
    return eOK;
}

RESULT CManagedWorld::CenterMainWindow(SWindowInfo* windowInfo)
{
    if (m_pSharedInfos->m_bFullscreen || !windowInfo)
        return eOK;
    RECT rect;
    if (!GetWindowRect(windowInfo->m_hWnd, &rect))
        return eOK;
    const int screenWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
    const int screenHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
    const int windowWidth = rect.right - rect.left;
    const int windowHeight = rect.bottom - rect.top;
    if (windowWidth > screenWidth || windowHeight > screenHeight)
        return eOK;
    // Moved by half the room that is left in each direction.
    SetWindowPos(windowInfo->m_hWnd, HWND_NOTOPMOST, rect.left + (screenWidth - windowWidth) / 2,
                 rect.top + (screenHeight - windowHeight) / 2, windowWidth, windowHeight, SWP_SHOWWINDOW);
    return eOK;
}

RESULT CManagedWorld::DestroyMainWindow(SWindowInfo* windowInfo)
{
    if (!windowInfo)
        return eOK;
    RemovePropW(windowInfo->m_hWnd, kWorldProperty);
    DestroyWindow(windowInfo->m_hWnd);
    windowInfo->m_hWnd = nullptr;
    return eOK;
}
