/*
 * Runs the hint button's charge, its hint count and the sparkle that marks a target. Load must
 * come first: it reads the charge length and makes the three drawn objects that Unload hands back
 * to the renderer. UpdateTimer adds frame time to the charge and derives the picture from it, and
 * OnClick goes by that picture, not by the charge, when it spends a hint. ShowAt then starts a
 * fade in, hold and fade out cycle that UpdateSparkle steps and RenderSparkle draws. The count's
 * text is separate state, so code that changes m_wCount has to call BuildCounterText afterwards.
 */
#include "game/interface/Hint.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/3d/CallbackContainer.h"
#include "engine/core/GameState.h"
#include "engine/core/Param.h"
#include "engine/core/Stream.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "game/HiddenObjectsWorld.h"
#include "game/Level.h"
#include "game/interface/ClickRule.h"
#include "game/interface/QuadMesh.h"
#include "game/interface/Stars.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kTimerFlags = 0x8010; // screen vertices with one coordinate set, 16-bit indices
constexpr uint32_t kTimerRender = 0xC29; // texture stage 0
constexpr uint32_t kSparkleFlags = 0x28010;
constexpr uint32_t kSparkleRender = 0x20C29; // alpha blending, texture stage 0, colour factor
constexpr uint32_t kTimerTextureFlags = 82;
constexpr uint32_t kSparkleTextureFlags = 210;
constexpr uint16_t kCounterTextFlags = 259;
constexpr uint32_t kTimerPictures = 16;
constexpr float kTwoPi = 6.2831855f;

float ReadFloat(const CParam* param, const char16_t* key, float fallback)
{
    return param ? param->GetFloat(u"HINT", key, fallback) : fallback;
}

int32_t ReadInt(const CParam* param, const char16_t* key, int32_t fallback)
{
    return param ? param->GetInt(u"HINT", key, fallback) : fallback;
}

// An alpha of 0 to 1 as the byte the renderer takes.
uint32_t AlphaByte(float progress)
{
    return FloatToIntClamp<uint8_t>(progress * 255.0f);
}
} // namespace

