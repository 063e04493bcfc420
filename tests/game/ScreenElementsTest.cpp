// The level timer and the labels on hand-made bodies in the world of recording fakes: their bodies field by
// field, the timer's fades, countdown and run-out, its text and where it is drawn, its saved state; the
// labels' slide by side and progress, and the labels as the popups reach them through the world.
#include "GameFakes.h"
#include "HoTestSupport.h"

#include "tests/3d_scene/SceneTestSupport.h"

#include "base/Text.h"
#include "engine/core/3DMath.h"
#include "engine/media/PopupText.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
using namespace game_tests;

// A font that notes each text it is asked to draw, with where, how and in which colour.
class CNotingFont : public CVesperFont
{
  public:
    using CVesperFont::CVesperFont;
    // Turns each draw into one journal line, so a test checks place, flags, colour and size by
    // comparing strings. Nothing is drawn, and the returned end point is always zero. The unnamed
    // parameters are left out of the line, so no test here can see them.
    D3DVECTOR RenderText(const char16_t* text, const D3DVECTOR& position, uint32_t flags, uint32_t color, float scale,
                         float lineHeight, const float*, const void*, uint32_t) override
    {
        char line[160];
        // %g drops trailing zeros, so 268.0f is noted as 268; the expected strings in the tests
        // rely on this and on the exact wording.
        std::snprintf(line, sizeof line, "text %s at %g,%g,%g flags %u color %08X size %gx%g",
                      Utf16ToUtf8(text).c_str(), position.x, position.y, position.z, flags, color, scale, lineHeight);
        Note(line);
        return D3DVECTOR{0, 0, 0};
    }
};

// The smallest object record the tests need: one visible object. Its flags come back in the
// timer's saved state.
SObjectFields Frame()
{
    SObjectFields o;
    o.m_dwKind = 7;
    o.m_dwFlags = SCENE_OBJECT_VISIBLE;
    return o;
}

// A scene body of objects, then the bytes that follow it.
std::vector<uint8_t> Body(uint32_t objects, const SBytes& rest)
{
    std::vector<SObjectFields> records(objects, Frame());
    std::vector<uint16_t> order;
    // The objects are listed in their own order: 0, 1, 2 and so on.
    for (uint32_t i = 0; i < objects; ++i)
        order.push_back(static_cast<uint16_t>(i));
    std::vector<uint8_t> body = SceneBody(1024.0f, 768.0f, 0, records, order);
    body.insert(body.end(), rest.m_Bytes.begin(), rest.m_Bytes.end());
    return body;
}

// The 16 bytes the timer reads after its scene: the text's x and y, the spare value and the text
// size. There is no z; the timer is expected to set it to 0.
SBytes TimerPart(float x, float y, uint32_t spare, float size)
{
    SBytes b;
    b.F32(x).F32(y).U32(spare).F32(size);
    return b;
}

// One label as the tests write it, with its fields in the order of the file.
struct SLabelFields
{
    uint32_t m_dwGroup;
    uint16_t m_wWidth;
    float x, y, z;
    int32_t m_nSide;
};

// Writes the count, then 22 bytes for each label: 4 for the group, 2 for the width, 12 for the
// position and 4 for the side. Nothing pads the 16-bit width.
SBytes LabelsPart(const std::vector<SLabelFields>& labels)
{
    SBytes b;
    b.U32(static_cast<uint32_t>(labels.size()));
    for (const SLabelFields& l : labels)
        b.U32(l.m_dwGroup).U16(l.m_wWidth).F32(l.x).F32(l.y).F32(l.z).U32(static_cast<uint32_t>(l.m_nSide));
    return b;
}

