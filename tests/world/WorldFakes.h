// Recording stand-ins for the platform modules the world creates: a renderer with its camera, and audio,
// input and network modules. Every call they receive lands in one shared journal, in order.
#pragma once

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/core/Modules.h"
#include "engine/core/ParamText.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/InputEngine.h"
#include "engine/media/NetworkEngine.h"

#include <string>
#include <vector>

inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

inline void Note(const std::string& line)
{
    Journal().push_back(line);
}

// What the fakes are told to do; reset by every test.
struct SFakeBehaviour
{
    bool m_bRendererLoadFails = false;
    bool m_bFogFails = false;
    bool m_bPointSpriteFails = false;
    bool m_bLightingFails = false;
    bool m_bBeginSceneFails = false;
    bool m_bAudioLoadFails = false;
    bool m_bInputLoadFails = false;
    bool m_bNetworkLoadFails = false;
    bool m_bCreateReturnsNull[MODULE_KIND_COUNT] = {};
};

inline SFakeBehaviour& Behaviour()
{
    static SFakeBehaviour behaviour;
    return behaviour;
}

class CFakeCamera : public C3DCamera
{
  public:
    using C3DCamera::C3DCamera;
    RESULT UpdateView() override
    {
        Note("camera UpdateView");
        return eOK;
    }
    RESULT ResetView() override
    {
        Note("camera ResetView");
        return eOK;
    }
    RESULT ApplyGammaRamp() override
    {
        Note("camera ApplyGammaRamp");
        return eOK;
    }
    RESULT SetOrientation(uint32_t orientation) override
    {
        Note("camera SetOrientation " + std::to_string(orientation));
        return eOK;
    }
    RESULT SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override
    {
        Note("camera SetViewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
             std::to_string(height));
        return eOK;
    }
};

class CFakeRenderer : public C3DEngine
{
  public:
    explicit CFakeRenderer(SSharedInfos* sharedInfos) : C3DEngine(sharedInfos)
    {
        Note("renderer created");
    }
    ~CFakeRenderer() override
    {
        Note("renderer destroyed");
    }
    RESULT Load(HWND window) override
    {
        Note("renderer Load");
        if (Behaviour().m_bRendererLoadFails)
            return eFAILED;
        m_pCamera = new CFakeCamera(m_pSharedInfos);
        return C3DEngine::Load(window);
    }
    RESULT Unload() override
    {
        Note("renderer Unload");
        RESULT result = C3DEngine::Unload();
        delete m_pCamera;
        m_pCamera = nullptr;
        return result;
    }
    RESULT SetLight(uint32_t index) override
    {
        Note("renderer SetLight " + std::to_string(index));
        return eOK;
    }
    RESULT LightingInit(int32_t count) override
    {
        Note("renderer LightingInit " + std::to_string(count));
        return Behaviour().m_bLightingFails ? eFAILED : eOK;
    }
    RESULT PointSpriteInit() override
    {
        Note("renderer PointSpriteInit");
        return Behaviour().m_bPointSpriteFails ? eFAILED : eOK;
    }
    RESULT FogingInit() override
    {
        Note("renderer FogingInit");
        return Behaviour().m_bFogFails ? eFAILED : eOK;
    }
    RESULT BeginScene() override
    {
        Note("renderer BeginScene");
        return Behaviour().m_bBeginSceneFails ? eFAILED : eOK;
    }
    RESULT EndScene() override
    {
        Note("renderer EndScene");
        return eOK;
    }
    RESULT CheckCaps() override
    {
        return eOK;
    }

  protected:
    C3DObject* NewObject(uint32_t) override
    {
        return nullptr;
    }
    C3DObjectIndex* NewObjectIndex(uint32_t) override
    {
        return nullptr;
    }
    C3DTexture* NewTexture() override
    {
        return nullptr;
    }
    C3DShader* NewShader() override
    {
        return nullptr;
    }
    C3DStencilShadow* NewStencilShadow() override
    {
        return nullptr;
    }
};

class CFakeAudio : public CAudioEngine
{
  public:
    explicit CFakeAudio(SSharedInfos* sharedInfos) : CAudioEngine(sharedInfos)
    {
    }
    ~CFakeAudio() override
    {
        Note("audio destroyed");
    }
    RESULT Load(HWND) override
    {
        Note("audio Load");
        return Behaviour().m_bAudioLoadFails ? eFAILED : eOK;
    }
    RESULT Unload() override
    {
        Note("audio Unload");
        return CAudioEngine::Unload();
    }
    CSound* CreateSound(uint32_t, uint32_t) override
    {
        return nullptr;
    }
    RESULT DeleteSound(CSound*) override
    {
        return eFAILED;
    }
};

class CFakeInput : public CInputEngine
{
  public:
    using CInputEngine::CInputEngine;
    ~CFakeInput() override
    {
        Note("input destroyed");
    }
    RESULT Load(HWND) override
    {
        Note("input Load");
        return Behaviour().m_bInputLoadFails ? eFAILED : eOK;
    }
    RESULT Unload() override
    {
        Note("input Unload");
        return eOK;
    }
};

class CFakeNetwork : public CNetworkEngine
{
  public:
    using CNetworkEngine::CNetworkEngine;
    ~CFakeNetwork() override
    {
        Note("network destroyed");
    }
    RESULT Load(HWND) override
    {
        Note("network Load");
        return Behaviour().m_bNetworkLoadFails ? eFAILED : eOK;
    }
    RESULT Unload() override
    {
        Note("network Unload");
        return CNetworkEngine::Unload();
    }
};

template <class TModule, EModuleKind kKind> CEngineObject* CreateFake(SSharedInfos* sharedInfos)
{
    if (Behaviour().m_bCreateReturnsNull[kKind])
        return nullptr;
    return new TModule(sharedInfos);
}

// Registers one fake of each kind under the descriptors of this build's modules.
inline void RegisterFakeModules(SSharedInfos* sharedInfos, bool withInput = false)
{
    auto add = [sharedInfos](uint32_t row, const SModuleDescriptor& descriptor, PFN_CREATE_MODULE create) {
        *ModuleRegistry::Add(row, sharedInfos) = SModuleEntry{&descriptor, create, DestroyModule};
    };
    add(MODULE_3D, g_RendererDescriptors[2], CreateFake<CFakeRenderer, MODULE_3D>);
    add(MODULE_AUDIO, g_AudioDescriptors[2], CreateFake<CFakeAudio, MODULE_AUDIO>);
    if (withInput)
        add(MODULE_INPUT, g_InputDescriptors[1], CreateFake<CFakeInput, MODULE_INPUT>);
    add(MODULE_NETWORK, g_NetworkDescriptors[1], CreateFake<CFakeNetwork, MODULE_NETWORK>);
}

struct SParamTextHolder
{
    std::string m_strText;
};

// A parameter file over a copy of a text of the test's own.
class CTestParam : private SParamTextHolder, public CParamText
{
  public:
    explicit CTestParam(std::string text)
        : SParamTextHolder{std::move(text)}, CParamText(m_strText.data(), static_cast<uint32_t>(m_strText.size()))
    {
    }
};
