// The one record through which every engine object reaches the world, the parameter files, the
// resource callbacks, the screen, the input state, the render settings, the frame time and the
// platform modules. The world allocates it zeroed: the record must stay zero-initialisable, so it
// holds plain data only.
#pragma once

#include "engine/core/PackerFile.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

class C3DMath;
class CTimerFactor;
class CParam;
class CWorld;
class CEngineObject;
struct SSharedInfos;
struct SModuleDescriptor;
struct SModuleEntry;
struct SGameState;

// A resource held in memory, filled by the static-resource callback.
struct SStaticResource
{
    uint32_t m_dwSize;
    const void* m_pAddress;
};

using PFN_GET_RES_STATIC = RESULT (*)(const char16_t* name, SStaticResource* resource);
using PFN_GET_RES_PACKER = RESULT (*)(const char16_t* name, SPackerFile* packer);

// A platform module's create and destroy callbacks.
using PFN_CREATE_MODULE = CEngineObject* (*)(SSharedInfos* sharedInfos);
using PFN_DESTROY_MODULE = void (*)(CEngineObject* module);

// The module chosen for one kind (renderer, audio, input, network).
struct SModuleSelection
{
    const SModuleDescriptor* m_pDescriptor;
    PFN_CREATE_MODULE m_pfCreate;
    PFN_DESTROY_MODULE m_pfDestroy;
};

enum EModuleKind
{
    MODULE_3D = 0,
    MODULE_AUDIO = 1,
    MODULE_INPUT = 2,
    MODULE_NETWORK = 3,
    MODULE_KIND_COUNT = 4,
};

// A setting kept twice: the working copy the renderers switch, and the value read from the parameters.
struct SRenderSwitch
{
    uint8_t m_bCurrent;
    uint8_t m_bParam;
};

struct SLightInfos
{
    uint8_t m_bCurrent;     // working-copy enable
    uint8_t m_bEnabled;
    uint32_t m_dwType;      // 0 directional, 1 point
    float m_fPosX, m_fPosY, m_fPosZ;
    float m_fExtra[3];
    float m_fDiffuse, m_fSpecular, m_fAmbient;                         // intensities
    float m_fMaterialDiffuse, m_fMaterialSpecular, m_fMaterialAmbient; // material factors
};

struct SFogInfos
{
    uint8_t m_bCurrent;     // working-copy enable
    uint8_t m_bEnabled;
    uint32_t m_dwColor;     // ARGB
    float m_fStart, m_fEnd, m_fDensity;
    uint8_t m_bTableFog;    // 1 after Load
    uint32_t m_dwMode;      // 0 after Load
    uint8_t m_bFlag;        // 1 after Load
};

constexpr int kKeyCount = 101;     // key indices 0..100
constexpr int kMouseButtons = 3;   // left, middle, right
constexpr int kLightCount = 2;
constexpr int kMtStateWords = 624;

struct SSharedInfos
{
    // Transforms and scale.
    float m_matProjection[16];        // perspective projection (the camera builds it)
    float m_matScreenProjection[16];  // orthographic projection
    float m_fScaleX, m_fScaleY, m_fScaleZ; // real size / virtual size per axis; 1.0 after construction
    float m_matView[16];
    float m_matViewInverse[16];       // recomputed from the view matrix every frame
    float m_matExtra[16];             // set to identity by the world's Load

    // Engine objects and identity.
    C3DMath* m_p3DMath;
    CTimerFactor* m_pTimerFactor;
    CParam* m_pEngineParam;
    CParam* m_pGameParam;
    CWorld* m_pWorld;
    uint32_t m_dwEngineWord;          // 0x30000 after construction

    // Errors, log and folders.
    RESULT m_LastResult;
    char16_t m_szErrorText[260];      // shown by the failure box
    char16_t m_szLogPath[260];        // empty: no log file
    int32_t m_nResourceWord;          // -1 after construction; SetResourceMode stores its last argument
    char16_t m_szDataFolder[260];     // with its trailing backslash
    char16_t m_szScratchPath[260];    // used by loaders to build file names

    // Resources.
    SStaticResource m_StaticResource;
    PFN_GET_RES_STATIC pfGetResStatic;
    SPackerFile m_MainPacker;
    PFN_GET_RES_PACKER pfGetResPacker;