// Puts a real timer and real labels into the fake world in place of the ones it came with, and
// adds a noting font. The world and the fixture then point at the same two objects, so a test can
// drive them directly or reach them through the world.
class CScreenElementsTest : public CStateTest
{
  protected:
    void SetUp() override
    {
        CStateTest::SetUp();
        SSharedInfos* si = m_World.m_pSharedInfos;
        // The old element goes first, as the assignment below overwrites the world's only pointer
        // to it here. The fixture's own pointer is just a second view and is not deleted in
        // TearDown.
        delete m_World.m_pTimer;
        m_World.m_pTimer = m_pRealTimer = new CScreenTimer(si, 0);
        delete m_World.m_pLabels;
        m_World.m_pLabels = m_pRealLabels = new CScreenLabels(si, 0);
        ASSERT_EQ(m_pRealTimer->Init(), eOK);
        ASSERT_EQ(m_pRealLabels->Init(), eOK);
        m_pFont = std::make_unique<CNotingFont>(si, m_World.m_p3DEngine);
        m_World.m_pFont = m_pFont.get();
        // The text colour, as the draw tests show: the low 24 bits, 102030, reach the font as they
        // are, while the top byte is replaced by the fade's alpha.
        m_World.m_GameFontSize[2] = static_cast<int32_t>(0xFF102030);
        SGameState* gs = m_World.GameState();
        // Two different sizes, so that "30x28" in the journal also shows which one is passed as
        // scale and which as line height.
        gs->m_TimerFontSize[0] = 30.0f;
        gs->m_TimerFontSize[1] = 28.0f;
        C3DMath* math = si->m_p3DMath;
        math->MatrixIdentity(gs->m_matTimerView);
        math->MatrixIdentity(gs->m_matBackgroundFit);
        // One tick per frame, so frame counts in the tests can be read as ticks, 30 to a second.
        si->m_dFrameDelta = 1.0;
        // Whatever the set-up noted is dropped, so a test's journal starts with its own calls.
        Journal().clear();
    }
    void TearDown() override
    {
        // Both pointers are cleared before the base class takes the world down. The font belongs
        // to this fixture, and the strings manager is a local of a test body that has already
        // ended by now.
        m_World.m_pFont = nullptr;
        m_World.m_pStringsManager = nullptr;
        CStateTest::TearDown();
    }
    // A scene of the test reads body; the result of its ReadRaw, the whole body read when it succeeds.
    RESULT Read(CScene& scene, const std::vector<uint8_t>& body)
    {
        CVectorStream stream(body);
        const RESULT result = scene.ReadRaw(&stream);
        if (Succeeded(result))
        {
            // Bytes left over after a success would mean that the body written here and the reader
            // disagree about the layout.
            EXPECT_EQ(stream.Remaining(), 0u);
        }
        return result;
    }
    RESULT ReadTimer(const std::vector<uint8_t>& body)
    {
        return Read(*m_pRealTimer, body);
    }
    RESULT ReadLabels(const std::vector<uint8_t>& body)
    {
        return Read(*m_pRealLabels, body);
    }
    // The labels' display object with groups groups, as its model would give them.
    void LabelGroups(uint32_t groups)
    {
        C3DObject* display = m_pRealLabels->m_pDisplayObject;
        ASSERT_EQ(display->Create(groups, 4 * groups, 6 * groups), eOK);
    }
    // Frames of the timer; the answers in order.
    std::vector<uint32_t> Steps(int count)
    {
        // Each call is one frame, and answers[i] is what frame i + 1 returned.
        std::vector<uint32_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(m_pRealTimer->UpdateTimer());
        return out;
    }

    CScreenTimer* m_pRealTimer = nullptr;
    CScreenLabels* m_pRealLabels = nullptr;
    std::unique_ptr<CNotingFont> m_pFont;
};

// ---- The timer ----

