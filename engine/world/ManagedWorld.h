// The managed world: what a game needs around the bare engine world. It keeps the program entry's window
// record and makes, shows, centres and destroys the main window; chooses where resources come from and opens
// them (the main packer, an optional external packer searched first, memory blocks or files), with the
// external parameter file; owns the world's font, screenshot and managers; scales window pixels to the
// game's virtual coordinates and hands the pointer to the game's mouse operations; and handles the window,
// activation and focus messages, with Alt+Enter switching between fullscreen and a window.
#pragma once

#include "engine/core/PackerFile.h"
#include "engine/world/World.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

class CStream;
class C3DTexture;
class CVesperFont;
class CVesperPagedFont;
class CScreenshot;
class CBrightnessManager;
class CStringsManager;
class CSoundsManager;
class CMusicManager;
class CCursorOverlay;
class CInputDevice;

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

// The world's font kinds.
enum EFontType : int32_t
{
    FONT_TYPE_TRUETYPE = 0,
    FONT_TYPE_GLYPH = 1,   // a glyph-cache pair
    FONT_TYPE_CHARSET = 2, // the paged font and its charset file
    FONT_TYPE_NONE = 3,
};

// OpenResource's search: with the external packer open, mode 2 looks nowhere else.
constexpr uint32_t RESOURCE_SEARCH_ANY = 0;
constexpr uint32_t RESOURCE_SEARCH_EXTERNAL_ONLY = 2;

// The header of a raw data file: 16-bit version, 32-bit length, then the build text (the application name)
// with its terminating zero.
constexpr uint16_t kRawFileVersion = 259;
constexpr uint32_t kRawBuildTextMax = 256; // longer build texts are refused

