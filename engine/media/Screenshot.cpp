#include "engine/media/Screenshot.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/Log.h"
#include "engine/core/Modules.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/TimerFactor.h"
#include "engine/world/World.h"

#include <memory>
#include <new>

namespace
{
constexpr uint32_t kQuadCreationFlags = 0x28010; // screen vertices with one coordinate set, 16-bit indices
constexpr uint32_t kQuadRenderFlags = 0x20C29;   // alpha blending, texture stage 0, colour factor
constexpr uint32_t kTextureFlags = 82;
constexpr float kDefaultFadeSpeed = 0.075f;
constexpr uint32_t kMaxTextureSide = 0x8000; // a texture side is 16-bit

// One corner of a quad: its position as signs of the half extents, its coordinates as choices between the
// captured part's edges (u: 0 or um, v: vm or 1).
struct SCorner
{
    int8_t m_nX, m_nY;
    uint8_t m_bUm, m_bOne;
};
// Four groups of four strip corners; a group marked swapped lays its corners out on (h, w) instead of (w, h).
struct SQuadLayout
{
    bool m_bSwapped[4];
    SCorner m_Corners[4][4];
};

constexpr SQuadLayout kUprightLayout = {{false, false, false, true},
                                        {{{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}},
                                         {{-1, -1, 1, 1}, {1, -1, 0, 1}, {-1, 1, 1, 0}, {1, 1, 0, 0}},
                                         {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}},
                                         {{-1, -1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 0, 1}}}};
constexpr SQuadLayout kTurnedLayout = {{false, false, true, true},
                                       {{{-1, -1, 0, 1}, {1, -1, 0, 0}, {-1, 1, 1, 1}, {1, 1, 1, 0}},
                                        {{-1, -1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 0, 1}},
                                        {{-1, -1, 0, 1}, {1, -1, 0, 0}, {-1, 1, 1, 1}, {1, 1, 1, 0}},
                                        {{-1, -1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 0, 1}}}};

bool Turned(uint32_t orientation)
{
    return orientation == ORIENTATION_QUARTER_CW || orientation == ORIENTATION_QUARTER_CCW;
}
} // namespace

int32_t ScreenshotGroupForOrientation(uint32_t orientation)
{
    switch (orientation)
    {
    case ORIENTATION_NORMAL:
        return 0;
    case ORIENTATION_UPSIDE_DOWN:
        return 1;
    case ORIENTATION_QUARTER_CW:
        return 3;
    case ORIENTATION_QUARTER_CCW:
        return 2;
    default:
        return -1;
    }
}

bool RendererNeedsPowerOfTwo(const SSharedInfos* sharedInfos)
{
    const SModuleDescriptor* descriptor = sharedInfos->m_Modules[MODULE_3D].m_pDescriptor;
    if (!descriptor)
        return false;
    const uint32_t flags = descriptor->m_dwFlags;
    return (flags & MODULE_FLAG_3D) && (flags & (0x10 | 0x20 | 0x80 | 0x100));
}

uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return value ? power : 0;
}