TEST_F(CScreenElementsTest, TheTimerReadsItsTextPlaceSpareAndSizeAfterTheSceneAndRefusesEveryCut)
{
    const std::vector<uint8_t> body = Body(1, TimerPart(100.0f, 20.0f, 0xABCD, 16.0f));
    ASSERT_EQ(ReadTimer(body), eOK);
    EXPECT_EQ(m_pRealTimer->m_dwObjectCount, 1u);
    EXPECT_EQ(m_pRealTimer->m_vText[0], 100.0f);
    EXPECT_EQ(m_pRealTimer->m_vText[1], 20.0f);
    // The body holds only x and y, so the depth is the timer's own.
    EXPECT_EQ(m_pRealTimer->m_vText[2], 0.0f);
    EXPECT_EQ(m_pRealTimer->m_dwSpare, 0xABCDu);
    EXPECT_EQ(m_pRealTimer->m_fTextSize, 16.0f);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_HIDDEN));
    // Tries every length from empty to one byte short. A new timer for each keeps an earlier
    // partial read from helping a later one.
    for (size_t n = 0; n < body.size(); ++n)
    {
        CScreenTimer timer(m_World.m_pSharedInfos, 0);
        CVectorStream stream(std::vector<uint8_t>(body.begin(), body.begin() + long(n)));
        EXPECT_EQ(timer.ReadRaw(&stream), eFAILED) << n;
    }
}

TEST_F(CScreenElementsTest, TheTimerFadesInOverAHundredTicksAndOutOverTenCountingOnlyWhileItShows)
{
    // 10 seconds are 300 ticks.
    m_pRealTimer->Start(10);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_FADING_IN));
    EXPECT_EQ(m_pRealTimer->Remaining(), 300.0f);
    // 50 of the fade's 100 ticks give progress 0.5. The alpha follows a quarter sine, so it is
    // already about 0.71 here, not 0.5.
    Steps(50);
    EXPECT_NEAR(m_pRealTimer->m_fProgress, 0.5f, 1e-4);
    EXPECT_NEAR(m_pRealTimer->m_fAlpha, std::sin(0.5f * 1.5707964f), 1e-4);
    EXPECT_EQ(m_pRealTimer->Remaining(), 250.0f); // it counts while it fades in
    // 99 frames so far, one short of the full fade.
    Steps(49);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_FADING_IN));
    // Two frames rather than one, as a hundred added float steps may end just under 1. The state
    // is then checked at frame 101.
    Steps(2);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_SHOWN));
    // The alpha is compared exactly only after one more frame in the shown state. That makes 102
    // counted frames: 300 - 102 = 198.
    Steps(1);
    EXPECT_EQ(m_pRealTimer->m_fAlpha, 1.0f);
    EXPECT_EQ(m_pRealTimer->Remaining(), 198.0f);
    m_pRealTimer->Hide();
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_FADING_OUT));
    // Nine of the ten fade-out ticks; the two that follow leave the same room for rounding as in
    // the fade-in.
    Steps(9);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_FADING_OUT));
    EXPECT_EQ(m_pRealTimer->Remaining(), 198.0f); // not while it fades out
    Steps(2);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_HIDDEN));
    Steps(1);
    EXPECT_EQ(m_pRealTimer->m_fAlpha, 0.0f);
    EXPECT_EQ(m_pRealTimer->Remaining(), 198.0f);
    // Hiding a hidden timer changes nothing; AddSeconds only adds.
    m_pRealTimer->Hide();
    // Two seconds add 60 ticks to the 198, and the timer stays hidden.
    m_pRealTimer->AddSeconds(2);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_HIDDEN));
    EXPECT_EQ(m_pRealTimer->Remaining(), 258.0f);
}

TEST_F(CScreenElementsTest, StartWhileFadingOutTurnsBackFromWhereTheFadeStands)
{
    // The state is set by hand to stand half way through a fade-out. Start must keep that 0.5 and
    // not begin again from 0, or the timer would visibly jump; one tick later it stands at 0.51.
    m_pRealTimer->m_dwState = TIMER_FADING_OUT;
    m_pRealTimer->m_fProgress = 0.5f;
    m_pRealTimer->Start(5);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_FADING_IN));
    EXPECT_EQ(m_pRealTimer->m_fProgress, 0.5f);
    EXPECT_EQ(m_pRealTimer->Remaining(), 150.0f);
    Steps(1);
    EXPECT_NEAR(m_pRealTimer->m_fProgress, 0.51f, 1e-5);
    // Started while shown: only the time changes.
    m_pRealTimer->m_dwState = TIMER_SHOWN;
    // The new time replaces the old one: 1 second gives 30 ticks, not 30 more than what was left.
    m_pRealTimer->Start(1);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_SHOWN));
    EXPECT_EQ(m_pRealTimer->Remaining(), 30.0f);
}