CHint::CHint(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
{
    BuildCounterText();
}

CHint::~CHint() = default;

// ---- Load and shutdown ----

RESULT CHint::Load()
{
    auto* world = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!world || !renderer)
        return eFAILED;
    const CParam* external = world->m_pExternalParam;
    const CParam* game = m_pSharedInfos->m_pGameParam;
    // Keys that set the rules of play come from the world's external parameters; sizes, places,
    // textures and speeds come from the game's own. A missing file or key gives the fallback.
    m_wMaxCount = static_cast<uint16_t>(ReadInt(external, u"HINT_MAX_COUNT", 9));
    // The threshold ends between 0 and one below the maximum: with a maximum of 9, a value of 12
    // becomes 8. The lower bound is applied last, so a maximum of 0 gives 0 and not -1, which
    // would turn into 65535 in 16 bits.
    const int32_t threshold = ReadInt(external, u"HINT_MIN_STAR", int32_t(m_wMaxCount) - 1);
    m_wStarThreshold = static_cast<uint16_t>(std::max(0, std::min(threshold, int32_t(m_wMaxCount) - 1)));
    m_wStartCount = static_cast<uint16_t>(ReadInt(external, u"HINT_START_COUNT", 9));
    // A charge of no time (or of a value that is not a number) is charged at once.
    const float duration = ReadFloat(external, u"TIMER_CHARGE_SECONDS", 10.0f) * 30.0f;
    // The charge is kept in ticks, 30 to the second, so the default 10 seconds make 300.
    m_fChargeDuration = duration > 0.0f ? duration : 0.0f;

    m_fTimerHalfWidth = ReadFloat(game, u"TIMER_WIDTH", 32.0f) / 2.0f;
    m_vTimerPosition[0] = ReadFloat(game, u"TIMER_POS_X", 0.0f);
    m_vTimerPosition[1] = ReadFloat(game, u"TIMER_POS_Y", 0.0f);
    m_vTimerPosition[2] = 0.0f;
    // Picture k is the cell in column k % 4 and row k / 4: picture 6 is column 2, row 1. Each
    // becomes its own group, so a picture number can be passed straight to RenderGroup.
    SQuad cells[kTimerPictures];
    for (uint32_t k = 0; k < kTimerPictures; ++k)
        cells[k] = SheetCell(m_fTimerHalfWidth, k % 4, k / 4, 4);
    m_pTimerObject = CreateQuadMesh(renderer, kTimerFlags, kTimerRender, cells, kTimerPictures);
    // A failure from here on leaves what was already made in its field, where Unload finds it.
    if (!m_pTimerObject || Failed(AutoLoad3DObjectTextureFromParam(
                               world->ResourceKind(), m_pTimerObject, TEXTURE_SHARED, kTimerTextureFlags, 0, u"HINT",
                               u"TIMER_TEXTURE_FILE_NAME", u"timer.png", game, m_pSharedInfos)))
        return eFAILED;

    const float h = ReadFloat(game, u"HINT_WIDTH", 256.0f) / 2.0f;
    const SQuad sparkle{-h, -h, h, h, 0.0f, 0.0f, 1.0f, 1.0f};
    m_pSparkle = CreateQuadMesh(renderer, kSparkleFlags, kSparkleRender, &sparkle, 1);
    if (!m_pSparkle || Failed(AutoLoad3DObjectTextureFromParam(
                           world->ResourceKind(), m_pSparkle, TEXTURE_SHARED, kSparkleTextureFlags, 0, u"HINT",
                           u"HINT_TEXTURE_FILE_NAME", u"hint.png", game, m_pSharedInfos)))
        return eFAILED;
    // Speeds are progress per tick: 0.1 fades in about 10 ticks, and 0.01 holds the sparkle for
    // about 100.
    m_fFadeInSpeed = ReadFloat(game, u"HINT_FADE_IN_SPEED", 0.1f);
    m_fRenderingSpeed = ReadFloat(game, u"HINT_RENDERING_SPEED", 0.01f);
    m_fFadeOutSpeed = ReadFloat(game, u"HINT_FADE_OUT_SPEED", 0.1f);

    m_pCounter = renderer->CreateCallbackContainer(0, 0);
    if (!m_pCounter)
        return eFAILED;
    m_pCounter->SetCallback(&CHiddenObjectsWorld::DrawParticleText);
    m_pCounter->SetUserData(reinterpret_cast<uintptr_t>(GameWorld(m_pSharedInfos)));
    m_pCounter->SetScale(static_cast<float>(world->m_GameFontSize[0]), static_cast<float>(world->m_GameFontSize[1]));
    m_pCounter->SetTextFlags(kCounterTextFlags);
    // The constructor built the text before there was a container to give it to, so it is built
    // again here.
    BuildCounterText();
    return eOK;
}

RESULT CHint::Unload()
{
    // The fields are cleared even without a renderer, so a second call finds nothing to delete.
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    for (C3DObject** object : {&m_pTimerObject, &m_pSparkle})
    {
        if (*object && renderer)
            renderer->DeleteObject(*object);
        *object = nullptr;
    }
    if (m_pCounter && renderer)
        renderer->DeleteContainer(m_pCounter);
    m_pCounter = nullptr;
    return eOK;
}

RESULT CHint::ReadRaw(CStream* stream)
{
    uint32_t word = 0;
    // A failed read leaves the sound index as it was.
    if (!ReadRawWord(stream, word))
        return eFAILED;
    // Only the low half names the sound; the high half is not used.
    m_wSound = static_cast<uint16_t>(word & 0xFFFF);
    return eOK;
}

