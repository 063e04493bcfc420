/*
 * Builds, runs and tears down the engine around one shared record, through which parameters,
 * window messages, modules and drawing exchange their values. SetParameters goes before Load,
 * which takes the parameter source and the log path from the record. Load cannot do without a
 * renderer but carries on without an audio, input or network module that fails to start. OnMessage
 * and OnResize write input, sizes and scales into the record; Frame updates the clock, calls
 * Update, draws and clears the input edges. Unload tests what it releases, so it can also follow a
 * Load that stopped halfway.
 */
#include "engine/world/World.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/core/3DMath.h"
#include "base/FloatConv.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Packer.h"
#include "engine/core/Param.h"
#include "engine/core/Random.h"
#include "base/Text.h"
#include "engine/core/TimerFactor.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/InputEngine.h"
#include "engine/media/NetworkEngine.h"
#include "platform/win32/WinUser.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Virtual-key code -> key index of the shared record's keyboard arrays.
constexpr std::array<uint8_t, 256> MakeKeyTable()
{
    // Every entry starts at 0, the index of an untracked key, so only the codes assigned below
    // name a key.
    std::array<uint8_t, 256> table{};
    table[VK_ESCAPE] = 1;
    // F1 to F12 take the indexes 2 to 13.
    for (int i = 0; i < 12; ++i)
        table[VK_F1 + i] = static_cast<uint8_t>(2 + i);
    table[VK_TAB] = 14;
    table[VK_CAPITAL] = 15;
    table[VK_SHIFT] = 16;
    table[VK_CONTROL] = 17;
    table[VK_LWIN] = 18;
    table[VK_SPACE] = 20;
    table[VK_RWIN] = 22;
    table[VK_APPS] = 23;
    table[VK_RETURN] = 26;
    table[VK_BACK] = 27;
    table[VK_INSERT] = 28;
    table[VK_DELETE] = 29;
    table[VK_HOME] = 30;
    table[VK_END] = 31;
    table[VK_PRIOR] = 32;
    table[VK_NEXT] = 33;
    table[VK_UP] = 34;
    table[VK_RIGHT] = 35;
    table[VK_DOWN] = 36;
    table[VK_LEFT] = 37;
    table[VK_NUMLOCK] = 38;
    table[VK_DIVIDE] = 39;
    table[VK_MULTIPLY] = 40;
    table[VK_SUBTRACT] = 41;
    table[VK_ADD] = 42;
    table[VK_DECIMAL] = 44;
    // The main row's digits take 45 to 54 and the keypad's 55 to 64, so the two 5 keys stay apart
    // as 50 and 60.
    for (int i = 0; i < 10; ++i)
    {
        table['0' + i] = static_cast<uint8_t>(45 + i);
        table[VK_NUMPAD0 + i] = static_cast<uint8_t>(55 + i);
    }
    table[VK_OEM_102] = 66;
    table[VK_OEM_6] = 67;
    table[VK_OEM_1] = 68;
    table[VK_OEM_3] = 69;
    table[VK_OEM_5] = 70;
    table[VK_OEM_COMMA] = 71;
    table[VK_OEM_PERIOD] = 72;
    table[VK_OEM_2] = 73;
    table[VK_OEM_8] = 74;
    // Letters close the range with 75 to 100: 'C' gives 75 + 2 = 77. Windows sends the capital's
    // code for a letter key whether or not Shift is held, so lower case needs no entries.
    for (int i = 0; i < 26; ++i)
        table['A' + i] = static_cast<uint8_t>(75 + i);
    return table;
}
constexpr std::array<uint8_t, 256> kKeyTable = MakeKeyTable();

// Reads the engine parameters; without a parameter file every value is its default.
struct SParamReader
{
    // May be null and is not owned; the reader only borrows it while the settings are read.
    const CParam* m_pParam;