TEST_F(CScreenElementsTest, ARunOutDuringTheFadeInEndsTheStepOnceUntilTheTimerGetsTimeAgain)
{
    // 30 ticks run out well inside the 100-tick fade-in, so the count cannot depend on the timer
    // being fully shown.
    m_pRealTimer->Start(1);
    std::vector<uint32_t> answers = Steps(40);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_FADING_IN));
    // 30 ticks reach 0; the 31st frame falls below it.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), kTimerRanOut), 1);
    EXPECT_EQ(answers[30], kTimerRanOut);
    // The time is held at 0 although nine more frames passed after the run-out.
    EXPECT_EQ(m_pRealTimer->Remaining(), 0.0f);
    // Seconds added (a star) and used up: it runs out again, once.
    m_pRealTimer->AddSeconds(1);
    // The answer comes at index 30 again, which holds only if the added 30 ticks were counted from
    // 0 and not from a time below it.
    answers = Steps(40);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), kTimerRanOut), 1);
    EXPECT_EQ(answers[30], kTimerRanOut);
    // With no time at all, the first frame already falls below 0 and answers; the second stays
    // silent.
    m_pRealTimer->Start(0);
    EXPECT_EQ(Steps(2), (std::vector<uint32_t>{kTimerRanOut, 0}));
}

TEST_F(CScreenElementsTest, TheTimeReadsAsMinutesAndSecondsOfSixteenBits)
{
    // Fractions are cut, not rounded: 59.9 gives 00:59. Minutes do not roll over into hours, so
    // 3600 gives 60:00. The seconds wrap at 65536, so 65537 reads as 00:01.
    const struct
    {
        float m_fSeconds;
        const char16_t* m_szText;
    } cases[] = {{0.0f, u"00:00"},    {59.0f, u"00:59"},    {59.9f, u"00:59"},    {61.0f, u"01:01"},
                 {3600.0f, u"60:00"}, {65536.0f, u"00:00"}, {65537.0f, u"00:01"}, {99.0f, u"01:39"}};
    for (const auto& c : cases)
    {
        char16_t text[16];
        FormatTimerText(c.m_fSeconds, text);
        EXPECT_EQ(std::u16string(text), c.m_szText) << c.m_fSeconds;
    }
}