enum ERawHeaderCheck
{
    RAW_HEADER_OK,
    RAW_HEADER_SHORT,       // the stream ended inside the header
    RAW_HEADER_BAD_VERSION, // another format version
    RAW_HEADER_BAD_TEXT,    // a build text longer than kRawBuildTextMax or without its terminator
    RAW_HEADER_OTHER_BUILD, // the build text names another application
};
// Reads a raw file's header from stream and checks it; on RAW_HEADER_OK the stream stands on the body.
ERawHeaderCheck CheckRawFileHeader(CStream& stream, uint16_t expectedVersion, const char* expectedBuildText);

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
    // Releases the font, the screenshot, the managers, the input devices, the external packer and parameters,
    // then unloads the world; eFAILED only when that fails.
    RESULT Unload() override;
    // The window, activation, focus, cursor and mouse messages and Alt+Enter; every other message goes to the
    // world's input state. 0, or eFAILED when the renderer could not let go of its device.
    RESULT OnMessage(MSG* message) override;
    // The frame delta times the speed factor, the world's update, the end of ignored input, then the input
    // devices and the cursor overlay. 0.
    RESULT Update() override;
    // The cursor overlay, when there is one. 0.
    RESULT Render() override;

    // Called before the options are read, with a flag the program entry passes as 0.
    virtual void OnBeforeOptions(uint32_t flag) = 0;
    // Sets the resource mode and reads the options file; a failure leaves the parameters' size and mode.
    virtual RESULT LoadOptions(const char16_t* applicationName) = 0;
    // Writes the options file.
    virtual RESULT SaveOptions() = 0;
    // The screen orientation changed (a device that turns); nothing here.
    virtual void SetOrientation(uint32_t orientation);
    // The device's tilt (a device that has one); nothing here.
    virtual void OnTilt(float x, float y, float z);

    // Stores the resource word, the class and application names and the data folder; the last word goes to
    // the shared record's word that starts at -1.
    virtual void SetResourceMode(uint32_t resourceWord, const char16_t* className, const char16_t* applicationName,
                                 const char16_t* dataFolder, int32_t word);
    // Makes the world's font of the type force or MAIN_FONT LOAD_FONT_TYPE asks for (force: the paged font)
    // and loads it from the resource source.
    virtual RESULT LoadFont(uint8_t force);
    // One page of the paged font for the language reload, which keeps only the pages of the language's
    // character set: lets go of its texture, or loads its picture from where LoadFont takes the pages
    // (replacing the texture it had). eFAILED without a paged font, for a page beyond those the charset
    // announces, or when the picture does not load (the page then keeps what it had).
    RESULT ReleaseFontPage(uint32_t page);
    RESULT LoadFontPage(uint32_t page);
    // Makes the screenshot for the screen size.
    virtual RESULT LoadScreenshot();
    // Makes the brightness manager and saves the ramp in force.
    virtual RESULT LoadBrightnessManager();
    // Makes the strings manager, unless there is one.
    virtual RESULT LoadStringsManager();
    // Makes the sounds manager, when there is an audio module and no sounds manager yet.
    virtual RESULT LoadSoundsManager();
    // Makes the music manager, when there is an audio module.
    virtual RESULT LoadMusicManager();
    // Makes the cursor overlay (the desktop game keeps the system cursor and never calls it).
    virtual RESULT LoadMouseCursor(uint32_t flags);
    // Takes the input module's pointer or key device; eFAILED without an input module or when it has none.
    virtual RESULT AcquirePointerDevice();
    virtual RESULT AcquireKeyDevice();
    // Opens the optional external packer; a file that does not open leaves it closed. Always 0.
    virtual RESULT LoadExternalPacker(const char16_t* path);
    // The external parameter file from a packer entry (the external packer when it is open, else the main
    // one), from a memory block or from a file.
    virtual RESULT LoadExternalParam_FromPacker(const char16_t* name);
    virtual RESULT LoadExternalParam_FromStatic(const char16_t* name);
    virtual RESULT LoadExternalParam_FromFile(const char16_t* path);

    // The game's pointer operations, in virtual coordinates.
    virtual RESULT OnMouseDown(float x, float y, uint32_t id) = 0;
    virtual RESULT OnMouseMove(float x, float y, uint32_t id) = 0;
    virtual RESULT OnMouseReset() = 0;
    virtual RESULT OnMouseUp(float x, float y, uint32_t id) = 0;
    virtual RESULT OnPinch(float x1, float y1, float x2, float y2) = 0;
    // step: +0.05 for a wheel turned away from the user, else -0.05.
    virtual RESULT OnMouseWheel(float step) = 0;

    // A read-only stream on a resource of the resource source, opened; null when there is none. The caller
    // closes and deletes it.
    CStream* OpenResource(const char16_t* name, uint32_t mode);
    // A resource stream standing on the body of a raw data file whose header has the expected version and
    // build text; null otherwise (a missing file or another version also set the error text).
    CStream* OpenRawFile(const char16_t* name, uint16_t expectedVersion, const char* expectedBuildText, uint32_t mode);
    // Re-creates the main window in the other mode and resets the renderer on it; 0 when the mode already
    // is the requested one. eFAILED at the first failing step, leaving the display-switch flag set.
    RESULT ToggleFullscreen(const char16_t* className, const char16_t* applicationName, uint8_t fullscreen);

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

    // The source kind of resources (bits 12 to 15 of the resource word) and of the charset font's pages
    // (bits 0 to 3).
    uint32_t ResourceKind() const
    {
        return (m_dwResourceWord >> 12) & 0xF;
    }
    uint32_t FontPageKind() const
    {
        return m_dwResourceWord & 0xF;
    }

    uint8_t m_bForceCharsetFont;
    uint32_t m_dwResourceWord;  // 0x400 (no kind) until SetResourceMode
    uint32_t m_dwPlatformIndex; // row of the platform-kind table
    float m_fSpeedFactor;       // CAMERA SPEED_FACTOR
    uint8_t m_bIgnoreInput;     // set after long steps inside a frame; Update clears it
    int32_t m_nFontType;        // EFontType
    CVesperFont* m_pFont;
    uint16_t m_wPopupBorder;   // MAIN_FONT POPUP_TEXT_SIZE_BORDER, written by the game
    int32_t m_MenuFontSize[3]; // written by the game
    int32_t m_GameFontSize[3];
    CScreenshot* m_pScreenshot;
    CBrightnessManager* m_pBrightnessManager;
    CStringsManager* m_pStringsManager;
    CSoundsManager* m_pSoundsManager;
    CMusicManager* m_pMusicManager;
    CCursorOverlay* m_pCursorOverlay;
    SPackerFile m_ExternalPacker; // its file is null when there is none
    CParam* m_pExternalParam;
    CInputDevice* m_pPointerDevice;
    CInputDevice* m_pKeyDevice;
    char m_szText[32];
    char16_t m_szClassName[32];
    char m_szApplicationNameA[32];
    char16_t m_szApplicationName[32];
    PFN_ON_HOST_EVENT pfOnHostEvent;
    SWindowInfo* m_pWindowInfo; // set by ShowMainWindow

  private:
    // The mouse position of a button or move message in virtual coordinates, rotated by the orientation.
    void ToVirtual(LPARAM lParam, float* x, float* y) const;
    // Activation in fullscreen: the mode back and the window restored, or the device let go and the window
    // minimised.
    RESULT OnActivate(HWND hwnd, bool active);
    // Whether the charset pages come from the external packer: with the packer as their source, when it holds
    // page 0's picture.
    bool FontPagesFromExternal();
    // The texture of one charset page from the page source; null (logged) when it cannot be had.
    C3DTexture* LoadFontPageTexture(uint32_t page, bool fromExternal);
    // The world's font when it is the paged one.
    CVesperPagedFont* PagedFont() const;
    RESULT LoadCharsetFont();
    // Keeps the device the input module gave (handing back another one held before); eFAILED for none.
    RESULT TakeDevice(CInputDevice*& held, CInputDevice* device);
    // Records an allocation failure and returns eOUT_OF_MEMORY.
    RESULT OutOfMemory();
};

// The source kind of the resources of the world in the shared record; 0 (none) without a managed world.
inline uint32_t WorldResourceKind(const SSharedInfos* sharedInfos)
{
    const auto* world = sharedInfos ? dynamic_cast<const CManagedWorld*>(sharedInfos->m_pWorld) : nullptr;
    return world ? world->ResourceKind() : 0;
}
