/*
 * Draws a speech bubble from two parts, a nine-piece frame and a single arrow quad, that share one
 * matrix. Load reads the sizes and builds both parts, but neither has its real corners until
 * Layout is called with a text size. SetPosition then moves the pair and RenderAlpha draws it with
 * a common alpha.
 */
#include "game/interface/BubbleText.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/ManagedWorld.h"
#include "game/interface/DialogFrame.h"
#include "game/interface/ScreenQuads.h"

#include <algorithm>
#include <new>

namespace
{
constexpr uint32_t kArrowFlags = 0x28010;       // screen vertices, 16-bit indices, colour factor
constexpr uint32_t kArrowRenderFlags = 0x20C09; // textured, blended, tinted by the object's colour
constexpr uint32_t kTextureFlags = 82;
constexpr const char16_t* kSection = u"BUBBLE_TEXT";

} // namespace

CBubbleText::CBubbleText(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
}

CBubbleText::~CBubbleText()
{
    delete m_pFrame;
}

RESULT CBubbleText::Load()
{
    SSharedInfos* si = m_pSharedInfos;
    C3DEngine* renderer = WorldRenderer(si);
    const uint32_t kind = WorldResourceKind(si);
    if (!renderer)
        return eFAILED;
    m_fBorder = GameParamFloat(si, kSection, u"BUUBLE_BORDER", 32.0f);
    m_fArrowWidth = GameParamFloat(si, kSection, u"BUBBLE_ARROW_WIDTH", 50.0f);
    m_fArrowHeight = GameParamFloat(si, kSection, u"BUBBLE_ARROW_HEIGHT", 50.0f);
    m_fMinWidth = GameParamFloat(si, kSection, u"BUBBLE_MIN_WIDTH", 50.0f);
    m_fMinHeight = GameParamFloat(si, kSection, u"BUBBLE_MIN_HEIGHT", 50.0f);

    // The frame's groups hold the textures; the references taken here go once it has them.
    C3DTexture* textures[FRAME_PIECES] = {};
    const bool loaded = LoadFrameTextures(kind, kSection, u"bubble_", si, textures);
    // Unload releases the frame's object but keeps the frame itself, so a later Load reuses it and
    // just runs Create again.
    if (loaded && !m_pFrame)
        m_pFrame = new (std::nothrow) CDialogFrame(si);
    const bool framed = loaded && m_pFrame && Succeeded(m_pFrame->Create(textures));
    // Runs after a failure too: LoadFrameTextures leaves the pieces it did load in the array, and
    // they must be released before the early return.
    for (C3DTexture* texture : textures)
        if (texture)
            renderer->DeleteTexture(texture);
    if (!framed)
        return eFAILED;

    m_pArrow = CreateLockedObject(renderer, kArrowFlags, kArrowRenderFlags, 1, 4);
    if (!m_pArrow)
        return eFAILED;
    // The quad has no area yet; Layout writes its corners once the text size is known.
    SetQuadVertices(m_pArrow, 0, 0, 0, 0, 0, kUprightUV, 0xFFFFFFFF);
    SetStripGroup(m_pArrow, 0, 0, 4);
    // Mirrored to the right, the arrow's quad turns over: neither side may be culled.
    m_pArrow->SetGroupCullMode(0, CULL_NONE);
    if (Failed(m_pArrow->Unlock(1)) ||
        Failed(AutoLoad3DObjectTextureFromParam(kind, m_pArrow, TEXTURE_SHARED, kTextureFlags, 0, kSection,
                                                u"BUBBLE_ARROW_TEXTURE_FILE_NAME", u"bubble_arrow.png",
                                                si->m_pGameParam, si)))
        return eFAILED;
    // The arrow draws through the frame's matrix, which is why SetPosition places the frame alone.
    m_pArrow->SetMatrixPointer(m_pFrame->GetMatrix());
    return eOK;
}

RESULT CBubbleText::Unload()
{
    if (m_pFrame)
        m_pFrame->Release();
    DeleteRendererObject(m_pArrow);
    return eOK;
}

void CBubbleText::Layout(float textWidth, float textHeight, uint8_t arrowOnLeft)
{
    if (!m_pFrame || !m_pArrow)
        return;
    // With a border of 32, a text 200 wide gives 248, while an empty one gives 48 and is raised to
    // the minimum of 50.
    const float width = std::max(textWidth + 1.5f * m_fBorder, m_fMinWidth);
    const float height = std::max(textHeight + 1.5f * m_fBorder, m_fMinHeight);
    // The arrow must hang from the rectangle returned, not from the requested size: at border 32 a
    // height of 50 is too short for a middle band, so the frame grows to 64 and its bottom lies at
    // 32 instead of 25.
    const SFrameRect rect = m_pFrame->Layout(width, height, m_fBorder, 0xFFFFFFFF);
    // The arrow hangs from the middle of the bottom edge, its far end to the left (or mirrored, right).
    const float middle = (rect.m_fLeft + rect.m_fRight) / 2;
    // With the middle at 0 and an arrow 50 wide, the quad runs from -50 to 0 on the left, or from
    // 50 back to 0 on the right, which mirrors the picture.
    const float side = arrowOnLeft ? 1.0f : -1.0f;
    if (Failed(m_pArrow->Lock()))
        return;
    SetQuadVertices(m_pArrow, 0, middle - side * m_fArrowWidth, rect.m_fBottom, middle, rect.m_fBottom + m_fArrowHeight,
                    kUprightUV, 0xFFFFFFFF);
    m_pArrow->Unlock(0);
}

void CBubbleText::SetPosition(const float* position)
{
    if (!m_pFrame || !position)
        return;
    const float place[3] = {m_pSharedInfos->m_wVirtualWidth / 2.0f + position[0],
                            m_pSharedInfos->m_wVirtualHeight / 2.0f + position[1], 0.0f};
    // Clears the previous placement, so that positions do not build up from frame to frame.
    m_pFrame->Identity();
    m_pFrame->SetPosition(place);
}

void CBubbleText::RenderAlpha(uint32_t alpha)
{
    if (!m_pFrame || !m_pArrow)
        return;
    m_pArrow->SetAlpha(alpha);
    m_pArrow->Render();
    m_pFrame->SetAlpha(alpha);
    m_pFrame->Render();
}