TEST_F(CScreenElementsTest, TheTimerDrawsItsFrameAndTimeThroughTheTimerView)
{
    ASSERT_EQ(ReadTimer(Body(1, TimerPart(100.0f, 20.0f, 0, 16.0f))), eOK);
    SGameState* gs = m_World.GameState();
    C3DMath* math = m_World.m_pSharedInfos->m_p3DMath;
    // Scale 2 and a shift of 64 in x, so the text point (102, 22, 2) lands at 2 * 102 + 64 = 268,
    // then 44 and 4. The point itself is the body's (100, 20, 0) moved by 2 on each axis.
    math->MatrixScale(gs->m_matTimerView, 2.0f, 2.0f, 2.0f);
    math->MatrixSetTranslationXYZ(gs->m_matTimerView, 64.0f, 0.0f, 0.0f);
    // Shown with 61 seconds left.
    m_pRealTimer->m_dwState = TIMER_SHOWN;
    m_pRealTimer->m_fRemaining = 61.0f * 30.0f;
    m_pRealTimer->m_fAlpha = 1.0f;
    m_pRealTimer->Render();
    // The point (102, 22, 2) through the view; the world's font colour with the fade's alpha.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"text 01:01 at 268,44,4 flags 3 color FF102030 size 30x28"}));
    auto* frame = static_cast<CRecordingMesh*>(m_pRealTimer->m_pDisplayObject);
    ASSERT_EQ(frame->m_Drawn.size(), 1u);
    EXPECT_EQ(frame->m_Drawn[0].m_dwColor >> 24, 255u);
    EXPECT_EQ(frame->m_Drawn[0].m_Matrix[0], 2.0f);
    EXPECT_EQ(frame->m_Drawn[0].m_Matrix[12], 64.0f);
    // Faded out to nothing, the text keeps the faintest alpha.
    Journal().clear();
    m_pRealTimer->m_fAlpha = 0.0f;
    m_pRealTimer->Render();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"text 01:01 at 268,44,4 flags 3 color 01102030 size 30x28"}));
    // The frame does fade to alpha 0; only the text is held at 1.
    EXPECT_EQ(frame->m_Drawn[1].m_dwColor >> 24, 0u);
    // The tutorial's 99 seconds; the paged font takes the text in its glyph codes.
    CStringsManager strings(m_World.m_pSharedInfos);
    // Each character maps to itself except the colon, so the "|" in the expected text proves that
    // the timer went through this table.
    for (uint32_t c = 0; c < 256; ++c)
        strings.m_Symbols[c] = uint16_t(c == u':' ? u'|' : c);
    m_World.m_pStringsManager = &strings;
    m_World.m_nFontType = FONT_TYPE_CHARSET;
    Journal().clear();
    // Seconds and alpha are given directly: the text shows 99 seconds at full alpha, although the
    // timer itself has 61 left and its alpha is 0.
    m_pRealTimer->RenderAt(99.0f, 255);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"text 01|39 at 268,44,4 flags 3 color FF102030 size 30x28"}));
    m_World.m_nFontType = FONT_TYPE_TRUETYPE;
}

TEST_F(CScreenElementsTest, TheTimersSavedStateIsTheScenesThenItsProgressStateAndTime)
{
    ASSERT_EQ(ReadTimer(Body(1, TimerPart(0, 0, 0, 8))), eOK);
    m_pRealTimer->m_fProgress = 0.75f;
    m_pRealTimer->m_dwState = TIMER_FADING_IN;
    m_pRealTimer->m_fRemaining = 123.5f;
    CVectorStream saved;
    ASSERT_EQ(m_pRealTimer->SaveState(&saved), eOK);
    SBytes expected;
    // Six fields of 4 bytes. The first three belong to the scene part, with its one object and
    // that object's flags; the last three are the timer's.
    expected.U32(1).U32(SCENE_OBJECT_VISIBLE).F32(0.0f).F32(0.75f).U32(TIMER_FADING_IN).F32(123.5f);
    EXPECT_EQ(saved.m_Bytes, expected.m_Bytes);
    // State and time are changed first, so the values checked below can only come from the stream.
    m_pRealTimer->m_dwState = TIMER_HIDDEN;
    m_pRealTimer->m_fRemaining = 0.0f;
    CVectorStream again(saved.m_Bytes);
    ASSERT_EQ(m_pRealTimer->LoadState(&again), eOK);
    EXPECT_EQ(m_pRealTimer->m_fProgress, 0.75f);
    EXPECT_EQ(m_pRealTimer->m_dwState, uint32_t(TIMER_FADING_IN));
    EXPECT_EQ(m_pRealTimer->Remaining(), 123.5f);
    for (size_t n = 0; n < saved.m_Bytes.size(); ++n)
    {
        CVectorStream cut(std::vector<uint8_t>(saved.m_Bytes.begin(), saved.m_Bytes.begin() + long(n)));
        EXPECT_EQ(m_pRealTimer->LoadState(&cut), eFAILED) << n;
    }
}

// ---- The labels ----

