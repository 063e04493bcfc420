// The root of the world classes: it owns the shared record, creates the platform modules chosen at start-up,
// the math helper and the frame clock, reads the engine's render settings, turns window messages into
// keyboard and mouse state, and runs one frame. CManagedWorld derives from it, and the game's world from that.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

class C3DEngine;
class CAudioEngine;
class CInputEngine;
class CNetworkEngine;
class C3DMath;
class CTimerFactor;
class CParam;

// The key index (1 to 100) the keyboard arrays of the shared record use for a virtual-key code; 0 for a key
// that is not tracked (Alt among them).
uint8_t KeyIndexFromVirtualKey(uint32_t virtualKey);

class CWorld : public CEngineObject
{
  public:
    // Allocates the zeroed shared record (scales 1.0, the 0x30000 and -1 words, the world pointer).
    CWorld();
    // Frees the shared record.
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // Creates the chosen modules, the math helper and the clock, reads the engine parameters and starts the
    // renderer for the window. The data folder and the last two words travel along the Load chain.
    virtual RESULT Load(HWND window, uint16_t virtualWidth, uint16_t virtualHeight, uint8_t colorDepth,
                        uint8_t fullscreen, uint8_t resizable, uint8_t vsync, uint32_t orientation,
                        const char16_t* dataFolder, uint16_t word1, uint16_t word2);
    // Releases the modules in their creation order, closes the main packer, deletes the clock and the math
    // helper and frees the registry rows that are left; 0.
    virtual RESULT Unload();
    // Records keys, characters and buttons in the shared record; eFAILED, which callers ignore.
    virtual RESULT OnMessage(MSG* message);
    // The window's client size changed: real size, scale factors and viewport; 0.
    virtual RESULT OnResize(uint16_t realWidth, uint16_t realHeight);
    // The renderer's camera takes this frame's view; 0.
    virtual RESULT Update();
    // Draws the frame; nothing here.
    virtual RESULT Render();

    // Gives the world its parameter files, the resource callbacks and the log path, and opens the main packer
    // (ePACKER_NOT_FOUND, with "Missing file: %s", when it does not open).
    RESULT SetParameters(CParam* engineParam, CParam* gameParam, PFN_GET_RES_STATIC pfGetResStatic,
                         const char16_t* packerPath, uint32_t packerBaseOffset, PFN_GET_RES_PACKER pfGetResPacker,
                         const char16_t* logPath);
    // One frame: the clock, Update, and when rendering is on the scene with Render; then the per-frame input
    // edges are cleared. A failed Update fails the frame.
    RESULT Frame();

    // Whether Load ever started: a world that never loaded has no options or game to save.
    bool WasLoaded() const
    {
        return m_bLoadStarted;
    }
    // Whether text is the warning of a module that Load dropped: loading went on without the module, so a
    // later failure must not show it as its reason.
    bool IsModuleWarning(const char16_t* text) const;

    SSharedInfos* m_pSharedInfos;
    C3DEngine* m_p3DEngine;
    CAudioEngine* m_pAudioEngine;
    CInputEngine* m_pInputEngine;
    CNetworkEngine* m_pNetworkEngine;
    C3DMath* m_p3DMath;
    CTimerFactor* m_pTimerFactor;

  private:
    // Creates the selected module of an optional kind; false (with the failure line logged) when its create
    // callback gives nothing. A kind without a selection has no module.
    template <class TModule> bool CreateOptionalModule(TModule*& module, EModuleKind kind, const char16_t* failure);
    // Destroys a module through its kind's destroy callback and forgets it.
    template <class TModule> void DestroyModuleOf(TModule*& module, EModuleKind kind);
    // Loads an optional module; one whose Load fails is unloaded, destroyed and dropped with its warning.
    template <class TModule>
    void LoadOptionalModule(TModule*& module, EModuleKind kind, HWND window, const char16_t* warning);
    // Reads the engine parameters into the render settings of the shared record.
    void ReadRenderSettings();

    bool m_bLoadStarted = false;
    char16_t m_szModuleWarning[64] = {};
};

// The world's renderer and audio engine as the objects it made reach them through the shared record; null
// without a record, a world or the module.
inline C3DEngine* WorldRenderer(const SSharedInfos* sharedInfos)
{
    return sharedInfos && sharedInfos->m_pWorld ? sharedInfos->m_pWorld->m_p3DEngine : nullptr;
}
inline CAudioEngine* WorldAudio(const SSharedInfos* sharedInfos)
{
    return sharedInfos && sharedInfos->m_pWorld ? sharedInfos->m_pWorld->m_pAudioEngine : nullptr;
}
