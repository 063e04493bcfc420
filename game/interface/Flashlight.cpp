/*
 * Covers the level in darkness except for a light that follows the pointer. One object holds the
 * black ring and the light's picture, and a second, the mask, lies over the light and hides it as
 * the level falls from 1 to 0. Mouse events set the position, the state and the idle timer; Update
 * then places the light, steps the level by state, runs the idle countdown and turns the level
 * into the mask's alpha. Reset returns to a dark light in the middle of the picture.
 */
#include "game/interface/Flashlight.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/GameState.h"
#include "engine/core/SharedInfos.h"
#include "game/HiddenObjectsWorld.h"
#include "game/interface/ScreenQuads.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kLightFlags = 0x8010;       // screen vertices, 16-bit indices
constexpr uint32_t kLightRenderFlags = 0xC29;  // textured, blended
constexpr uint32_t kMaskFlags = 0x28010;       // screen vertices, 16-bit indices, colour factor
constexpr uint32_t kMaskRenderFlags = 0x20429; // blended, coloured by the object's colour
constexpr uint32_t kTextureFlags = 82;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The level rises from 0 to 1 in about 10 ticks and falls back in about 100.
constexpr float kLightUpPerTick = 0.1f;
constexpr float kDimPerTick = 0.01f;
} // namespace

RESULT CFlashlight::Load()
{
    SSharedInfos* si = m_pSharedInfos;
    C3DEngine* renderer = WorldRenderer(si);
    const SGameState* gs = si->m_pGameState;
    if (!renderer || !gs)
        return eFAILED;
    const float w = static_cast<float>(GameParamInt(si, u"FLASHLIGHT", u"FLASHLIGHT_SIZE_WIDTH", 128));
    const float h = static_cast<float>(GameParamInt(si, u"FLASHLIGHT", u"FLASHLIGHT_SIZE_HEIGHT", 128));
    // For a light of 128 x 128 the reach is 32, half the distance from its centre to its edge.
    m_fReach = std::max(w, h) / 4;
    // The timer runs from 1 to 0, with 30 ticks to the second: 3 seconds are 90 ticks, so each
    // tick takes off 1/90.
    m_fIdleRate = 1.0f / (GameParamFloat(si, u"FLASHLIGHT", u"FLASHLIGHT_SECONDS_SHOWED", 3.0f) * 30.0f);

    // Group 0: the dark around the light, out to 2.5 times the background's half size; group 1: the light.
    const float bw = gs->m_fBackgroundTextureWidth, bh = gs->m_fBackgroundTextureHeight;
    const float inner[4] = {-w / 2, -h / 2, w / 2, h / 2};
    // The ring moves with the light, so it must reach past the picture from any point on it. For a
    // picture 800 wide it extends 1000 to each side, still 200 beyond the far edge when the light
    // stands at x = 0.
    const float outer[4] = {-1.25f * bw, -1.25f * bh, 1.25f * bw, 1.25f * bh};
    m_pLight = CreateLockedObject(renderer, kLightFlags, kLightRenderFlags, 2, 14);
    if (!m_pLight)
        return eFAILED;
    SetRingStrip(m_pLight, 0, inner, outer, kOpaqueBlack);
    SetStripGroup(m_pLight, 0, 0, 10);
    SetQuadVertices(m_pLight, 10, -w / 2, -h / 2, w / 2, h / 2, kQuarterTurnUV, kWhite);
    SetStripGroup(m_pLight, 1, 10, 4);
    if (Failed(m_pLight->Unlock(1)) ||
        Failed(AutoLoad3DObjectOneTextureFromParam(WorldResourceKind(si), m_pLight, 1, 0, TEXTURE_SHARED, kTextureFlags,
                                                   u"FLASHLIGHT", u"FLASHLIGHT_TEXTURE_FILE_NAME", u"flashlight.png",
                                                   si->m_pGameParam, si)))
        return eFAILED;

    m_pMask = CreateLockedObject(renderer, kMaskFlags, kMaskRenderFlags, 1, 4);
    if (!m_pMask)
        return eFAILED;
    // A tenth larger than the light: at 128 wide it reaches 70.4 from the centre instead of 64,
    // lapping over the ring so that no bright rim shows when the light is dark.
    SetQuadVertices(m_pMask, 0, -0.55f * w, -0.55f * h, 0.55f * w, 0.55f * h, kUprightUV, kOpaqueBlack);
    SetStripGroup(m_pMask, 0, 0, 4);
    if (Failed(m_pMask->Unlock(1)))
        return eFAILED;
    m_pMask->SetColor(kOpaqueBlack);
    m_pMask->SetMatrixPointer(m_pLight->GetMatrix());
    m_vPosition[0] = bw / 2;
    m_vPosition[1] = bh / 2;
    m_vPosition[2] = 0.0f;
    return eOK;
}