    uint8_t Bool(const char16_t* section, const char16_t* key, uint8_t value) const
    {
        return m_pParam ? m_pParam->GetBool(section, key, value) : value;
    }
    int32_t Int(const char16_t* section, const char16_t* key, int32_t value) const
    {
        return m_pParam ? m_pParam->GetInt(section, key, value) : value;
    }
    float Float(const char16_t* section, const char16_t* key, float value) const
    {
        return m_pParam ? m_pParam->GetFloat(section, key, value) : value;
    }
    // (A << 24) | (R << 16) | (G << 8) | B from the keys <name>_A, _R, _G and _B.
    uint32_t Color(const char16_t* section, const char16_t* name, int32_t a, int32_t r, int32_t g, int32_t b) const
    {
        char16_t key[64];
        const int32_t defaults[4] = {a, r, g, b};
        const char16_t* suffixes[4] = {u"A", u"R", u"G", u"B"};
        uint32_t channels[4];
        for (int i = 0; i < 4; ++i)
        {
            FormatText(key, u"%s_%s", name, suffixes[i]);
            channels[i] = static_cast<uint32_t>(Int(section, key, defaults[i]));
        }
        // The channels are joined without masking, so each must lie between 0 and 255 to stay
        // within its own byte. The fog defaults 255, 212, 221 and 238 give 0xFFD4DDEE.
        return (channels[0] << 24) | (channels[1] << 16) | (channels[2] << 8) | channels[3];
    }
    // Starts the configured and the current value equal, so a later change to the current one
    // leaves the configured one to go back to.
    void Switch(SRenderSwitch& target, const char16_t* section, const char16_t* key, uint8_t value) const
    {
        target.m_bParam = Bool(section, key, value);
        target.m_bCurrent = target.m_bParam;
    }
    // The nine values are defaults in this order: position X, Y and Z, the light's diffuse,
    // specular and ambient, then the material's diffuse, specular and ambient. The number only
    // goes into the key names: 2 makes LIGHT_2_TYPE and MATERIAL_2_AMBIENT.
    void Light(SLightInfos& light, int number, uint8_t enable, int32_t type, const float (&values)[9]) const
    {
        char16_t key[64];
        // Each call overwrites the one key buffer and returns its address, so a name holds only
        // until the next call. That is why each statement below builds a single name and uses it
        // at once.
        auto name = [&](const char16_t* format) -> const char16_t* {
            FormatText(key, format, number);
            return key;
        };
        light.m_bEnabled = Bool(u"LIGHT", name(u"LIGHT_%d_ENABLE"), enable);
        light.m_bCurrent = light.m_bEnabled;
        light.m_dwType = static_cast<uint32_t>(Int(u"LIGHT", name(u"LIGHT_%d_TYPE"), type));
        light.m_fPosX = Float(u"LIGHT", name(u"LIGHT_%d_POS_X"), values[0]);
        light.m_fPosY = Float(u"LIGHT", name(u"LIGHT_%d_POS_Y"), values[1]);
        light.m_fPosZ = Float(u"LIGHT", name(u"LIGHT_%d_POS_Z"), values[2]);
        light.m_fDiffuse = Float(u"LIGHT", name(u"LIGHT_%d_DIFFUSE"), values[3]);
        light.m_fSpecular = Float(u"LIGHT", name(u"LIGHT_%d_SPECULAR"), values[4]);
        light.m_fAmbient = Float(u"LIGHT", name(u"LIGHT_%d_AMBIENT"), values[5]);
        light.m_fMaterialDiffuse = Float(u"LIGHT", name(u"MATERIAL_%d_DIFFUSE"), values[6]);
        light.m_fMaterialSpecular = Float(u"LIGHT", name(u"MATERIAL_%d_SPECULAR"), values[7]);
        light.m_fMaterialAmbient = Float(u"LIGHT", name(u"MATERIAL_%d_AMBIENT"), values[8]);
    }
};

// Rounds down to whole pixels: 1023 at a scale of 0.5 is 511.5 and gives 511. Load uses it for the
// real size and again for the viewport, so both round alike.
uint16_t ScaledSize(uint16_t size, float scale)
{
    return FloatToIntClamp<uint16_t>(std::floor(static_cast<float>(size) * scale));
}

// Folds "no renderer" and "renderer without a camera" into one null, so callers need a single test
// and can run before Load or after Unload.
C3DCamera* CameraOf(C3DEngine* engine)
{
    return engine ? engine->GetCamera() : nullptr;
}
} // namespace

// The range test keeps a code of 256 or more from indexing past the table; such a code gives 0,
// like an untracked key.
uint8_t KeyIndexFromVirtualKey(uint32_t virtualKey)
{
    return virtualKey < kKeyTable.size() ? kKeyTable[virtualKey] : 0;
}