RESULT CHint::LoadSound()
{
    auto* world = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    // Having no sound to prepare counts as success, so a silent game still loads.
    if (!world || !WorldAudio(m_pSharedInfos) || m_wSound == kHintNoSound || !world->m_pSoundsManager)
        return eOK;
    return world->m_pSoundsManager->AddSound(m_wSound, 0);
}

// ---- The counter ----

void CHint::BuildCounterText()
{
    // At most five digits, as the count is 16 bits, so the text fits its 16 characters. A count
    // that is not set yet reads 65535.
    FormatText(m_szCounter, u"%d", static_cast<int32_t>(m_wCount));
    const auto* world = dynamic_cast<CManagedWorld*>(m_pSharedInfos ? m_pSharedInfos->m_pWorld : nullptr);
    if (world && world->m_nFontType == FONT_TYPE_CHARSET && world->m_pStringsManager)
        world->m_pStringsManager->EncodeText(m_szCounter);
    if (m_pCounter)
        m_pCounter->SetText(m_szCounter);
}

void CHint::AddHints(uint32_t count)
{
    // The sum is taken in 32 bits: an unset count of 65535 plus 1 is 65536 and is cut to the
    // maximum, where 16 bits would wrap to 0.
    m_wCount = static_cast<uint16_t>(std::min<uint32_t>(uint32_t(m_wCount) + count, m_wMaxCount));
    BuildCounterText();
}

// ---- The timer ----

void CHint::SetFrameFromTimer()
{
    // Written as a negated test so that a duration of 0 never reaches the division below; such a
    // timer always looks full.
    if (!(m_fChargeDuration > 0.0f))
    {
        m_nTimerFrame = kHintTimerFull;
        return;
    }
    // Half of the charge, 150 of 300 ticks, gives picture 7. The clamp keeps the result off 15,
    // which is the disabled look.
    const int32_t frame = FloatToIntClamp<int32_t>(14.0f * m_fTimer / m_fChargeDuration);
    m_nTimerFrame = static_cast<uint8_t>(std::clamp(frame, 0, int32_t(kHintTimerFull)));
}

void CHint::UpdateTimer()
{
    // With no hints left or while disabled the charge stands still, and the level is not told of a
    // full one.
    if (m_wCount == 0 || !m_bEnabled)
        return;
    m_fTimer += static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    // Full means past the duration, not equal to it: at 300 of 300 the next tick makes 301, which
    // is set back to 300 and reported. The charge therefore passes the test again on each later
    // frame that adds time.
    const bool full = !(m_fTimer <= m_fChargeDuration);
    if (full)
        m_fTimer = m_fChargeDuration;
    SetFrameFromTimer();
    // The level hears of the full charge on every frame it stays full.
    if (full)
        if (CHiddenObjectsWorld* world = GameWorld(m_pSharedInfos))
            if (CLevel* level = world->CurrentLevel())
                level->OnHintCharged();
}

void CHint::FillTimer()
{
    if (m_wCount == 0)
        return;
    // Picture and charge are set together, because OnClick reads the picture while UpdateTimer
    // goes on from the charge. The level hears of it from the next UpdateTimer.
    m_nTimerFrame = kHintTimerFull;
    m_fTimer = m_fChargeDuration;
}

void CHint::ResetTimer()
{
    m_fTimer = 0.0f;
    m_nTimerFrame = 0;
}

void CHint::SetEnabled(uint8_t enabled)
{
    // The charge so far is kept and goes on from there when the hint is enabled again.
    m_bEnabled = enabled;
}

