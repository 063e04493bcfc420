/*
 * Runs a countdown in ticks, 30 to the second, with a fade in and out, and draws it as a frame and
 * a text. Start, AddSeconds and Hide change the remaining time or the state; UpdateTimer then
 * moves the fade, derives the alpha from the state and counts down, and Render shows the result.
 * ReadRaw supplies the text's place and size, while SaveState and LoadState carry the fade
 * progress, state and remaining time. Drawing also needs the game state's timer view and, for the
 * text, a managed world with a font.
 */
#include "game/ScreenTimer.h"

#include "base/BinaryIO.h"
#include "base/FloatConv.h"
#include "base/FormatText.h"
#include "engine/3d/3DObject.h"
#include "engine/core/3DMath.h"
#include "engine/core/GameState.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"
#include "engine/world/ManagedWorld.h"
#include "game/SceneModel.h"

#include <cmath>

namespace
{
constexpr float kQuarterTurn = 1.5707964f;
// Fading in takes 100 ticks, fading out 10.
constexpr float kFadeInSpeed = 0.01f;
constexpr float kFadeOutSpeed = 0.1f;
// The text is laid out from its point towards the lower right: centred on both axes.
constexpr uint32_t kTimerTextFlags = 3;
} // namespace

void FormatTimerText(float seconds, char16_t (&text)[16])
{
    // 125 seconds give 02:05 and 3725 give 62:05. The largest 16-bit value, 65535, gives 1092:15,
    // which still fits the 16 units.
    const uint16_t whole = FloatToIntWrap<uint16_t>(seconds);
    FormatText(text, u"%02d:%02d", static_cast<int32_t>(whole / 60), static_cast<int32_t>(whole % 60));
}

CScreenTimer::CScreenTimer(SSharedInfos* sharedInfos, uint16_t number) : CScene(sharedInfos, number)
{
    m_dwKind = SCENE_KIND_TIMER;
}

RESULT CScreenTimer::Init()
{
    return CScene::Init();
}

RESULT CScreenTimer::Free()
{
    return CScene::Free();
}

RESULT CScreenTimer::LoadMeshes()
{
    char16_t name[260];
    if (Failed(FormatSceneModelName(*this, u"timer", u".obj.3dx", name)) || Failed(LoadObject(m_pDisplayObject, name)))
        return eFAILED;
    return CScene::LoadMeshes();
}

RESULT CScreenTimer::Unload()
{
    return UnloadSceneModels(*this);
}