// The module and helper pointers start null because Frame, OnResize and Unload test them to tell
// what exists.
CWorld::CWorld()
    : m_pSharedInfos(new SSharedInfos), m_p3DEngine(nullptr), m_pAudioEngine(nullptr), m_pInputEngine(nullptr),
      m_pNetworkEngine(nullptr), m_p3DMath(nullptr), m_pTimerFactor(nullptr)
{
    InitSharedInfos(*m_pSharedInfos);
    // Set after the record's initialisation, which therefore cannot overwrite it. WorldRenderer
    // and WorldAudio go through this pointer to reach the modules.
    m_pSharedInfos->m_pWorld = this;
}

// Only the record goes here. Unload must have run before, since it needs the record to find the
// destroy callbacks and the packer.
CWorld::~CWorld()
{
    delete m_pSharedInfos;
}

RESULT CWorld::SetParameters(CParam* engineParam, CParam* gameParam, PFN_GET_RES_STATIC pfGetResStatic,
                             const char16_t* packerPath, uint32_t packerBaseOffset, PFN_GET_RES_PACKER pfGetResPacker,
                             const char16_t* logPath)
{
    SSharedInfos* infos = m_pSharedInfos;
    infos->m_pEngineParam = engineParam;
    infos->m_pGameParam = gameParam;
    infos->pfGetResStatic = pfGetResStatic;
    infos->pfGetResPacker = pfGetResPacker;
    // Copied before the packer is opened, because both PackerOpen and the failure line below use
    // the record's path. A null path leaves the present one as it is.
    if (logPath)
        WStrCopy(infos->m_szLogPath, logPath);
    // A packer needs both a path and a callback; without either one nothing is opened and the call
    // still succeeds. Unload tests the same callback before it closes the packer.
    if (packerPath && pfGetResPacker)
    {
        if (PackerOpen(&infos->m_MainPacker, packerPath, packerBaseOffset, infos->m_szLogPath) != eOK)
        {
            LogMessage(infos->m_szLogPath, 0, u"# CWorld::SetParameters failed! (\"%s\")\n", packerPath);
            FormatText(infos->m_szErrorText, u"Missing file: %s", packerPath);
            infos->m_LastResult = ePACKER_NOT_FOUND;
            return ePACKER_NOT_FOUND;
        }
    }
    return eOK;
}

// Compares the text, not its address, so a copy taken from the record's error text matches too.
// The test of the first character keeps an empty text from matching when no warning was stored.
bool CWorld::IsModuleWarning(const char16_t* text) const
{
    return m_szModuleWarning[0] && text && WStrCompare(text, m_szModuleWarning) == 0;
}

// Uses the callback registered with the module and falls back to plain delete when the selection
// has none. It does not unload the module, so callers call Unload first. The pointer is passed by
// reference and nulled here, which makes the later tests see the module as gone.
template <class TModule> void CWorld::DestroyModuleOf(TModule*& module, EModuleKind kind)
{
    if (PFN_DESTROY_MODULE destroy = m_pSharedInfos->m_Modules[kind].m_pfDestroy)
        destroy(module);
    else
        delete module;
    module = nullptr;
}

template <class TModule> bool CWorld::CreateOptionalModule(TModule*& module, EModuleKind kind, const char16_t* failure)
{
    // A selection lacking its descriptor or its create callback counts as "no module wanted": the
    // result is true and the pointer stays null. False is kept for a create callback that was
    // called and gave nothing, and that ends Load.
    const SModuleSelection& selection = m_pSharedInfos->m_Modules[kind];
    if (!selection.m_pDescriptor || !selection.m_pfCreate)
        return true;
    module = static_cast<TModule*>(selection.m_pfCreate(m_pSharedInfos));
    if (module)
        return true;
    LogMessage(m_pSharedInfos->m_szLogPath, 0, failure);
    return false;
}

template <class TModule>
void CWorld::LoadOptionalModule(TModule*& module, EModuleKind kind, HWND window, const char16_t* warning)
{
    // A negative result means failure. An absent module has nothing to load and brings no warning.
    if (!module || module->Load(window) >= 0)
        return;
    SSharedInfos* infos = m_pSharedInfos;
    WStrCopy(infos->m_szErrorText, warning);
    // The second copy is what IsModuleWarning compares with, since the error text may be replaced
    // by a later failure. When several modules are dropped, both texts hold the last warning.
    WStrCopy(m_szModuleWarning, warning);
    LogMessage(infos->m_szLogPath, 0, u"# CWorld::Load warning! %s\n", infos->m_szErrorText);
    // Unload runs even though Load failed, so whatever the module had set up before failing can be
    // released while the object still exists.
    module->Unload();
    DestroyModuleOf(module, kind);
}