RESULT CHint::OnClick()
{
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    const bool developer = gs && gs->m_bDeveloper;
    // The developer flag waives both the full picture and the need for a hint left, but not the
    // place of the click below.
    if (!developer && (m_nTimerFrame != kHintTimerFull || m_wCount == 0))
        return eFAILED;
    const float x = m_vTimerPosition[0], y = m_vTimerPosition[1], h = m_fTimerHalfWidth;
    // The clickable square reaches half a width each way from the centre: at x 100 with a half
    // width of 16, from 84 to 116.
    if (!IsAtPressAndPointer(m_pSharedInfos, x - h, y - h, x + h, y + h))
        return eFAILED;
    // A developer's click can arrive with no hints left; without this test the count would wrap
    // from 0 to 65535.
    if (m_wCount > 0)
    {
        --m_wCount;
        BuildCounterText();
    }
    m_fSparkleProgress = 0.0f;
    m_fTimer = 0.0f;
    m_nTimerFrame = 0;
    return eOK;
}

void CHint::RenderTimerPicture(uint32_t picture, float x, float y)
{
    // The one object serves all pictures, so its matrix is set afresh before each draw. The
    // callers have checked that the object exists.
    const float position[3] = {x, y, 0.0f};
    m_pTimerObject->UseOwnMatrix();
    m_pTimerObject->Identity();
    m_pTimerObject->SetPosition(position);
    m_pTimerObject->RenderGroup(picture);
}

void CHint::RenderTimer(float y)
{
    if (!m_pTimerObject)
        return;
    // A y of exactly 0 selects the timer's own place. Any other y centres it: a width of 800 gives
    // x 400.
    const float x = y == 0.0f ? m_vTimerPosition[0] : m_pSharedInfos->m_wVirtualWidth / 2.0f;
    const float at = y == 0.0f ? m_vTimerPosition[1] : y;
    RenderTimerPicture(m_bEnabled ? m_nTimerFrame : kHintTimerDisabled, x, at);
    if (!m_pCounter)
        return;
    const float position[3] = {x, at, 0.0f};
    m_pCounter->Identity();
    m_pCounter->SetPosition(position);
    m_pCounter->Update();
    m_pCounter->Render(0);
}

void CHint::RenderTimerStrip(float y)
{
    if (!m_pTimerObject)
        return;
    const float w = m_pSharedInfos->m_wVirtualWidth;
    RenderTimerPicture(6, w / 4.0f, y);
    RenderTimerPicture(10, w / 2.0f, y);
    RenderTimerPicture(14, 3.0f * w / 4.0f, y);
}

// ---- The sparkle ----

void CHint::ShowAt(const float* target, float parallaxX, float parallaxY, uint8_t flag)
{
    // Without a target the sparkle starts again at its previous place.
    if (target)
        std::copy(target, target + 3, m_vTarget);
    m_fParallaxFactorX = parallaxX;
    m_fParallaxFactorY = parallaxY;
    m_bOnTop = flag;
    m_dwSparkleState = HINT_SPARKLE_FADE_IN;
    m_fSparkleProgress = 0.0f;
    m_fTimer = 0.0f;
    PlayInterfaceSound(m_pSharedInfos, m_wSound);
    // Run at once so that alpha and matrix fit the new target before the first draw; it also takes
    // the first step of the fade.
    UpdateSparkle();
}

