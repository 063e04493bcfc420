// The managed world: what a game needs around the bare engine world. It keeps the program entry's window
// record and makes, shows, centres and destroys the main window, chooses where resources come from, scales
// window pixels to the game's virtual coordinates and handles the window's messages.
#pragma once

#include "engine/core/World.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

// The window record the program entry owns for the whole run and lends to the world.
struct SWindowInfo
{
    HINSTANCE m_hInstance;
    HINSTANCE m_hPrevInstance;
    LPWSTR m_szCmdLine;
    int m_nShowCmd;
    HWND m_hWnd; // null until the window exists
};

// Window styles of the main window.
constexpr DWORD kFullscreenWindowStyle = 0x96080000; // popup, visible, clipping, system menu
constexpr DWORD kResizableWindowStyle = 0x06CF0000;  // caption, system menu, sizing frame, minimise and maximise
constexpr DWORD kFixedWindowStyle = 0x06CA0000;      // caption, system menu, minimise

// Resource source kinds, in bits 12 to 15 of the resource word (bits 0 to 3 for the charset font's pages).
constexpr uint32_t RES__STATIC = 1;
constexpr uint32_t RES__PACKER = 2;
constexpr uint32_t RES__FILE = 4;

// Called by the game at a few events; the default refuses them.
using PFN_ON_HOST_EVENT = RESULT (*)(uint32_t eventCode, uintptr_t argument);
RESULT DefaultHostEvent(uint32_t eventCode, uintptr_t argument);

class CManagedWorld : public CWorld
{
  public:
    CManagedWorld();
    ~CManagedWorld() override;

    // Scales the window size down to the virtual size (unless both virtual sizes are 0xFFFF), loads the world,
    // then reads CAMERA SPEED_FACTOR.
    RESULT Load(HWND window, uint16_t width, uint16_t height, uint8_t colorDepth, uint8_t fullscreen, uint8_t resizable,
                uint8_t vsync, uint32_t orientation, const char16_t* dataFolder, uint16_t virtualWidth,
                uint16_t virtualHeight) override;
    // WM_DESTROY quits (unless the window is being re-created), WM_SIZE resizes; every other message goes to
    // the world's input state. 0.
    RESULT OnMessage(MSG* message) override;

    // Called before the options are read, with a flag the program entry passes as 0.
    virtual void OnBeforeOptions(uint32_t flag) = 0;
    // Sets the resource mode and reads the options file; a failure leaves the parameters' size and mode.
    virtual RESULT LoadOptions(const char16_t* applicationName) = 0;
    // Writes the options file.
    virtual RESULT SaveOptions() = 0;

    // Stores the resource word, the class and application names and the data folder; the last word goes to
    // the shared record's word that starts at -1.
    virtual void SetResourceMode(uint32_t resourceWord, const char16_t* className, const char16_t* applicationName,
                                 const char16_t* dataFolder, int32_t word);

    // The window rectangle for a client area of width x height in the style of the mode.
    RECT GetWindowRectForStyle(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t resizable);
    // Creates the main window titled "<class name> - <application name>" with "pWorld" attached;
    // eNO_DEVICE when no window could be made.
    RESULT CreateMainWindow(uint16_t width, uint16_t height, uint8_t fullscreen, uint8_t resizable,
                            const char16_t* className, const char16_t* applicationName, SWindowInfo* windowInfo);
    // Remembers the window record, then shows, updates and focuses the window; 0.
    RESULT ShowMainWindow(SWindowInfo* windowInfo);
    // Centres a window that fits on the screen; nothing in fullscreen. 0.
    RESULT CenterMainWindow(SWindowInfo* windowInfo);
    // Detaches the world from the window, destroys it and clears the handle; 0.
    RESULT DestroyMainWindow(SWindowInfo* windowInfo);

    uint8_t m_bForceCharsetFont;
    uint32_t m_dwResourceWord;  // the source kinds of resources and of the charset font's pages
    uint32_t m_dwPlatformIndex; // row of the platform-kind table
    float m_fSpeedFactor;       // CAMERA SPEED_FACTOR
    uint8_t m_bIgnoreInput;     // set after long steps inside a frame
    char16_t m_szClassName[32];
    char m_szApplicationNameA[32];
    char16_t m_szApplicationName[32];
    PFN_ON_HOST_EVENT pfOnHostEvent;
    SWindowInfo* m_pWindowInfo; // set by ShowMainWindow
};