TEST_F(CScreenElementsTest, TheLabelsRead22BytesEachFieldByFieldAndRefuseEveryCutAndAnyCountBeyondTheBytes)
{
    // The second label's width, 0x1234, has two different bytes, so a wrong byte order would show.
    const std::vector<uint8_t> body =
        Body(2, LabelsPart({{1, 160, 90.0f, 170.0f, 0.5f, 1}, {0, 0x1234, -90.0f, -1.0f, 0.0f, 3}}));
    ASSERT_EQ(ReadLabels(body), eOK);
    ASSERT_EQ(m_pRealLabels->GetLabelCount(), 2u);
    const SScreenLabel& l = m_pRealLabels->m_Labels[0];
    EXPECT_EQ(l.m_dwGroup, 1u);
    EXPECT_EQ(m_pRealLabels->GetLabelWidth(0), 160);
    EXPECT_EQ(m_pRealLabels->GetLabelWidth(1), 0x1234);
    EXPECT_EQ(m_pRealLabels->GetLabelSide(1), 3);
    float at[3];
    m_pRealLabels->GetLabelPosition(0, at);
    EXPECT_EQ(at[0], 90.0f);
    EXPECT_EQ(at[1], 170.0f);
    EXPECT_EQ(at[2], 0.5f);
    // Beyond the count: nothing.
    EXPECT_EQ(m_pRealLabels->GetLabelSide(2), 0);
    // The array still holds label 0's place, so the 0 below shows that the call writes zeros and
    // does not leave its output untouched.
    m_pRealLabels->GetLabelPosition(2, at);
    EXPECT_EQ(at[0], 0.0f);
    for (size_t n = 0; n < body.size(); ++n)
    {
        CScreenLabels labels(m_World.m_pSharedInfos, 0);
        CVectorStream stream(std::vector<uint8_t>(body.begin(), body.begin() + long(n)));
        EXPECT_EQ(labels.ReadRaw(&stream), eFAILED) << n;
    }
    SBytes many;
    // This count claims about 5.9 billion bytes of labels, more than 32 bits can hold, and none
    // follow. The reader has to refuse it by the bytes that are left.
    many.U32(0x0FFFFFFF);
    CScreenLabels labels(m_World.m_pSharedInfos, 0);
    CVectorStream stream(Body(1, many));
    EXPECT_EQ(labels.ReadRaw(&stream), eFAILED);
}