    // Keyboard, indexed by key index (0..100).
    uint8_t m_KeyDown[kKeyCount];     // 1 while held
    uint8_t m_KeyReleased[kKeyCount]; // edges this frame
    uint8_t m_nKeyUpCount;            // key-up messages this frame
    uint8_t m_KeyPressed[kKeyCount];  // edges this frame
    uint8_t m_nKeyDownCount;          // key-down messages this frame
    uint16_t m_wLastChar;             // last character of this frame, 0 for none
    uint8_t m_PointerBlock[80];       // reserved for a pointer device; cleared every frame

    // Mouse, in virtual coordinates.
    uint8_t m_MouseDown[kMouseButtons];
    uint8_t m_MouseReleased[kMouseButtons];
    uint8_t m_MousePressed[kMouseButtons];
    float m_fMousePressX, m_fMousePressY; // the last left-button press
    float m_fMouseX, m_fMouseY;

    // Screen.
    uint16_t m_wVirtualWidth, m_wVirtualHeight;
    uint8_t m_nColorDepth;            // 16 or 32
    uint16_t m_wRealWidth, m_wRealHeight;
    uint32_t m_dwOrientation;         // 1 to 4
    uint8_t m_bVSync;
    uint8_t m_bResizable;
    uint8_t m_bFullscreen;
    uint8_t m_bDisplaySwitching;      // set while the window is recreated
    uint8_t m_bMinimized;             // both written before every frame
    uint8_t m_bHasFocus;
    int32_t m_nRenderMode;            // 0 before Load, 1 after, 2 after the first resize; draws when > 0
    void* m_hWnd;

    // Render settings.
    uint32_t m_dwGammaLevel, m_dwGammaRed, m_dwGammaGreen, m_dwGammaBlue;
    float m_fPointSpriteMin, m_fPointSpriteMax;
    float m_fPointSpriteAtten[3];
    uint8_t m_nTextureLimit;          // read by the picture loader
    uint32_t m_dwMaxTextureWidth, m_dwMaxTextureHeight;   // device capabilities
    uint32_t m_dwTextureWidthLimit, m_dwTextureHeightLimit; // the limits in use
    uint8_t m_bTexturePow2;           // power-of-two textures required
    SRenderSwitch m_Lighting;
    SRenderSwitch m_Specular;
    SRenderSwitch m_AlphaBlending;
    SRenderSwitch m_StencilShadow;
    SRenderSwitch m_AlwaysOn;
    uint8_t m_bWireframe;
    uint8_t m_bTextOverlay;
    uint32_t m_dwTextColor, m_dwClearColor, m_dwAmbientColor, m_dwWireframeColor;
    float m_fViewNear, m_fViewFar, m_fScreenNear, m_fScreenFar;
    float m_fFov;                     // degrees
    float m_fAspect;                  // virtual width / virtual height, set by the camera
    SLightInfos m_Lights[kLightCount];
    SLightInfos m_SavedLights[kLightCount];
    SFogInfos m_Fog;
    SFogInfos m_SavedFog;             // taken before the last three fields are set

    // Frame time.
    double m_dFps;                    // 30 / frame delta
    double m_dFrameDelta;             // in 1/30 s

    // Platform modules.
    SModuleSelection m_Modules[MODULE_KIND_COUNT];
    SModuleEntry** m_pRegistry[MODULE_KIND_COUNT]; // null-terminated rows; freed once a platform is chosen
    void* m_pRendererData;
    void* m_pAudioData;
    void* m_pInputData;
    void* m_pNetworkData;

    // Random numbers (MT19937).
    uint32_t m_MtState[kMtStateWords];
    uint16_t m_wMtIndex;

    // Game.
    SGameState* m_pGameState;
};

// Clears the record and sets what the world's constructor sets: scale factors 1.0, the engine word
// 0x30000 and the resource word -1. The world pointer is the caller's to store.
void InitSharedInfos(SSharedInfos& infos);

// Stores a failure in the record: the code and, when given, the error text.
void RaiseError(SSharedInfos* infos, RESULT code, const char16_t* text = nullptr);
