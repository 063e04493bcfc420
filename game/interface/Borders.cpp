/*
 * Surrounds the level's background picture with a single coloured ring. Load builds the ring once
 * from the picture's size, Update hands it the level view's matrix each frame, and Render draws
 * it. Update has to come before Render, or the ring shows with the view of an earlier frame.
 */
#include "game/interface/Borders.h"

#include "engine/3d/3DObject.h"
#include "engine/core/GameState.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/World.h"
#include "game/interface/ScreenQuads.h"

namespace
{
constexpr uint32_t kBorderFlags = 0x8010;      // screen vertices, 16-bit indices
constexpr uint32_t kBorderRenderFlags = 0x421; // untextured, coloured by its vertices
} // namespace

RESULT CBorders::Load()
{
    SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = si->m_pGameState;
    if (!gs)
        return eFAILED;
    static const char16_t* const kKeys[4] = {nullptr, u"BORDER_COLOR_R", u"BORDER_COLOR_G", u"BORDER_COLOR_B"};
    static const int32_t kDefaults[4] = {255, 255, 255, 255};
    const uint32_t color = GameParamColor(si, u"BORDER", kKeys, kDefaults);
    const float bw = gs->m_fBackgroundTextureWidth, bh = gs->m_fBackgroundTextureHeight;
    const float picture[4] = {0.0f, 0.0f, bw, bh};
    // A quarter of the picture on each side: an 800 x 600 picture gives a ring from (-200, -150)
    // to (1000, 750) around the hole (0, 0) to (800, 600).
    const float outer[4] = {-bw / 4, -bh / 4, 1.25f * bw, 1.25f * bh};
    m_pBorder = CreateLockedObject(WorldRenderer(si), kBorderFlags, kBorderRenderFlags, 1, 10);
    if (!m_pBorder)
        return eFAILED;
    SetRingStrip(m_pBorder, 0, picture, outer, color);
    SetStripGroup(m_pBorder, 0, 0, 10);
    return Failed(m_pBorder->Unlock(1)) ? eFAILED : eOK;
}

RESULT CBorders::Unload()
{
    DeleteRendererObject(m_pBorder);
    return eOK;
}

void CBorders::Update()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!m_pBorder || !gs)
        return;
    m_pBorder->UseOwnMatrix();
    m_pBorder->SetMatrix(gs->m_matLevelView);
}

void CBorders::Render()
{
    if (m_pBorder)
        m_pBorder->Render();
}
