/*
 * Keeps two press marks that share one textured quad. Init builds the quad, Touch restarts a mark
 * at full alpha, Update fades the visible marks by the frame time, and Render draws the quad once
 * for each mark still showing. Until Init has made the quad, marks still fade but nothing is
 * drawn.
 */
#include "game/interface/TouchScreen.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/ManagedWorld.h"
#include "game/interface/ScreenQuads.h"

namespace
{
constexpr uint32_t kMarkFlags = 0x28010;       // screen vertices, 16-bit indices, colour factor
constexpr uint32_t kMarkRenderFlags = 0x20C09; // textured, blended, tinted by the object's colour
constexpr uint32_t kTextureFlags = 82;
// With a frame delta of 1 a mark shows for 13 updates and ends on the 14th: 13 steps leave 0.025,
// the next goes below 0.
constexpr float kFadePerTick = 0.075f;
} // namespace

RESULT CTouchScreen::Init(float halfWidth, uint32_t color, const char16_t* section, const char16_t* key)
{
    SSharedInfos* si = m_pSharedInfos;
    // A repeated Init replaces the earlier quad instead of leaking it.
    DeleteRendererObject(m_pMark);
    m_pMark = CreateLockedObject(WorldRenderer(si), kMarkFlags, kMarkRenderFlags, 1, 4);
    if (!m_pMark)
        return eFAILED;
    const float h = halfWidth;
    SetQuadVertices(m_pMark, 0, -h, -h, h, h, kQuarterTurnUV, 0xFFFFFFFF);
    SetStripGroup(m_pMark, 0, 0, 4);
    if (Failed(m_pMark->Unlock(1)) ||
        Failed(AutoLoad3DObjectTextureFromParam(WorldResourceKind(si), m_pMark, TEXTURE_SHARED, kTextureFlags, 0,
                                                section, key, u"touch.png", si->m_pGameParam, si)))
        return eFAILED;
    m_pMark->SetColor(color);
    return eOK;
}

RESULT CTouchScreen::Unload()
{
    DeleteRendererObject(m_pMark);
    return eOK;
}

void CTouchScreen::Touch(float x, float y, uint32_t mark)
{
    STouchMark& m = m_Marks[mark ? 1 : 0];
    m.m_bVisible = 1;
    m.m_fAlpha = 1.0f;
    m.m_vPosition[0] = x;
    m.m_vPosition[1] = y;
    m.m_vPosition[2] = 0.0f;
}

void CTouchScreen::Update()
{
    const float step = static_cast<float>(m_pSharedInfos->m_dFrameDelta) * kFadePerTick;
    m_bActive = 0;
    for (STouchMark& m : m_Marks)
    {
        if (!m.m_bVisible)
            continue;
        m_bActive = 1;
        if (m.m_fAlpha != 0.0f)
            m.m_fAlpha -= step;
        // Reaching 0 exactly ends the mark as going below it does: it would stay visible and active for ever.
        if (!(m.m_fAlpha > 0.0f))
        {
            m.m_fAlpha = 0.0f;
            m.m_bVisible = 0;
        }
    }
}

void CTouchScreen::Render()
{
    if (!m_pMark)
        return;
    for (const STouchMark& m : m_Marks)
    {
        if (!m.m_bVisible || m.m_fAlpha == 0.0f)
            continue;
        // The marks share this object, so matrix, position and alpha are set afresh before each
        // draw; otherwise the second mark would inherit the first one's placement.
        m_pMark->UseOwnMatrix();
        m_pMark->Identity();
        m_pMark->SetPosition(m.m_vPosition);
        m_pMark->SetAlpha(AlphaByte(m.m_fAlpha));
        m_pMark->Render();
    }
}
