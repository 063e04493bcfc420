// The level camera (fit, clamp, the rubber band at the edges, auto-centring, wheel, pinch and toggle zoom),
// the view matrices, and the pointer: presses, drags and releases go to the interface first and then to the
// level, where a release close to its press is a click and quick misses earn the penalty.
#include "game/HiddenObjectsWorld.h"

#include "engine/3d/3DCamera.h"
#include "engine/3d/3DEngine.h"
#include "engine/core/3DMath.h"
#include "game/Level.h"
#include "game/LevelHiddenObjects.h"
#include "game/Tooltip.h"
#include "game/interface/Background.h"
#include "game/interface/Hint.h"
#include "game/interface/InertiaPosition.h"
#include "game/interface/Menus.h"
#include "game/interface/Toolbar.h"
#include "game/interface/TouchScreen.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns a progress of 0 to 1 into a quarter wave: UpdateCamera uses it for the rubber band,
// StepAutoCentre for its easing.
constexpr float kHalfPi = 1.5707964f;
// Far beyond any level: the clamp turns it into an edge.
constexpr float kFarEdge = 65535.0f;
// A release closer than this to its press is a click; farther, a drag (exactly this far: neither).
constexpr float kClickDistance = 3.0f;
// Zoom added per unit of finger spread: fingers that move 100 units farther apart add 0.5.
constexpr float kPinchToWheel = 0.005f;

// a / b, or 0 when b gives no ratio.
float Ratio(float a, float b)
{
    return b > 0.0f ? a / b : 0.0f;
}

bool IsCredits(int32_t state)
{
    return state == GAME_STATE_CREDITS || state == GAME_STATE_LEGALS;
}
} // namespace

// ---- Margins and zoom limits ----

float CHiddenObjectsWorld::MenubarMargin(CLevel* level) const
{
    // A null level hides nothing, so the toolbar's own width applies. Without a toolbar there is
    // no margin.
    if ((level && level->IsHudHidden()) || !m_pToolbar)
        return 0.0f;
    return m_pToolbar->m_fMenubarWidth;
}

float CHiddenObjectsWorld::ToolbarMargin(CLevel* level) const
{
    if ((level && level->IsToolbarHidden()) || !m_pToolbar)
        return 0.0f;
    return m_pToolbar->BarHeight();
}

// Takes the larger of the two axis ratios, so the picture covers the free area on both axes and
// overflows on one. With 1000 x 600 free and a 2000 x 1000 level the ratios are 0.5 and 0.6. At
// 0.6 the level is 1200 x 600, which leaves 200 to pan sideways.
float CHiddenObjectsWorld::FitZoom(float width, float height, uint8_t ignoreToolbar, uint8_t ignoreMenubar) const
{
    // A picture without a size cannot be fitted (and must not be divided by).
    if (!(width > 0.0f) || !(height > 0.0f))
        return 0.0f;
    return std::max(FitZoomX(width, ignoreMenubar), FitZoomY(height, ignoreToolbar));
}

float CHiddenObjectsWorld::FitZoomX(float width, uint8_t ignoreMenubar) const
{
    // The menubar takes its room from the width only and the toolbar from the height only, so each
    // axis has its own ignore flag.
    const float side = ignoreMenubar || !m_pToolbar ? 0.0f : m_pToolbar->m_fMenubarWidth;
    return Ratio(static_cast<float>(m_pSharedInfos->m_wVirtualWidth) - side, width);
}

float CHiddenObjectsWorld::FitZoomY(float height, uint8_t ignoreToolbar) const
{
    const float bar = ignoreToolbar || !m_pToolbar ? 0.0f : m_pToolbar->BarHeight();
    return Ratio(static_cast<float>(m_pSharedInfos->m_wVirtualHeight) - bar, height);
}

float CHiddenObjectsWorld::LevelFitZoom(CLevel* level) const
{
    // The flags follow the same hidden tests as MenubarMargin and ToolbarMargin. They must stay in
    // step: UpdateCamera takes the zoom from here and the edges from the margins, and a mismatch
    // would leave a gap or cover part of the level at fit zoom.
    return FitZoom(level->m_fWidth, level->m_fHeight, level->IsToolbarHidden() ? 1 : 0, level->IsHudHidden() ? 1 : 0);
}