RESULT CFlashlight::Unload()
{
    // The mask draws through the light's matrix, so it goes first.
    DeleteRendererObject(m_pMask);
    DeleteRendererObject(m_pLight);
    return eOK;
}

void CFlashlight::PlaceLight(const float* position)
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    // Callers check the light and the game state beforehand. The level view is set first, since
    // setting it after the position would overwrite it.
    m_pLight->UseOwnMatrix();
    m_pLight->SetMatrix(gs->m_matLevelView);
    m_pLight->SetPosition(position);
}

void CFlashlight::StepLevel(float delta)
{
    switch (m_dwState)
    {
    case FLASHLIGHT_LIGHTING_UP:
        // The level may overshoot for one frame, for example 0.95 + 0.1 = 1.05; the next call
        // finds the new state and sets it to exactly 1. The dark end works the same way with 0.
        m_fLevel += delta * kLightUpPerTick;
        if (m_fLevel > 1.0f)
            m_dwState = FLASHLIGHT_LIT;
        break;
    case FLASHLIGHT_LIT:
        m_fLevel = 1.0f;
        break;
    case FLASHLIGHT_GOING_DARK:
        m_fLevel -= delta * kDimPerTick;
        if (m_fLevel < 0.0f)
            m_dwState = FLASHLIGHT_DARK;
        break;
    default:
        m_fLevel = 0.0f;
        break;
    }
}

void CFlashlight::StepIdle(float delta)
{
    const SSharedInfos* si = m_pSharedInfos;
    const bool held = std::any_of(std::begin(si->m_MouseDown), std::end(si->m_MouseDown), [](uint8_t b) { return b; });
    // A held button freezes the countdown. Comparing with exactly 0 works because expiry and Reset
    // store 0 itself, meaning that no countdown is running.
    if (held || m_fIdleTimer == 0.0f)
        return;
    m_fIdleTimer -= delta * m_fIdleRate;
    if (m_fIdleTimer > 0.0f)
        return;
    m_fIdleTimer = 0.0f;
    // StepLevel has already run this frame and may have just reached the lit state above 1;
    // dimming has to start from 1. A light still brightening dims from the level it has.
    if (m_dwState == FLASHLIGHT_LIT)
        m_fLevel = 1.0f;
    if (m_dwState == FLASHLIGHT_LIGHTING_UP || m_dwState == FLASHLIGHT_LIT)
        m_dwState = FLASHLIGHT_GOING_DARK;
}

void CFlashlight::Update()
{
    if (!m_pLight || !m_pMask || !m_pSharedInfos->m_pGameState)
        return;
    const float delta = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    PlaceLight(m_vPosition);
    StepLevel(delta);
    StepIdle(delta);
    // The level above 1 while lighting up leaves the mask clear, not wrapped round to dark.
    m_pMask->SetMatrixPointer(m_pLight->GetMatrix());
    m_pMask->SetColor(AlphaByte(1.0f - m_fLevel) << 24);
}