void CWorld::ReadRenderSettings()
{
    // Works on the record alone and must run before the renderer's Load, so that the settings are
    // in place when the renderer starts.
    SSharedInfos* infos = m_pSharedInfos;
    const SParamReader param{infos->m_pEngineParam};

    SFogInfos& fog = infos->m_Fog;
    fog.m_bEnabled = param.Bool(u"FOG", u"FOG_ENABLE", 1);
    fog.m_bCurrent = fog.m_bEnabled;
    fog.m_fStart = param.Float(u"FOG", u"FOG_START", 1000.0f);
    fog.m_fEnd = param.Float(u"FOG", u"FOG_END", 2000.0f);
    fog.m_fDensity = param.Float(u"FOG", u"FOG_DENSITY", 1.0f);
    fog.m_dwColor = param.Color(u"FOG", u"FOG_COLOR", 255, 212, 221, 238);
    // The saved copy is taken before the table-fog flag, the mode and the last flag are set.
    infos->m_SavedFog = fog;
    fog.m_bTableFog = 1;
    fog.m_dwMode = 0;
    fog.m_bFlag = 1;

    infos->m_fViewNear = param.Float(u"CAMERA", u"VIEW_NEAR_DISTANCE", 1.0f);
    infos->m_fViewFar = param.Float(u"CAMERA", u"VIEW_FAR_DISTANCE", 20000.0f);
    // The screen depth range defaults to -1000 to 1000 and so has 0 in its middle, whereas the
    // view range starts at 1.
    infos->m_fScreenNear = param.Float(u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", -1000.0f);
    infos->m_fScreenFar = param.Float(u"CAMERA", u"VIEW_FAR_DISTANCE_SCREEN", 1000.0f);
    infos->m_fFov = param.Float(u"CAMERA", u"VIEW_DEG_FIELD", 45.0f);

    // Slots count from 0 but key names from 1, so slot 0 reads the LIGHT_1 and MATERIAL_1 keys. Of
    // these defaults, 12.0 is the material's specular value. The saved copy is taken once the slot
    // is complete.
    param.Light(infos->m_Lights[0], 1, 1, 1, {-5000.0f, 0.0f, -2000.0f, 1.0f, 0.6f, 0.3f, 1.0f, 12.0f, 1.0f});
    infos->m_SavedLights[0] = infos->m_Lights[0];
    param.Light(infos->m_Lights[1], 2, 1, 1, {-10000.0f, 8000.0f, -10000.0f, 1.0f, 0.6f, 0.3f, 1.0f, 1.0f, 1.0f});
    infos->m_SavedLights[1] = infos->m_Lights[1];

    param.Switch(infos->m_Lighting, u"LIGHT", u"LIGHTING_ENABLE", 1);
    // With alpha 0 and three channels of 150 the default is 0x00969696; the ambient default below
    // is 0x007F7F7F in the same way.
    infos->m_dwClearColor = param.Color(u"LIGHT", u"COLOR_CLEAR", 0, 150, 150, 150);
    infos->m_dwAmbientColor = param.Color(u"LIGHT", u"AMBIENT_COLOR", 0, 127, 127, 127);
    param.Switch(infos->m_Specular, u"LIGHT", u"SPECULAR_ENABLE", 1);
    param.Switch(infos->m_AlphaBlending, u"LIGHT", u"ALPHA_ENABLE", 1);

    infos->m_bWireframe = param.Bool(u"WIREFRAME", u"RENDER_WIREFRAME_ENABLE", 0);
    infos->m_dwWireframeColor = param.Color(u"WIREFRAME", u"WIREFRAME_COLOR", 0, 0, 150, 0);
    infos->m_bTextOverlay = param.Bool(u"TEXT", u"TEXT_ENABLE", 0);
    infos->m_dwTextColor = param.Color(u"TEXT", u"COLOR_TEXT", 0, 0, 255, 255);

    infos->m_dwGammaLevel = static_cast<uint32_t>(param.Int(u"GAMMA_CORRECTION", u"GAMMA_INITIAL", 128));
    infos->m_dwGammaRed = static_cast<uint32_t>(param.Int(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_RED", 0));
    infos->m_dwGammaGreen = static_cast<uint32_t>(param.Int(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_GREEN", 0));
    infos->m_dwGammaBlue = static_cast<uint32_t>(param.Int(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_BLUE", 0));

    infos->m_fPointSpriteMin = param.Float(u"POINT_SPRITE", u"MIN_SIZE", 0.0f);
    infos->m_fPointSpriteMax = param.Float(u"POINT_SPRITE", u"MAX_SIZE", 100.0f);
    infos->m_fPointSpriteAtten[0] = param.Float(u"POINT_SPRITE", u"ATTENUATION_0", 1.0f);
    infos->m_fPointSpriteAtten[1] = param.Float(u"POINT_SPRITE", u"ATTENUATION_1", 0.0f);
    infos->m_fPointSpriteAtten[2] = param.Float(u"POINT_SPRITE", u"ATTENUATION_2", 0.00001f);

    param.Switch(infos->m_StencilShadow, u"STENCIL_SHADOW", u"STENCIL_SHADOW", 1);
}

RESULT CWorld::Load(HWND window, uint16_t virtualWidth, uint16_t virtualHeight, uint8_t colorDepth, uint8_t fullscreen,
                    uint8_t resizable, uint8_t vsync, uint32_t orientation, const char16_t*, uint16_t, uint16_t)
{
    // Set before anything can fail, so WasLoaded is true even after a Load that returned an error.
    m_bLoadStarted = true;
    SSharedInfos* infos = m_pSharedInfos;
    const char16_t* log = infos->m_szLogPath;

    // 1. The screen.
    infos->m_wVirtualWidth = virtualWidth;
    infos->m_wVirtualHeight = virtualHeight;
    // The scales are still 1.0 unless OnResize has changed them, so on a first Load the real size
    // equals the virtual one.
    infos->m_wRealWidth = ScaledSize(virtualWidth, infos->m_fScaleX);
    infos->m_wRealHeight = ScaledSize(virtualHeight, infos->m_fScaleY);
    infos->m_bFullscreen = fullscreen;
    infos->m_bResizable = resizable;
    infos->m_bVSync = vsync;
    infos->m_nColorDepth = colorDepth;
    infos->m_dwOrientation = orientation;
    infos->m_hWnd = window;
    infos->m_bDisplaySwitching = 0;
    infos->m_nRenderMode = 1;
    // The casts make the ratios float divisions: 1024 by 768 is logged as 1.33, where integers
    // would give 1.
    LogMessage(log, 0,
               u"# Resolutions: virtual (%dx%d:%d [%.02f]) / real (%dx%d [%.02f]) / factor (%.02f x %.02f) / "
               u"resizable=%d / vsync=%d\n",
               infos->m_wVirtualWidth, infos->m_wVirtualHeight, infos->m_nColorDepth,
               static_cast<float>(infos->m_wVirtualWidth) / static_cast<float>(infos->m_wVirtualHeight),
               infos->m_wRealWidth, infos->m_wRealHeight,
               static_cast<float>(infos->m_wRealWidth) / static_cast<float>(infos->m_wRealHeight), infos->m_fScaleX,
               infos->m_fScaleY, resizable, vsync);

    // 3. The renderer is mandatory.
    const SModuleSelection& renderer = infos->m_Modules[MODULE_3D];
    // Tested before the callback is called. Unlike an optional kind, a missing selection here is
    // an error, and its text goes into the record as well as the log.
    if (!renderer.m_pDescriptor || !renderer.m_pfCreate)
    {
        WStrCopy(infos->m_szErrorText, u"The main module is not correctly registered");
        LogMessage(log, 0, u"# CWorld::Load failed! %s\n", infos->m_szErrorText);
        infos->m_LastResult = eNOT_REGISTERED;
        return eNOT_REGISTERED;
    }
    // Only created here; its own Load waits until the clock, the matrices and the settings are
    // ready. On this and the later failures, what already exists stays in the members for Unload
    // to release.
    m_p3DEngine = static_cast<C3DEngine*>(renderer.m_pfCreate(infos));
    if (!m_p3DEngine)
    {
        LogMessage(log, 0, u"# CWorld::Load failed! Can't install MODULE_3D !!!\n");
        infos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }

    // 4. The optional modules.
    if (!CreateOptionalModule(m_pAudioEngine, MODULE_AUDIO,
                              u"# CWorld::Load failed! Can't install MODULE_AUDIO !!!\n") ||
        !CreateOptionalModule(m_pInputEngine, MODULE_INPUT,
                              u"# CWorld::Load failed! Can't install MODULE_INPUT !!!\n") ||
        !CreateOptionalModule(m_pNetworkEngine, MODULE_NETWORK,
                              u"# CWorld::Load failed! Can't install MODULE_NETWORK !!!\n"))
        return eFAILED;

    // 5. The math helper and the frame clock.
    m_p3DMath = new (std::nothrow) C3DMath;
    // Published in the record before any module's Load runs, so a module can find the math helper
    // and the clock there.
    infos->m_p3DMath = m_p3DMath;
    // The clock is made only when the math helper was, and the nothrow form turns a lack of memory
    // into null, so the test below covers both.
    m_pTimerFactor = m_p3DMath ? new (std::nothrow) CTimerFactor(infos) : nullptr;
    infos->m_pTimerFactor = m_pTimerFactor;
    if (!m_p3DMath || !m_pTimerFactor)
    {
        infos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    if (m_pTimerFactor->Init() != eOK)
    {
        LogMessage(log, 0, u"# CWorld::Load failed! m_pTimerFactor failed !!!\n");
        return eFAILED;
    }

    // 6. The matrices.
    m_p3DMath->MatrixIdentity(infos->m_matProjection);
    m_p3DMath->MatrixIdentity(infos->m_matScreenProjection);
    m_p3DMath->MatrixIdentity(infos->m_matView);
    // The inverse is made from a copy because MatrixInvert works in place and the view itself must
    // stay as it is. Both are the identity at this point.
    memcpy(infos->m_matViewInverse, infos->m_matView, sizeof infos->m_matViewInverse);
    m_p3DMath->MatrixInvert(infos->m_matViewInverse);

    // 7 and 8. The render settings, and the switch that is always on.
    ReadRenderSettings();
    // No parameter key feeds this switch, so both of its values are set by hand.
    infos->m_AlwaysOn.m_bCurrent = 1;
    infos->m_AlwaysOn.m_bParam = 1;

    // 9 and 10. Start the renderer, then the optional modules, which are dropped when they cannot start.
    if (m_p3DEngine->Load(window) < 0)
    {
        LogMessage(log, 0, u"# CWorld::Load failed! m_p3DEngine failed !!!\n");
        return eFAILED;
    }
    // By now the renderer runs, and none of these three calls can fail the Load. A dropped input
    // engine leaves a null pointer, which makes OnMessage track the keyboard itself.
    LoadOptionalModule(m_pAudioEngine, MODULE_AUDIO, window, u"No audio device was found");
    LoadOptionalModule(m_pInputEngine, MODULE_INPUT, window, u"No input device was found");
    LoadOptionalModule(m_pNetworkEngine, MODULE_NETWORK, window, u"No network device was found");

    // 11. Fog, point sprites and lighting.
    if (m_p3DEngine->FogingInit() < 0)
    {
        LogMessage(log, 0, u"# CWorld::Load failed! m_p3DEngine->FogingInit failed !!!\n");
        return eFAILED;
    }
    if (m_p3DEngine->PointSpriteInit() < 0)
    {
        LogMessage(log, 0, u"# CWorld::Load failed! m_p3DEngine->PointSpriteInit failed !!!\n");
        return eFAILED;
    }
    if (m_p3DEngine->LightingInit(-1) < 0)
    {
        LogMessage(log, 0, u"# CWorld::Load failed! m_p3DEngine->LightingInit failed !!!\n");
        return eFAILED;
    }

    // 12 and 13. The camera: gamma, views, orientation and viewport.
    C3DCamera* camera = CameraOf(m_p3DEngine);
    // This flag is not stored in the record, so a second reader fetches it here. It is off unless
    // the parameters turn it on.
    if (camera && SParamReader{infos->m_pEngineParam}.Bool(u"GAMMA_CORRECTION", u"GAMMA_CORRECTION_ENABLE", 0))
        camera->ApplyGammaRamp();
    m_p3DMath->MatrixIdentity(infos->m_matExtra);
    if (camera)
    {
        camera->ResetView();
        camera->SetOrientation(infos->m_dwOrientation);
        // Worked out again from the virtual size and the present scales, not taken from the real
        // size stored at the start.
        camera->SetViewport(0, 0, ScaledSize(infos->m_wVirtualWidth, infos->m_fScaleX),
                            ScaledSize(infos->m_wVirtualHeight, infos->m_fScaleY));
    }

    // 14.
    RandomSeed(infos, 0);
    return eOK;
}

RESULT CWorld::Unload()
{
    SSharedInfos* infos = m_pSharedInfos;
    // A null module is skipped, which covers one that was never selected, one that Load dropped
    // and one already released by an earlier call.
    auto release = [this](auto*& module, EModuleKind kind) {
        if (!module)
            return;
        module->Unload();
        DestroyModuleOf(module, kind);
    };
    release(m_p3DEngine, MODULE_3D);
    release(m_pAudioEngine, MODULE_AUDIO);
    release(m_pInputEngine, MODULE_INPUT);
    release(m_pNetworkEngine, MODULE_NETWORK);
    if (infos->pfGetResPacker && infos->m_MainPacker.m_pFile)
        PackerClose(&infos->m_MainPacker);
    // The clock and the math helper go after the modules, which could still reach them through the
    // record while unloading. The record's copies are nulled too, so no stale pointer is left
    // there.
    delete m_pTimerFactor;
    m_pTimerFactor = nullptr;
    infos->m_pTimerFactor = nullptr;
    delete m_p3DMath;
    m_p3DMath = nullptr;
    infos->m_p3DMath = nullptr;
    // Comes last, once the releases above have read their destroy callbacks from the record.
    ModuleRegistry::Free(infos);
    return eOK;
}

RESULT CWorld::OnMessage(MSG* message)
{
    if (!message)
        return eFAILED;
    SSharedInfos* infos = m_pSharedInfos;
    const WPARAM wParam = message->wParam;
    const LPARAM lParam = message->lParam;
    // The mouse position comes as two unsigned 16-bit words.
    auto position = [infos, lParam]() {
        infos->m_fMouseX = static_cast<float>(LOWORD(static_cast<uintptr_t>(lParam)));
        infos->m_fMouseY = static_cast<float>(HIWORD(static_cast<uintptr_t>(lParam)));
    };
    // Capture is given up only when neither other button is held: with left and right down,
    // letting go of left keeps it and letting go of right then ends it. A release edge is recorded
    // only for a button whose press was seen.
    auto buttonUp = [infos](int button, int other1, int other2) {
        if (!infos->m_MouseDown[other1] && !infos->m_MouseDown[other2])
            ReleaseCapture();
        if (infos->m_MouseDown[button])
            infos->m_MouseReleased[button] = 1;
        infos->m_MouseDown[button] = 0;
    };
    switch (message->message)
    {
    // The key messages count only while there is no input engine; with one, the keyboard arrays
    // are left alone here.
    case WM_KEYDOWN:
        // A code beyond the table names no key.
        if (!m_pInputEngine && wParam < 256)
        {
            // All untracked keys share slot 0, so a set slot 0 says only that some such key was
            // used.
            uint8_t k = KeyIndexFromVirtualKey(static_cast<uint32_t>(wParam));
            infos->m_KeyDown[k] = 1;
            infos->m_KeyPressed[k] = 1;
            // Counts messages, not keys: Windows repeats WM_KEYDOWN while a key is held, and each
            // repeat also sets the pressed edge again.
            ++infos->m_nKeyDownCount;
        }
        break;
    case WM_KEYUP:
        if (!m_pInputEngine && wParam < 256)
        {
            uint8_t k = KeyIndexFromVirtualKey(static_cast<uint32_t>(wParam));
            // A key that was not down gets no release edge, though the message below is still
            // counted.
            if (infos->m_KeyDown[k])
                infos->m_KeyReleased[k] = 1;
            infos->m_KeyDown[k] = 0;
            ++infos->m_nKeyUpCount;
        }
        break;
    case WM_CHAR:
        // Holds one character, so the last of several in a frame wins; Frame resets it to 0.
        infos->m_wLastChar = LOWORD(wParam);
        break;
    case WM_MOUSEMOVE:
        position();
        break;
    case WM_LBUTTONDOWN:
        // Capture keeps mouse messages coming to this window when the cursor leaves it during a
        // drag, so the button's release is seen too.
        SetCapture(message->hwnd);
        position();
        // Copied after position has stored this message's coordinates. Only the left button keeps
        // where it was pressed.
        infos->m_fMousePressX = infos->m_fMouseX;
        infos->m_fMousePressY = infos->m_fMouseY;
        infos->m_MouseDown[0] = 1;
        infos->m_MousePressed[0] = 1;
        break;
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        // Button indexes are 0 for left, 1 for middle and 2 for right.
        int button = message->message == WM_MBUTTONDOWN ? 1 : 2;
        SetCapture(message->hwnd);
        infos->m_MouseDown[button] = 1;
        infos->m_MousePressed[button] = 1;
        break;
    }
    case WM_LBUTTONUP:
        buttonUp(0, 1, 2);
        break;
    case WM_MBUTTONUP:
        buttonUp(1, 0, 2);
        break;
    case WM_RBUTTONUP:
        buttonUp(2, 0, 1);
        break;
    default:
        break;
    }
    return eFAILED;
}

RESULT CWorld::OnResize(uint16_t realWidth, uint16_t realHeight)
{
    SSharedInfos* infos = m_pSharedInfos;
    infos->m_wRealWidth = realWidth;
    infos->m_wRealHeight = realHeight;
    // Before Load there is no virtual size to scale from.
    if (infos->m_wVirtualWidth && infos->m_wVirtualHeight)
    {
        // A virtual width of 1024 shown 1280 wide gives 1.25. The casts keep the fraction that an
        // integer division would drop.
        infos->m_fScaleX = static_cast<float>(realWidth) / static_cast<float>(infos->m_wVirtualWidth);
        infos->m_fScaleY = static_cast<float>(realHeight) / static_cast<float>(infos->m_wVirtualHeight);
    }
    infos->m_fScaleZ = 1.0f;
    if (C3DCamera* camera = CameraOf(m_p3DEngine))
        camera->SetViewport(0, 0, realWidth, realHeight);
    // Frame draws only with a mode above 0, so a resize lets drawing resume from mode 0; other
    // modes are left as they are.
    if (infos->m_nRenderMode == 0)
        infos->m_nRenderMode = 2;
    return eOK;
}

RESULT CWorld::Update()
{
    // Without a camera there is nothing to update and the result is still eOK, so the frame goes
    // on.
    if (C3DCamera* camera = CameraOf(m_p3DEngine))
        camera->UpdateView();
    return eOK;
}

// Frame calls this between BeginScene and EndScene and ignores the result, so an override cannot
// fail the frame through it.
RESULT CWorld::Render()
{
    return eOK;
}

RESULT CWorld::Frame()
{
    SSharedInfos* infos = m_pSharedInfos;
    // While minimized only the clock advances. Edges recorded in that time are not cleared and
    // stay until the next full frame.
    if (infos->m_bMinimized)
    {
        if (m_pTimerFactor)
            m_pTimerFactor->Update();
        return eOK;
    }
    if (m_pTimerFactor)
        m_pTimerFactor->Update();
    if (Update() < 0)
        return eFAILED;
    // EndScene pairs only with a BeginScene that succeeded. If the scene cannot begin, the drawing
    // is skipped but the frame still counts as done and the edges are cleared.
    if (infos->m_nRenderMode > 0 && m_p3DEngine && m_p3DEngine->BeginScene() >= 0)
    {
        Render();
        m_p3DEngine->EndScene();
    }
    // Cleared after Update and Render so both can see this frame's edges. The key and button down
    // arrays are left alone, because they hold state that lasts until the release.
    memset(infos->m_KeyReleased, 0, sizeof infos->m_KeyReleased);
    infos->m_nKeyUpCount = 0;
    memset(infos->m_KeyPressed, 0, sizeof infos->m_KeyPressed);
    infos->m_nKeyDownCount = 0;
    infos->m_wLastChar = 0;
    memset(infos->m_PointerBlock, 0, sizeof infos->m_PointerBlock);
    memset(infos->m_MouseReleased, 0, sizeof infos->m_MouseReleased);
    memset(infos->m_MousePressed, 0, sizeof infos->m_MousePressed);
    return eOK;
}