RESULT CScreenTimer::ReadRaw(CStream* stream)
{
    if (!stream || Failed(CScene::ReadRaw(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    float x = 0.0f, y = 0.0f, size = 0.0f;
    uint32_t spare = 0;
    // The spare word lies between the place and the size, so it has to be read to reach the size.
    // The fields are set after all four reads, so a short body changes none of them.
    if (!r.F32(x) || !r.F32(y) || !r.U32(spare) || !r.F32(size))
        return eFAILED;
    m_vText[0] = x;
    m_vText[1] = y;
    m_vText[2] = 0.0f;
    m_dwSpare = spare;
    m_fTextSize = size;
    return eOK;
}

// ---- Saved state ----

RESULT CScreenTimer::SaveState(CStream* stream)
{
    if (Failed(CScene::SaveState(stream)))
        return eFAILED;
    CVectorSink sink;
    CBinaryWriter w(sink);
    // LoadState reads these three values in the same order. The alpha is left out because
    // UpdateTimer works it out again from the state and progress.
    w.F32(m_fProgress);
    w.U32(m_dwState);
    w.F32(m_fRemaining);
    return WriteSink(stream, sink);
}

RESULT CScreenTimer::LoadState(CStream* stream)
{
    if (Failed(CScene::LoadState(stream)))
        return eFAILED;
    CStreamSource source(*stream);
    CBinaryReader r(source);
    float progress = 0.0f, remaining = 0.0f;
    uint32_t state = 0;
    if (!r.F32(progress) || !r.U32(state) || !r.F32(remaining))
        return eFAILED;
    m_fProgress = progress;
    m_dwState = state;
    m_fRemaining = remaining;
    // A restored countdown answers its run-out in this run.
    m_bRanOut = 0;
    return eOK;
}

// ---- The countdown ----

uint32_t CScreenTimer::UpdateTimer()
{
    const float delta = static_cast<float>(m_pSharedInfos->m_dFrameDelta);
    switch (m_dwState)
    {
    case TIMER_SHOWN:
        m_fAlpha = 1.0f;
        break;
    case TIMER_HIDDEN:
        m_fAlpha = 0.0f;
        break;
    case TIMER_FADING_IN:
        m_fProgress += delta * kFadeInSpeed;
        if (m_fProgress > 1.0f)
        {
            m_fProgress = 1.0f;
            m_dwState = TIMER_SHOWN;
        }
        // The quarter sine rises fast and levels off: half progress gives an alpha of about 0.71.
        // Fading out uses the same curve, so reversing midway causes no jump.
        m_fAlpha = std::sin(m_fProgress * kQuarterTurn);
        break;
    case TIMER_FADING_OUT:
        m_fProgress -= delta * kFadeOutSpeed;
        if (m_fProgress < 0.0f)
        {
            m_fProgress = 0.0f;
            m_dwState = TIMER_HIDDEN;
        }
        m_fAlpha = std::sin(m_fProgress * kQuarterTurn);
        break;
    default:
        break;
    }
    // A fade-in that has just completed counts in this step too; a fading-out or hidden timer
    // keeps its remaining time.
    if (m_dwState != TIMER_SHOWN && m_dwState != TIMER_FADING_IN)
        return 0;
    m_fRemaining -= delta;
    if (m_fRemaining >= 0.0f)
        return 0;
    m_fRemaining = 0.0f;
    // The state stays as it is after the run-out, so the next step falls below 0 again; this flag
    // keeps the answer from being repeated.
    if (m_bRanOut)
        return 0;
    m_bRanOut = 1;
    return kTimerRanOut;
}

void CScreenTimer::Start(uint32_t seconds)
{
    // Ninety seconds become 2700 ticks, replacing whatever time was left.
    m_fRemaining = static_cast<float>(seconds) * 30.0f;
    m_bRanOut = 0;
    if (m_dwState == TIMER_HIDDEN || m_dwState == TIMER_FADING_OUT)
        m_dwState = TIMER_FADING_IN;
}

void CScreenTimer::AddSeconds(uint32_t seconds)
{
    // The state is not touched, so a hidden timer stays hidden and does not count the added time
    // down.
    m_fRemaining += static_cast<float>(seconds) * 30.0f;
    m_bRanOut = 0;
}

void CScreenTimer::Hide()
{
    if (m_dwState == TIMER_SHOWN || m_dwState == TIMER_FADING_IN)
        m_dwState = TIMER_FADING_OUT;
}

// ---- Drawing ----

void CScreenTimer::RenderFrame(uint32_t alpha)
{
    C3DObject* display = m_pDisplayObject;
    const SGameState* gs = m_pSharedInfos->m_pGameState;
    if (!display || !gs)
        return;
    display->UseOwnMatrix();
    display->SetMatrix(gs->m_matTimerView);
    display->SetAlpha(alpha & 0xFF);
    display->Render();
}

void CScreenTimer::RenderText(float seconds, uint32_t alpha)
{
    const SSharedInfos* si = m_pSharedInfos;
    const SGameState* gs = si->m_pGameState;
    const auto* world = dynamic_cast<const CManagedWorld*>(si->m_pWorld);
    if (!gs || !world || !world->m_pFont || !si->m_p3DMath)
        return;
    const float eighth = m_fTextSize / 8.0f;
    // With a text size of 16 the point (100, 50, 0) becomes (102, 52, 2) before the timer view is
    // applied.
    const float point[3] = {m_vText[0] + eighth, m_vText[1] + eighth, m_vText[2] + eighth};
    float at[3];
    si->m_p3DMath->Vec3TransformCoord(at, point, gs->m_matTimerView);

    char16_t text[16];
    FormatTimerText(seconds, text);
    if (world->m_nFontType == FONT_TYPE_CHARSET && world->m_pStringsManager)
        world->m_pStringsManager->EncodeText(text);
    // The font draws a colour of alpha 0 unblended, at full strength: the faintest alpha stands for it.
    const uint32_t a = (alpha & 0xFF) ? (alpha & 0xFF) : 1;
    // The low 24 bits of the third font value serve as the colour and the alpha fills the top
    // byte: 0xFFFFFF at alpha 180 gives 0xB4FFFFFF.
    const uint32_t color = (static_cast<uint32_t>(world->m_GameFontSize[2]) & 0x00FFFFFF) | (a << 24);
    world->m_pFont->RenderText(text, D3DVECTOR{at[0], at[1], at[2]}, kTimerTextFlags, color, gs->m_TimerFontSize[0],
                               gs->m_TimerFontSize[1], nullptr, nullptr, 0);
}

void CScreenTimer::RenderAt(float seconds, uint32_t alpha)
{
    RenderFrame(alpha);
    RenderText(seconds, alpha);
}

void CScreenTimer::Render()
{
    const uint32_t alpha = FloatToIntClamp<uint8_t>(m_fAlpha * 255.0f);
    RenderAt(m_fRemaining / 30.0f, alpha);
}
