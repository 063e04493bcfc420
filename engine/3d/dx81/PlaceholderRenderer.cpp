#include "engine/3d/dx81/PlaceholderRenderer.h"

#include "engine/3d/3DCamera.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/WindowSurface.h"

#include <SDL.h>

#include <new>

CPlaceholderRendererDX81::CPlaceholderRendererDX81(SSharedInfos* sharedInfos) : C3DEngine(sharedInfos)
{
}

CPlaceholderRendererDX81::~CPlaceholderRendererDX81() = default;

RESULT CPlaceholderRendererDX81::Load(HWND window)
{
    if (!m_pCamera)
    {
        m_pCamera = new (std::nothrow) C3DCamera(m_pSharedInfos);
        if (!m_pCamera)
        {
            m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
            return eOUT_OF_MEMORY;
        }
        if (m_pCamera->Init() != eOK)
            return eFAILED;
    }
    return C3DEngine::Load(window);
}

RESULT CPlaceholderRendererDX81::Unload()
{
    RESULT result = C3DEngine::Unload();
    if (m_pCamera)
    {
        m_pCamera->Release();
        delete m_pCamera;
        m_pCamera = nullptr;
    }
    return result;
}

RESULT CPlaceholderRendererDX81::SetLight(uint32_t)
{
    return eOK;
}

RESULT CPlaceholderRendererDX81::PointSpriteInit()
{
    return eOK;
}

RESULT CPlaceholderRendererDX81::FogingInit()
{
    return eOK;
}

RESULT CPlaceholderRendererDX81::EndScene()
{
    SWindowPresentInfo info;
    if (GetWindowPresentInfo(static_cast<HWND>(m_pSharedInfos->m_hWnd), &info) && info.m_pWindow)
    {
        if (SDL_Surface* surface = SDL_GetWindowSurface(info.m_pWindow))
        {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(info.m_pWindow);
        }
        if (m_pSharedInfos->m_bVSync)
        {
            // A synchronised present waits for the display; without a device, wait as long as one refresh.
            SDL_DisplayMode mode;
            int rate =
                SDL_GetWindowDisplayMode(info.m_pWindow, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
            uint64_t period = 1000 / static_cast<uint64_t>(rate);
            uint64_t now = SDL_GetTicks64();
            if (now - m_nLastPresent < period)
                SDL_Delay(static_cast<Uint32>(period - (now - m_nLastPresent)));
            m_nLastPresent = SDL_GetTicks64();
        }
    }
    return C3DEngine::EndScene();
}

RESULT CPlaceholderRendererDX81::CheckCaps()
{
    return eOK;
}

C3DObject* CPlaceholderRendererDX81::NewObject(uint32_t)
{
    return nullptr;
}

C3DObjectIndex* CPlaceholderRendererDX81::NewObjectIndex(uint32_t)
{
    return nullptr;
}

C3DTexture* CPlaceholderRendererDX81::NewTexture()
{
    return nullptr;
}

C3DShader* CPlaceholderRendererDX81::NewShader()
{
    return nullptr;
}

C3DStencilShadow* CPlaceholderRendererDX81::NewStencilShadow()
{
    return nullptr;
}

CEngineObject* CreatePlaceholderRendererDX81(SSharedInfos* sharedInfos)
{
    return new (std::nothrow) CPlaceholderRendererDX81(sharedInfos);
}