TEST_F(CScreenElementsTest, ALabelSlidesInFromItsSideByItsProgressThroughTheBackgroundFit)
{
    // One label for each of the sides 1, 3 and 2, and a fourth whose group 7 lies outside the
    // three groups the model gets below.
    ASSERT_EQ(
        ReadLabels(Body(
            3, LabelsPart({{0, 100, 0, 0, 0, 1}, {1, 100, 0, 0, 0, 3}, {2, 100, 0, 0, 0, 2}, {7, 100, 0, 0, 0, 1}}))),
        eOK);
    LabelGroups(3);
    SGameState* gs = m_World.GameState();
    C3DMath* math = m_World.m_pSharedInfos->m_p3DMath;
    math->MatrixScale(gs->m_matBackgroundFit, 1.5f, 1.5f, 1.5f);
    math->MatrixSetTranslationXYZ(gs->m_matBackgroundFit, 5.0f, 7.0f, 0.0f);
    // Side 1 comes from the left at width * progress - width: 100 * 0.5 - 100 = -50. Side 3 comes
    // from the right at width * (1 - progress): 100 * 0.75 = 75. For both, the slide replaces the
    // fit's shift of (5, 7), so they end at 0, 0. Side 2 does not slide and keeps that shift.
    const struct
    {
        uint32_t m_dwLabel;
        float m_fProgress;
        float m_fX, m_fY; // where the label's group is drawn
    } cases[] = {
        {0, 0.0f, -100.0f, 0.0f}, {0, 0.5f, -50.0f, 0.0f}, {0, 1.0f, 0.0f, 0.0f}, {1, 0.0f, 100.0f, 0.0f},
        {1, 0.25f, 75.0f, 0.0f},  {1, 1.0f, 0.0f, 0.0f},   {2, 0.0f, 5.0f, 7.0f}, {2, 0.5f, 5.0f, 7.0f},
    };
    auto* display = static_cast<CRecordingMesh*>(m_pRealLabels->m_pDisplayObject);
    for (const auto& c : cases)
    {
        m_pRealLabels->RenderLabel(c.m_dwLabel, c.m_fProgress);
        const float* m = display->GetMatrix();
        EXPECT_EQ(m[12], c.m_fX) << c.m_dwLabel << " at " << c.m_fProgress;
        EXPECT_EQ(m[13], c.m_fY) << c.m_dwLabel << " at " << c.m_fProgress;
        EXPECT_EQ(m[0], 1.5f); // the fit's scale stays
    }
    // Each draws its own group; a label beyond the count (or -1), or one whose group the model lacks, draws
    // nothing.
    level_tests::CGroupRecorder recorder(m_World.m_pSharedInfos, 4);
    recorder.SetEngine(m_World.m_p3DEngine);
    recorder.SetFlags(kSceneObjectFlags, kSceneDisplayRenderFlags);
    ASSERT_EQ(recorder.Reset(), eOK);
    ASSERT_EQ(recorder.Create(3, 12, 18), eOK);
    C3DObject* own = &recorder;
    // The labels draw into the recorder for a while, and own keeps their real mesh.
    std::swap(m_pRealLabels->m_pDisplayObject, own);
    Journal().clear();
    // Label 4 is one past the last, -1 becomes the largest unsigned index, and label 3 names the
    // missing group 7. Only labels 1 and 2 leave a line.
    for (uint32_t label : {1u, 4u, uint32_t(-1), 3u, 2u})
        m_pRealLabels->RenderLabel(label, 1.0f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"group 1 FFFFFFFF at 0,0", "group 2 FFFFFFFF at 5,7"}));
    // The real mesh must go back before the recorder leaves scope, or the labels would keep a
    // pointer to a dead local.
    std::swap(m_pRealLabels->m_pDisplayObject, own);
    recorder.Release();
}

TEST_F(CScreenElementsTest, APopupThatNamesLabelOneDrawsLabelZeroSlidByItsProgress)
{
    ASSERT_EQ(ReadLabels(Body(1, LabelsPart({{0, 200, 40.0f, 100.0f, 0.0f, 1}}))), eOK);
    LabelGroups(1);
    // Through the world, the popups see the labels element.
    CPopupTextHost* host = m_World.PopupHost();
    EXPECT_EQ(host->GetLabelCount(), 1u);
    EXPECT_EQ(host->GetLabelKind(0), 1);
    EXPECT_EQ(host->GetLabelWidth(0), 200);
    float at[3];
    host->GetLabelPosition(0, at);
    EXPECT_EQ(at[1], 100.0f);

    CPopupText& popup = *m_World.m_pIngamePopup;
    // The text counts labels from one, while the calls on the host and the popup's RenderLabel
    // count from zero.
    popup.SetText(-1, u"\\L=1\\Hello");
    popup.ShowNextChunk(1);
    // A pause before the label fades in, then its fade: half way after five frames of it.
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    // The limit of 20 frames keeps a popup that does not reach this state from hanging the test;
    // the assertion after the loop then reports it.
    for (int i = 0; i < 20 && popup.GetState() != POPUP_LABEL_FADING_IN; ++i)
        popup.Update(0, 0.0f, 0);
    ASSERT_EQ(popup.GetState(), uint32_t(POPUP_LABEL_FADING_IN));
    // Five frames bring the progress to 0.5, so the label of width 200 stands at 200 * 0.5 - 200 =
    // -100.
    for (int i = 0; i < 5; ++i)
        popup.Update(0, 0.0f, 0);
    popup.RenderLabel(0, 0, 0);
    auto* display = static_cast<CRecordingMesh*>(m_pRealLabels->m_pDisplayObject);
    // The label's width times the progress, less its width: a hundred units short of its place.
    EXPECT_NEAR(display->GetMatrix()[12], -100.0f, 1.0f);
    popup.Reset();
}
} // namespace