CScreenshot::CScreenshot(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

CScreenshot::~CScreenshot() = default;

RESULT CScreenshot::Load()
{
    return eOK;
}

RESULT CScreenshot::Load(uint32_t loadArgument)
{
    const CParam* param = m_pSharedInfos->m_pGameParam;
    m_fSpeed =
        param ? param->GetFloat(u"TEXTURES", u"SCREENSHOT_FADE_RATIO_SPEED", kDefaultFadeSpeed) : kDefaultFadeSpeed;
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!renderer)
        return eFAILED;
    m_pTexture = renderer->CreateTexture(TEXTURE_SHARED, kTextureFlags);
    if (!m_pTexture)
        return eFAILED;
    m_dwLoadArgument = loadArgument;
    m_wWidth = m_pSharedInfos->m_wRealWidth;
    m_wHeight = m_pSharedInfos->m_wRealHeight;

    const bool powerOfTwo = RendererNeedsPowerOfTwo(m_pSharedInfos);
    const uint32_t textureWidth = powerOfTwo ? RoundUpToPowerOfTwo(m_wWidth) : m_wWidth;
    const uint32_t textureHeight = powerOfTwo ? RoundUpToPowerOfTwo(m_wHeight) : m_wHeight;
    RESULT made = eFAILED;
    if (textureWidth && textureHeight && textureWidth <= kMaxTextureSide && textureHeight <= kMaxTextureSide)
    {
        std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(textureWidth) * textureHeight * 3]());
        if (pixels)
            made = m_pTexture->CreateFromPixels(static_cast<uint16_t>(textureWidth),
                                                static_cast<uint16_t>(textureHeight), 24, pixels.get(), nullptr);
    }
    if (Failed(made))
    {
        LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# CScreenshot::Load failed! Can't make from raw texture %dx%d\n",
                   textureWidth, textureHeight);
        return eFAILED;
    }

    m_pObject = renderer->CreateObject(kQuadCreationFlags, kQuadRenderFlags);
    if (!m_pObject)
        return eFAILED;
    if (Failed(m_pObject->Create(4, 16, 16)) || Failed(m_pObject->Lock()))
        return eFAILED;

    // The part of the texture the capture fills; v runs from vm at the top of the screen to 1 at the bottom.
    const uint32_t orientation = m_pSharedInfos->m_dwOrientation;
    float um = 1.0f, vm = 0.0f;
    if (powerOfTwo)
    {
        if (Turned(orientation))
        {
            um = float(m_wHeight) / float(textureHeight);
            vm = 1.0f - float(m_wWidth) / float(textureWidth);
        }
        else
        {
            um = float(m_wWidth) / float(textureWidth);
            vm = 1.0f - float(m_wHeight) / float(textureHeight);
        }
    }
    const float w = float(m_pSharedInfos->m_wVirtualWidth / 2);
    const float h = float(m_pSharedInfos->m_wVirtualHeight / 2);
    const SQuadLayout& layout = Turned(orientation) ? kTurnedLayout : kUprightLayout;
    for (uint32_t g = 0; g < 4; ++g)
    {
        const float ex = layout.m_bSwapped[g] ? h : w;
        const float ey = layout.m_bSwapped[g] ? w : h;
        for (uint32_t k = 0; k < 4; ++k)
        {
            const SCorner& c = layout.m_Corners[g][k];
            m_pObject->SetVertex(4 * g + k, c.m_nX * ex, c.m_nY * ey, 0, 0xFFFFFFFF, c.m_bUm ? um : 0.0f,
                                 c.m_bOne ? 1.0f : vm, 0, 0, 0, 0);
        }
    }
    for (uint32_t g = 0; g < 4; ++g)
    {
        m_pObject->SetPrimitiveGroup(g, 4 * g, 4, 4 * g, 4, 2, 0, 1, -1);
        m_pObject->FillIndexRange(4 * g, 4);
    }
    m_pObject->Unlock(1);
    m_pObject->SetTexture(m_pTexture, 0);
    m_pObject->Identity();
    const float centre[3] = {w, h, 0.0f};
    m_pObject->SetPosition(centre);
    return eOK;
}

RESULT CScreenshot::Unload()
{
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (m_pObject)
    {
        m_pObject->ReleaseTextures(0);
        if (renderer)
            renderer->DeleteObject(m_pObject);
        m_pObject = nullptr;
    }
    if (m_pTexture)
    {
        if (renderer)
            renderer->DeleteTexture(m_pTexture);
        m_pTexture = nullptr;
    }
    return eOK;
}

void CScreenshot::Update()
{
    if (m_fRatio == 0.0f)
        return;
    m_fRatio -= static_cast<float>(m_pSharedInfos->m_dFrameDelta) * m_fSpeed;
    if (m_fRatio < 0.0f)
        m_fRatio = 0.0f;
}

void CScreenshot::Render()
{
    if (m_fRatio != 0.0f)
        SetAlpha(static_cast<uint32_t>(m_fRatio * 255.0f));
}

RESULT CScreenshot::SetAlpha(uint32_t alpha)
{
    if (!m_pObject)
        return eOK;
    m_pObject->SetAlpha(alpha);
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    const C3DCamera* camera = renderer ? renderer->GetCamera() : nullptr;
    const int32_t group = camera ? ScreenshotGroupForOrientation(camera->GetOrientation()) : -1;
    if (group >= 0)
        m_pObject->RenderGroup(static_cast<uint32_t>(group));
    return eOK;
}

RESULT CScreenshot::Capture(uint8_t update, uint8_t screenSize, uint8_t grey, int32_t level)
{
    if (m_wWidth != m_pSharedInfos->m_wRealWidth || m_wHeight != m_pSharedInfos->m_wRealHeight)
    {
        Unload();
        if (Failed(Load(m_dwLoadArgument)))
            Unload();
    }
    if (!m_pTexture || !m_pObject)
        return eFAILED;
    const RESULT copied = m_pTexture->CopyFromBackBuffer(update, screenSize, grey, level);
    if (m_pSharedInfos->m_pTimerFactor)
        m_pSharedInfos->m_pTimerFactor->Update();
    m_fRatio = 1.0f;
    return copied;
}