void CHint::UpdateSparkle()
{
    const float dt = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    switch (m_dwSparkleState)
    {
    case HINT_SPARKLE_FADE_IN:
        m_fSparkleProgress += dt * m_fFadeInSpeed;
        if (m_fSparkleProgress > 1.0f)
        {
            m_dwSparkleState = HINT_SPARKLE_SHOWN;
            m_fSparkleProgress = 1.0f;
        }
        if (m_pSparkle)
            m_pSparkle->SetAlpha(AlphaByte(m_fSparkleProgress));
        break;
    // Here the progress is a countdown from 1 and not an alpha, so the sparkle keeps the full
    // alpha of the fade in. It goes back to 1 at the end because the fade out starts from there.
    case HINT_SPARKLE_SHOWN:
        m_fSparkleProgress -= dt * m_fRenderingSpeed;
        if (m_fSparkleProgress < 0.0f)
        {
            m_dwSparkleState = HINT_SPARKLE_FADE_OUT;
            m_fSparkleProgress = 1.0f;
        }
        break;
    case HINT_SPARKLE_FADE_OUT:
        m_fSparkleProgress -= dt * m_fFadeOutSpeed;
        if (m_fSparkleProgress < 0.0f)
        {
            m_dwSparkleState = HINT_SPARKLE_IDLE;
            m_fSparkleProgress = 0.0f;
        }
        if (m_pSparkle)
            m_pSparkle->SetAlpha(AlphaByte(m_fSparkleProgress));
        break;
    default:
        break;
    }
    // Turns backwards by 0.1 radian a tick, also while idle. std::fmod keeps the sign, so a
    // negative result is lifted by a full turn: 0 - 0.1 becomes about 6.18.
    m_fSparkleAngle = std::fmod(m_fSparkleAngle - dt * 0.1f, kTwoPi);
    if (m_fSparkleAngle < 0.0f)
        m_fSparkleAngle += kTwoPi;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!m_pSparkle || !gs)
        return;
    // A target x of 100 with a parallax of 8 and a factor of 0.5 lands at 104; a factor of 0 pins
    // it. The target's third number is not used for the place.
    const float place[3] = {m_vTarget[0] + gs->m_vMenuParallax[0] * m_fParallaxFactorX,
                            m_vTarget[1] + gs->m_vMenuParallax[1] * m_fParallaxFactorY, 0.0f};
    // The level view goes in first, then the place within it, then the turn, so that the quad
    // spins about its own middle.
    m_pSparkle->UseOwnMatrix();
    m_pSparkle->SetMatrix(gs->m_matLevelView);
    m_pSparkle->Translate(place);
    m_pSparkle->Rotate(m_fSparkleAngle);
}

void CHint::RenderSparkle()
{
    if (m_dwSparkleState != HINT_SPARKLE_IDLE && m_pSparkle)
        m_pSparkle->Render();
}

void CHint::FadeOut()
{
    // An idle or already fading sparkle is left alone, so repeated calls do not restart the fade.
    // The progress must be set because the shown state used it as a countdown.
    if (m_dwSparkleState == HINT_SPARKLE_FADE_IN || m_dwSparkleState == HINT_SPARKLE_SHOWN)
    {
        m_dwSparkleState = HINT_SPARKLE_FADE_OUT;
        m_fSparkleProgress = 1.0f;
    }
}

void CHint::Hide()
{
    m_dwSparkleState = HINT_SPARKLE_IDLE;
    m_fSparkleProgress = 0.0f;
}

// ---- Saved games ----

RESULT CHint::Save(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CStreamSink sink(*stream);
    CBinaryWriter w(sink);
    // One, four and two bytes, in the order Restore reads them; a change here breaks existing
    // saved games.
    w.U8(m_bEnabled);
    w.F32(m_fTimer);
    w.U16(m_wCount);
    return w.Ok() ? eOK : eFAILED;
}

RESULT CHint::Restore(CStream* stream)
{
    if (!stream)
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    uint8_t enabled = 0;
    float timer = 0.0f;
    uint16_t count = 0;
    r.U8(enabled);
    r.F32(timer);
    r.U16(count);
    // All three values are read into locals and tested before a field is touched, so a short or
    // bad record leaves the hint as it was.
    if (!r.Ok() || !std::isfinite(timer) || timer < 0.0f)
        return eFAILED;
    m_bEnabled = enabled;
    // Cut to the duration that Load read, so Load has to run before Restore: a saved 300 under a
    // duration of 150 becomes 150.
    m_fTimer = std::min(timer, m_fChargeDuration);
    m_wCount = count == kHintCountUnset ? m_wStartCount : count;
    // The picture is not saved but worked out again, so a full charge can be clicked right after
    // loading.
    SetFrameFromTimer();
    BuildCounterText();
    return eOK;
}