void CFlashlight::Render()
{
    if (!m_pLight || !m_pMask)
        return;
    m_pLight->Render();
    m_pMask->Render();
}

void CFlashlight::RenderAt(const float* position)
{
    if (!m_pLight || !m_pMask || !position || !m_pSharedInfos->m_pGameState)
        return;
    // Draws the light fully lit at another place, with the mask clear, then restores the mask's
    // colour and the light's place. State, level and timer are not touched.
    const uint32_t mask = m_pMask->GetColor();
    PlaceLight(position);
    m_pMask->SetMatrixPointer(m_pLight->GetMatrix());
    m_pMask->SetColor(0);
    Render();
    m_pMask->SetColor(mask);
    PlaceLight(m_vPosition);
}

void CFlashlight::Reset()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    m_dwState = FLASHLIGHT_DARK;
    m_vPosition[0] = gs ? gs->m_fBackgroundTextureWidth / 2 : 0.0f;
    m_vPosition[1] = gs ? gs->m_fBackgroundTextureHeight / 2 : 0.0f;
    m_vPosition[2] = 0.0f;
    m_fLevel = 0.0f;
    m_fIdleTimer = 0.0f;
}

bool CFlashlight::InPlayArea(float x, float y) const
{
    const CHiddenObjectsWorld* world = GameWorld(m_pSharedInfos);
    CLevel* level = world ? world->CurrentLevel() : nullptr;
    const float left = world ? world->MenubarMargin(level) : 0.0f;
    const float bar = world ? world->ToolbarMargin(level) : 0.0f;
    // Only the left and bottom margins are tested. With a virtual height of 768 and a toolbar
    // margin of 100, y = 668 still counts and 669 does not.
    return x >= left && y <= m_pSharedInfos->m_wVirtualHeight - bar;
}

RESULT CFlashlight::OnMouseDown(float x, float y)
{
    // Every path of the three mouse handlers returns eFAILED, so the result does not tell whether
    // the light reacted.
    if (!InPlayArea(x, y))
        return eFAILED;
    m_fIdleTimer = 1.0f;
    const float dx = x - m_vPosition[0], dy = y - m_vPosition[1];
    switch (m_dwState)
    {
    case FLASHLIGHT_LIT:
        // With a reach of 32, a press 30 units away just moves the light, while one 30 across and
        // 20 down, about 36 away, lights it up anew from dark. OnMouseMove keeps the position
        // under a moving pointer, so this concerns presses that jump.
        if (std::sqrt(dx * dx + dy * dy) > m_fReach)
        {
            m_dwState = FLASHLIGHT_LIGHTING_UP;
            m_fLevel = 0.0f;
        }
        break;
    case FLASHLIGHT_GOING_DARK:
        // The level is kept, so a half-dimmed light brightens from where it is instead of flashing
        // dark.
        m_dwState = FLASHLIGHT_LIGHTING_UP;
        break;
    case FLASHLIGHT_DARK:
        m_dwState = FLASHLIGHT_LIGHTING_UP;
        m_fLevel = 0.0f;
        break;
    default:
        break;
    }
    m_vPosition[0] = x;
    m_vPosition[1] = y;
    m_vPosition[2] = 0.0f;
    return eFAILED;
}

RESULT CFlashlight::OnMouseMove(float x, float y)
{
    if (!InPlayArea(x, y))
        return eFAILED;
    // Moving restarts the countdown but not the light: a dark or dimming light needs a press to
    // come back.
    m_fIdleTimer = 1.0f;
    m_vPosition[0] = x;
    m_vPosition[1] = y;
    m_vPosition[2] = 0.0f;
    return eFAILED;
}

RESULT CFlashlight::OnMouseUp(float, float)
{
    // Releasing needs no work here: StepIdle sees that no button is held and resumes the
    // countdown.
    return eFAILED;
}