float CHiddenObjectsWorld::ZoomLimit(CLevel* level) const
{
    // A ratio of 0 means the level sets no limit of its own, and the game-wide one applies.
    const float ratio = level ? level->GetZoomRatio() : 0.0f;
    return ratio != 0.0f ? ratio : GameState()->m_fMaxZoomRatio;
}

float CHiddenObjectsWorld::BackgroundScale() const
{
    const SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = GameState();
    // A background size of 0 gives no ratio; without either the scale stays 1.
    const float scale = std::max(Ratio(si->m_wVirtualWidth, gs->m_fBackgroundTextureWidth),
                                 Ratio(si->m_wVirtualHeight, gs->m_fBackgroundTextureHeight));
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

bool CHiddenObjectsWorld::IsViewFixed() const
{
    // Asked by OnMouseWheel before it accepts a step. In zoom modes 1 and 2 UpdateCamera sets the
    // zoom itself, so a wheel step would have no effect there.
    CLevel* level = CurrentLevel();
    return !level || level->GetZoomMode() != 0 || ZoomLimit(level) == 1.0f;
}

// ---- The camera ----

RESULT CHiddenObjectsWorld::UpdateCamera(float* position, float* zoom, float wheel, uint32_t toggle, float* zoomHold,
                                         uint8_t pointerHeld)
{
    // Works only on the position and zoom it is handed, which lets StepCamera run it on the live
    // camera and StartAutoCentre on a target. The position is the screen point where the level's
    // origin lands, so a level point p shows at position + p * zoom. The order is edge limits, new
    // zoom, rubber band, clamp.
    SSharedInfos* si = m_pSharedInfos;
    CLevel* level = CurrentLevel();
    if (!level)
        return eFAILED;
    const float fit = LevelFitZoom(level);
    // Written as a negated comparison so that a NaN fails too.
    if (!(fit > 0.0f) || !std::isfinite(fit))
        return eFAILED; // a level without a size: the camera stays where it is
    const float maxZoom = ZoomLimit(level);
    const float width = si->m_wVirtualWidth, height = si->m_wVirtualHeight;
    const float side = MenubarMargin(level), bar = ToolbarMargin(level);
    const float levelWidth = level->m_fWidth, levelHeight = level->m_fHeight;

    // -1 is the mark that ResetLevelCamera and StartAutoCentre's callers leave for "use the fit
    // zoom". It has to be replaced before the limits below are worked out from it.
    if (*zoom == -1.0f)
        *zoom = fit;
    // The limits come from the zoom before this frame's change.
    float minX = width - levelWidth * *zoom, maxX = side;
    // At the lower limit the level's far edge touches the end of the free area, at the upper one
    // its origin does. With a height of 768, a bar of 100 and a level 1000 high at zoom 1, minY is
    // -332 and maxY is 0.
    float minY = height - bar - levelHeight * *zoom, maxY = 0.0f;

    // While an auto-centre runs, a quiz level is neither forced to the fit zoom nor pinned to an
    // edge, since that would undo the movement on each step.
    const bool quiz = level->IsQuizMode() && !m_bAutoCentre;
    const uint32_t zoomMode = level->GetZoomMode();
    if (zoomMode == 2)
        *zoom = maxZoom;
    else if (zoomMode == 1 || quiz)
        *zoom = fit;
    else
    {
        const float old = *zoom;
        // A toggle wins over a wheel step of the same frame. The exact comparison works because
        // the clamp below stores maxZoom itself, so a zoom at the limit is equal to it.
        if (toggle)
            *zoom = *zoom == maxZoom ? fit : maxZoom;
        else
            *zoom += wheel;
        if (*zoom < fit)
            *zoom = fit;
        // Tested after the lower limit, so when the fit zoom is above the maximum the maximum
        // wins.
        if (*zoom > maxZoom)
            *zoom = maxZoom;
        // Skipped when the zoom did not change, and when the old zoom is 0, by which the ratio
        // could not be formed.
        if (*zoom != old && old != 0.0f)
        {
            // The point under the anchor stays under it.
            const float anchor[3] = {toggle ? width * 0.5f : si->m_fMouseX, toggle ? height * 0.5f : si->m_fMouseY,
                                     0.0f};
            // With the anchor at 400, the position at 100 and the zoom going from 1 to 1.5, the
            // new position is 400 - 300 * 1.5 = -50. Level point 300 was under the anchor before,
            // and (400 + 50) / 1.5 is 300 again.
            const float k = *zoom / old;
            for (int i = 0; i < 3; ++i)
                position[i] = anchor[i] - (anchor[i] - position[i]) * k;
        }
    }

    // The hold stays at full strength while the pointer is down and then loses 0.1 per unit of
    // frame delta, so it is gone after 10 units. The target run of StartAutoCentre passes no hold
    // and so gets no band.
    if (zoomHold && !pointerHeld && *zoomHold > 0.0f)
        *zoomHold = std::max(0.0f, *zoomHold - static_cast<float>(si->m_dFrameDelta) * 0.1f);

    // The rubber band: while held the level can be pulled a quarter of the free screen beyond its edges;
    // after the release the limits shrink back with the zoom-hold timer.
    if (!level->IsDragInverted() && zoomHold && *zoomHold > 0.0f && *zoom > fit)
    {
        // A hold of 1 gives the whole pull, 0.5 about 0.29 and 0 none, so the level springs back
        // fast at first and settles gently. For a free width of 1024 at zoom 1, the full pull is
        // 256 on either side.
        const float k = 1.0f - std::cos(*zoomHold * kHalfPi);
        const float ax = (width - side) * 0.25f * k * *zoom;
        const float by = (height - bar) * 0.25f * k * *zoom;
        maxX = side + ax;
        minX -= ax;
        maxY = by;
        minY -= by;
    }

    if (level->HandlesDrag() || quiz)
    {
        // These views do not follow the camera drag: whatever OnMouseMove added to the position is
        // replaced by an edge, the far one where the level pins that axis and the near one
        // otherwise.
        position[0] = level->PinsViewX() ? minX : maxX;
        position[1] = level->PinsViewY() ? minY : maxY;
    }
    else
    {
        // A level narrower than the screen has its lower limit above its upper one and stays between them.
        position[0] = std::clamp(position[0], std::min(minX, maxX), std::max(minX, maxX));
        // std::clamp requires its lower bound not to exceed its upper one, which is why the limits
        // are sorted first.
        position[1] = std::clamp(position[1], std::min(minY, maxY), std::max(minY, maxY));
    }
    return eOK;
}

void CHiddenObjectsWorld::StepCamera()
{
    if (m_pInertia)
    {
        // Only a glide along both axes moves the view.
        const D3DVECTOR step = m_pInertia->GetStep();
        // The glide is added without any limit. In play UpdateCamera below pulls the result back
        // inside the edges.
        if (step.x != 0.0f && step.y != 0.0f)
        {
            CLevel* level = CurrentLevel();
            const float sign = level && level->IsDragInverted() ? -1.0f : 1.0f;
            m_vCamera[0] += sign * step.x;
            m_vCamera[1] += sign * step.y;
        }
    }
    if (m_nGameState != GAME_STATE_PLAYING)
        return;
    // Has to run before UpdateCamera, so that the eased position and zoom are limited in the same
    // step.
    StepAutoCentre();
    UpdateCamera(m_vCamera, &m_fZoom, m_fWheelZoom, m_dwZoomToggle, &m_fZoomHold, m_bPointerHeld);
    // Both requests are used up here, otherwise one wheel step would zoom again on each frame.
    // Outside play the function returns earlier, so a request waits until play goes on or
    // RestartLevelCamera consumes it.
    m_fWheelZoom = 0.0f;
    m_dwZoomToggle = 0;
}

void CHiddenObjectsWorld::StepAutoCentre()
{
    // While something is busy or the fade still runs, the movement only waits: its progress is
    // kept and goes on from there.
    if (!m_bAutoCentre || m_nLevelBusy || m_nCloseUpBusy || !FadeDone())
        return;
    m_fAutoCentreProgress += static_cast<float>(m_pSharedInfos->m_dFrameDelta) * m_fAutoCentreSpeed;
    if (m_fAutoCentreProgress >= 1.0f)
    {
        // Capping at 1 makes the factor below sin(pi/2) = 1, so this last step lands on the
        // target. The flag is already cleared, but the move still happens in this call.
        m_fAutoCentreProgress = 1.0f;
        m_bAutoCentre = 0;
    }
    // The factor applies to the distance still left, not to the whole way. At a progress of 0.5 a
    // step closes about 71 percent of the remaining gap, so the view arrives sooner than a plain
    // sine would bring it.
    const float e = std::sin(m_fAutoCentreProgress * kHalfPi);
    for (int i = 0; i < 3; ++i)
        m_vCamera[i] += e * (m_vAutoCentreTarget[i] - m_vCamera[i]);
    m_fZoom += e * (m_fAutoCentreZoom - m_fZoom);
}

void CHiddenObjectsWorld::StartAutoCentre(float x, float y, float z, float zoom)
{
    m_fAutoCentreZoom = zoom;
    m_vAutoCentreTarget[0] = x;
    // Callers count y downwards in the level while the camera position moves the opposite way,
    // hence the sign.
    m_vAutoCentreTarget[1] = -y;
    m_vAutoCentreTarget[2] = z;
    // Limits the target just as the live camera would be limited, with no wheel, toggle or rubber
    // band. This also turns far-edge values and a zoom of -1 into real ones. Without a usable
    // level nothing starts.
    if (Failed(UpdateCamera(m_vAutoCentreTarget, &m_fAutoCentreZoom, 0.0f, 0, nullptr, 0)))
        return;
    // The level is not null here, since UpdateCamera fails without one. In a fixed zoom mode no
    // movement is started.
    if (CurrentLevel()->GetZoomMode() != 0)
        return;
    // A target equal to the present view starts no movement.
    if (m_vAutoCentreTarget[0] != m_vCamera[0] || m_vAutoCentreTarget[1] != m_vCamera[1] ||
        m_vAutoCentreTarget[2] != m_vCamera[2] || m_fAutoCentreZoom != m_fZoom)
    {
        m_bAutoCentre = 1;
        m_fAutoCentreProgress = 0.0f;
    }
}

void CHiddenObjectsWorld::AutoCentreTopLeft()
{
    // The x of 65535 is clamped to the left margin. The y of -65535 changes sign in
    // StartAutoCentre and is clamped to the upper limit, which is the top edge.
    StartAutoCentre(kFarEdge, -kFarEdge, 0.0f, -1.0f);
}

void CHiddenObjectsWorld::AutoCentreBottomLeft()
{
    StartAutoCentre(kFarEdge, kFarEdge, 0.0f, -1.0f);
}

void CHiddenObjectsWorld::StopAutoCentre()
{
    m_bAutoCentre = 0;
}

void CHiddenObjectsWorld::ResetLevelCamera()
{
    // Stores only marks, not usable coordinates: the next UpdateCamera turns them into an edge and
    // the fit zoom. It must run before anything draws or measures with the camera.
    CLevel* level = CurrentLevel();
    m_vCamera[0] = kFarEdge;
    // No sign change happens here, unlike in StartAutoCentre: -65535 ends at the bottom edge, and
    // the flipped start at the top.
    m_vCamera[1] = level && level->IsStartEdgeFlipped() ? kFarEdge : -kFarEdge;
    m_vCamera[2] = 0.0f;
    m_fZoom = -1.0f;
    m_fWheelZoom = 0.0f;
}

void CHiddenObjectsWorld::RestartLevelCamera()
{
    // A running auto-centre keeps the view it has reached, since a reset would make it jump.
    if (!m_bAutoCentre)
        ResetLevelCamera();
    UpdateCamera(m_vCamera, &m_fZoom, m_fWheelZoom, m_dwZoomToggle, &m_fZoomHold, m_bPointerHeld);
    m_fWheelZoom = 0.0f;
    m_dwZoomToggle = 0;
    // Rebuilt at once, so the matrices match the camera without waiting for the next step.
    UpdateViewMatrices();
}

void CHiddenObjectsWorld::ToggleZoom()
{
    // Only notes the wish. UpdateCamera carries it out, zooming around the middle of the screen
    // rather than the pointer.
    if (m_nGameState > GAME_STATE_MAIN_MENU && m_nGameState != GAME_STATE_PENALTY &&
        m_nPendingGameState == GAME_STATE_NONE)
        m_dwZoomToggle = 1;
}

void CHiddenObjectsWorld::UpdateViewMatrices()
{
    SSharedInfos* si = m_pSharedInfos;
    SGameState* gs = GameState();
    C3DMath* math = m_p3DMath;
    if (!math || !gs)
        return;
    if (m_nGameState <= GAME_STATE_LEVEL_ENTRY_DIRECT)
    {
        // The menus: the background picture's fixed scale.
        const float scale = BackgroundScale();
        for (float* view : {gs->m_matLevelView, gs->m_matTimerView, gs->m_matOverlayView})
        {
            math->MatrixIdentity(view);
            math->MatrixScaleUniform(view, scale);
        }
        return;
    }
    // A null level gives a fit of 0 and leaves just below, so the level can be used without a test
    // from there on.
    CLevel* level = CurrentLevel();
    const float fit = level ? LevelFitZoom(level) : 0.0f;
    if (!(fit > 0.0f) || !std::isfinite(fit))
        return; // nothing to fit: the views stay as they are
    const float side = MenubarMargin(level);

    math->MatrixIdentity(gs->m_matLevelView);
    // The camera position is in screen units and must not be scaled by the zoom, because
    // UpdateCamera's limits are computed that way.
    math->MatrixTranslate(gs->m_matLevelView, m_vCamera[0], m_vCamera[1], 0.0f);
    math->MatrixScaleUniform(gs->m_matLevelView, m_fZoom);

    math->MatrixIdentity(gs->m_matTimerView);
    // The shift is left out only when the toolbar is hidden and the background texture matches the
    // screen in width or height. This view and the next use the fit zoom, so they do not follow
    // panning or zooming.
    if (!level->IsToolbarHidden() || (Ratio(si->m_wVirtualWidth, gs->m_fBackgroundTextureWidth) != 1.0f &&
                                      Ratio(si->m_wVirtualHeight, gs->m_fBackgroundTextureHeight) != 1.0f))
        math->MatrixTranslate(gs->m_matTimerView, side, 0.0f, 0.0f);
    math->MatrixScaleUniform(gs->m_matTimerView, fit);

    math->MatrixIdentity(gs->m_matOverlayView);
    math->MatrixTranslate(gs->m_matOverlayView, side, 0.0f, 0.0f);
    math->MatrixScaleUniform(gs->m_matOverlayView, fit);
}

// ---- Orientation and tilt ----

void CHiddenObjectsWorld::SetOrientation(uint32_t orientation)
{
    // Other orientations than these two are ignored, and so is the one already set.
    C3DCamera* camera = m_p3DEngine ? m_p3DEngine->GetCamera() : nullptr;
    if (!camera || (orientation != ORIENTATION_NORMAL && orientation != ORIENTATION_UPSIDE_DOWN) ||
        orientation == camera->GetOrientation())
        return;
    camera->SetRotation(orientation);
    // The next tilt reading becomes the new neutral position, since the old one was measured in
    // the other orientation.
    m_bTiltReference = 0;
}

// No device on this platform calls it; the depth axis plays no part.
void CHiddenObjectsWorld::OnTilt(float x, float y, float)
{
    if (!m_bTiltReference)
    {
        m_bTiltReference = 1;
        m_fTiltReferenceX = m_fTiltX = x;
        m_fTiltReferenceY = m_fTiltY = y;
        return;
    }
    // An x 0.1 above the reference gives c = 0.1 * 5 + 0.1 = 0.6. At the ends of its range c is
    // -0.9 or 1.1, and SetParallax cuts the latter to 1. The y range of half a unit doubles to
    // exactly -1 to 1.
    m_fTiltX = std::clamp(x, m_fTiltReferenceX - 0.2f, m_fTiltReferenceX + 0.2f);
    m_fTiltY = std::clamp(y, -0.5f, 0.5f);
    const float c = (m_fTiltX - m_fTiltReferenceX) * 5.0f + 0.1f;
    const C3DCamera* camera = m_p3DEngine ? m_p3DEngine->GetCamera() : nullptr;
    if (camera && camera->GetOrientation() == ORIENTATION_QUARTER_CCW)
        SetParallax(2.0f * m_fTiltY, c);
    else
        SetParallax(-2.0f * m_fTiltY, -c);
}

void CHiddenObjectsWorld::SetParallax(float x, float y)
{
    // OnMouseMove adds to the stored values on each drag, so without the clamp they would run
    // away.
    float* parallax = GameState()->m_vMenuParallax;
    parallax[0] = std::clamp(x, -1.0f, 1.0f);
    parallax[1] = std::clamp(y, -1.0f, 1.0f);
    parallax[2] = 0.0f;
}

// ---- The pointer ----

RESULT CHiddenObjectsWorld::OnMouseDown(float x, float y, uint32_t id)
{
    // Two positions start out equal: m_vPress stays for the click test at the release, while
    // m_vLastDrag follows each move to give the step between events.
    m_vLastDrag[0] = m_vPress[0] = x;
    m_vLastDrag[1] = m_vPress[1] = y;
    m_vLastDrag[2] = m_vPress[2] = 0.0f;
    m_bPointerHeld = 1;
    // Opens the rubber band fully. UpdateCamera lets it shrink only after OnMouseReset has cleared
    // m_bPointerHeld.
    m_fZoomHold = 1.0f;
    const int32_t state = m_nGameState;
    if (state == GAME_STATE_PLAYING)
        StopAutoCentre();
    if (m_nPendingGameState == GAME_STATE_NONE && state >= GAME_STATE_LOGO_1 && state <= GAME_STATE_LOGO_4 &&
        m_pBackground)
        m_pBackground->SkipLogo();
    if (IsCredits(state) && m_pCreditsInertia)
        m_pCreditsInertia->BeginDrag(x, y);
    if (state != GAME_STATE_PLAYING)
        return eOK;
    CLevel* level = CurrentLevel();
    // A press the toolbar accepts goes no further, so it starts neither a touch effect nor a drag
    // of the level.
    if (!(level && level->IsToolbarHidden()) && m_pToolbar && Succeeded(m_pToolbar->OnMouseDown(x, y)))
        return eOK;
    if (m_pTouchScreen)
        m_pTouchScreen->Touch(x, y, id);
    // A level that handles drags itself gets the press in place of the inertia. OnMouseMove and
    // OnMouseUp choose by the same test, so that one drag stays with one receiver.
    if (level && level->HandlesDrag())
        level->OnMouseDown(x, y);
    else if (m_pInertia)
        m_pInertia->BeginDrag(x, y);
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseMove(float x, float y, uint32_t id)
{
    SSharedInfos* si = m_pSharedInfos;
    // Movement without the first button held is ignored.
    if (!si->m_MouseDown[0])
        return eOK;
    const float delta[3] = {x - m_vLastDrag[0], y - m_vLastDrag[1], 0.0f};
    m_vLastDrag[0] = x;
    m_vLastDrag[1] = y;
    m_vLastDrag[2] = 0.0f;
    const int32_t state = m_nGameState;
    CLevel* level = CurrentLevel();
    if (state == GAME_STATE_PLAYING && m_nPendingGameState == GAME_STATE_NONE &&
        !(m_pToolbar && m_pToolbar->m_bDragging))
    {
        const float* parallax = GameState()->m_vMenuParallax;
        // Dragging across a fifth of the screen moves the parallax by 1, half of its whole range.
        SetParallax(parallax[0] + Ratio(delta[0], si->m_wVirtualWidth) * 5.0f,
                    parallax[1] + Ratio(delta[1], si->m_wVirtualHeight) * 5.0f);
        const float sign = level && level->IsDragInverted() ? -1.0f : 1.0f;
        // May go beyond the edges. The next UpdateCamera applies the limits and the rubber band.
        m_vCamera[0] += sign * delta[0];
        m_vCamera[1] += sign * delta[1];
    }
    if (IsCredits(state))
    {
        m_fCreditsScroll += delta[1];
        if (m_pCreditsInertia)
            m_pCreditsInertia->Drag(x, y);
        return eOK;
    }
    if (state != GAME_STATE_PLAYING)
        return eOK;
    if (m_pToolbar && Succeeded(m_pToolbar->OnMouseMove(x, y, delta)))
        return eOK;
    if (m_pTouchScreen)
        m_pTouchScreen->Touch(x, y, id);
    if (level && level->HandlesDrag())
        level->OnMouseMove(x, y, id);
    else if (m_pInertia)
        m_pInertia->Drag(x, y);
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseReset()
{
    // A pinch distance of 0 makes the next OnPinch only record its distance instead of zooming.
    // The zoom hold is left alone, because it must fade out after the release.
    m_vLastDrag[0] = m_vLastDrag[1] = m_vLastDrag[2] = 0.0f;
    m_fPinchDistance = 0.0f;
    m_bPointerHeld = 0;
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseUp(float x, float y, uint32_t)
{
    // Measured straight from the press, so a long drag that returns to its start still counts as a
    // click.
    const float distance = std::hypot(x - m_vPress[0], y - m_vPress[1]);
    OnMouseReset();
    const int32_t state = m_nGameState;
    CLevel* level = CurrentLevel();
    // Where the level cannot pan, a drag has no meaning, and a release at any distance is a click.
    const bool click = distance < kClickDistance || (level && !level->CanPan());
    bool taken = false;
    if (state == GAME_STATE_PLAYING && m_nPendingGameState == GAME_STATE_NONE)
    {
        // The toolbar's own drag ends on its strip; what it does not take goes on to the takers.
        const bool toolbarTakes =
            !(level && level->IsToolbarHidden()) && m_pToolbar && Succeeded(m_pToolbar->OnMouseUp(x, y));
        taken = toolbarTakes || OfferRelease(level, x, y, click);
    }
    if (taken)
        return eOK;
    // In play only a real drag reaches the level or the inertia below. In the credits a release
    // ends the drag whatever its distance.
    if (state != GAME_STATE_PLAYING || !(distance > kClickDistance))
    {
        if (IsCredits(state) && m_pCreditsInertia)
            m_pCreditsInertia->EndDrag(x, y);
    }
    else if (level && level->HandlesDrag())
        level->OnMouseUp(x, y);
    else if (m_pInertia)
        m_pInertia->EndDrag(x, y);
    return eOK;
}

bool CHiddenObjectsWorld::OfferRelease(CLevel* level, float x, float y, bool click)
{
    const bool hudHidden = level && level->IsHudHidden();
    // The hint has no hold state to end: its taker never takes a release.
    if (!hudHidden && m_pToolbar && Succeeded(m_pToolbar->OnClick()))
    {
        if (m_pMenus)
            m_pMenus->PlayClickSound();
        return true;
    }
    if (!(level && level->IsHintDisabled()) && m_pHint && Succeeded(m_pHint->OnClick()))
    {
        if (level)
            level->OnHintUsed();
        return true;
    }
    if (!hudHidden && Succeeded(ClickCloseUps(x, y)))
        return true;
    // A release over the toolbar is swallowed here, so it does not click the level underneath.
    if (!(level && level->IsToolbarHidden()) && m_pToolbar && Succeeded(m_pToolbar->HitTest(x, y)))
        return true;
    // The takers above are offered the end of a drag too. Only the level insists on a click.
    if (!level || !click)
        return false;
    if (level->m_dwKind == SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
        return ClickWithMisclicks(level, x, y);
    return Succeeded(level->OnClick(x, y));
}

RESULT CHiddenObjectsWorld::ClickCloseUps(float x, float y)
{
    // The first pass offers the click to each close-up's OnClickClosed before any OnClick is
    // tried, so its takers win regardless of their place in the array. A result of 0 or more means
    // taken.
    for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
        if (m_ppCloseUps[i])
            if (const RESULT taken = m_ppCloseUps[i]->OnClickClosed(x, y); taken >= 0)
                return taken;
    for (uint32_t i = 0; m_ppCloseUps && i < m_dwCloseUpCount; ++i)
        if (m_ppCloseUps[i])
            if (const RESULT taken = m_ppCloseUps[i]->OnClick(x, y); taken >= 0)
                return taken;
    return eFAILED;
}

bool CHiddenObjectsWorld::ClickWithMisclicks(CLevel* level, float x, float y)
{
    SGameState* gs = GameState();
    // The window is in thirtieths of a second, the unit m_fTimeSinceMiss is compared in: 2 seconds
    // give 60.
    const float window = gs->m_fMissWindowSeconds * 30.0f;
    // While the close-up the selected object belongs to is open or opening the level is not asked: a miss.
    const auto* objects = dynamic_cast<CLevelHiddenObjects*>(level);
    const CTooltip* linked = objects ? objects->m_pFlightCloseUp : nullptr;
    const bool asked = !linked || linked->m_dwState == CLOSE_UP_CLOSED || linked->m_dwState == CLOSE_UP_CLOSING;
    const bool hit = asked && Succeeded(level->OnClick(x, y));
    if (hit || level->IsQuizMode() || level->IsMisclickFree())
    {
        // With the timer already at the end of the window, the next miss counts as a slow one and
        // starts a new series.
        m_nMisclickCount = 1;
        m_fTimeSinceMiss = window;
    }
    else if (level->m_dwMode == kLevelModeDoors)
    {
        // In this mode each miss starts a series of one, so misses here do not add up to a
        // penalty.
        m_nMisclickCount = 1;
        m_fTimeSinceMiss = 0.0f;
    }
    else if (m_fTimeSinceMiss < window)
    {
        // A quick miss: the series goes on and its timer keeps running from the series' first miss.
        if (m_nMisclickCount < 255)
            ++m_nMisclickCount;
        // With a limit of 3, the first miss sets the count to 1, a quick second makes 2 and a
        // quick third makes 3 and brings the penalty. A slow miss is not tested.
        if (m_nMisclickCount >= gs->m_nMisclicksBeforePenalty)
        {
            m_fPenaltyCountdown = gs->m_fPenaltySeconds * 30.0f;
            SetGameState(GAME_STATE_PENALTY, 1);
        }
    }
    else
    {
        m_nMisclickCount = 1;
        m_fTimeSinceMiss = 0.0f;
    }
    return hit;
}

RESULT CHiddenObjectsWorld::OnPinch(float x1, float y1, float x2, float y2)
{
    SSharedInfos* si = m_pSharedInfos;
    // The point between the fingers becomes the mouse position, which UpdateCamera uses as the
    // zoom anchor.
    si->m_fMouseX = (x1 + x2) * 0.5f;
    si->m_fMouseY = (y1 + y2) * 0.5f;
    const float distance = std::hypot(x2 - x1, y2 - y1);
    // The first call of a pinch has nothing to compare with. After that, a spread going from 200
    // to 260 gives a wheel step of 0.3.
    if (m_fPinchDistance != 0.0f)
        OnMouseWheel((distance - m_fPinchDistance) * kPinchToWheel);
    m_fPinchDistance = distance;
    if (m_pTouchScreen)
    {
        m_pTouchScreen->Touch(x1, y1, 0);
        m_pTouchScreen->Touch(x2, y2, 1);
    }
    return eOK;
}

RESULT CHiddenObjectsWorld::OnMouseWheel(float step)
{
    if (m_nGameState == GAME_STATE_PLAYING)
        StopAutoCentre();
    if (IsViewFixed())
        return eOK;
    // The step replaces one still waiting rather than adding to it, and StepCamera applies it.
    if (m_nGameState > GAME_STATE_MAIN_MENU && m_nGameState != GAME_STATE_PENALTY &&
        m_nPendingGameState == GAME_STATE_NONE)
        m_fWheelZoom = step;
    return eOK;
}
