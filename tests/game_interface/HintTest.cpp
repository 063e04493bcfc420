// The hint button and the stars on the fake renderer: the timer's charge and the level's full-charge call,
// the click that uses a hint (the square at the press and at the pointer, the developer flag), the count's
// limits and text, the saved record and the raw body, the sparkle's fades and place; the star's quad and
// reach, its raw body and sound, and the hint a found star gives.
#include "tests/game_interface/ToolbarTestSupport.h"

#include "engine/3d/3DObjectMemory.h"

#include <cmath>
#include <limits>

namespace
{
using namespace interface_tests;

// The timer spans x from -2 to 62, so its left part lies off the screen; the click cases vary x
// alone and keep y on the centre.
constexpr float kTimerX = 30.0f, kTimerY = 738.0f, kHalf = 32.0f; // the built-in timer's centre and half width

// Nothing is loaded by the fixture itself: a test calls Load first, and one that loads several
// times calls Unload between the rounds.
class CHintTest : public CInterfaceTest
{
  protected:
    // With no text given the external settings are left alone and the hint loads with its built-in
    // values; otherwise the text becomes the body of the [HINT] section, so it has to be there
    // before the hint's Load reads it.
    void Load(const std::string& external = "")
    {
        if (!external.empty())
            SetExternal("[HINT]\n" + external);
        ASSERT_EQ(m_pRealHint->Load(), eOK);
    }
    // A current level that notes the full-charge calls.
    CChargeLevel* ChargeLevel()
    {
        MakeScenes(1);
        // The level that MakeScenes put in the slot is freed and deleted before the slot is
        // overwritten, since the array would otherwise lose its pointer to it. The new level stays
        // in the world's array, and the caller only borrows the pointer.
        m_World.m_ppLevels[0]->Free();
        delete m_World.m_ppLevels[0];
        auto* level = new CChargeLevel(m_World.m_pSharedInfos, 0);
        EXPECT_EQ(level->Init(), eOK);
        m_World.m_ppLevels[0] = level;
        return level;
    }
    // Sets the frame delta once and calls UpdateTimer directly, so the charge added is frames x
    // delta: 29 frames of 10 make 290 of the 300 seconds.
    void Timer(int frames, double delta)
    {
        Delta(delta);
        for (int i = 0; i < frames; ++i)
            m_pRealHint->UpdateTimer();
    }
    std::u16string Counter() const
    {
        return m_pRealHint->CounterText();
    }
};

TEST_F(CHintTest, TheTimerChargesOverItsSecondsAndTellsTheLevelOnEveryFullFrame)
{
    Load();
    CChargeLevel* level = ChargeLevel();
    EXPECT_EQ(m_pRealHint->m_fChargeDuration, 300.0f);
    m_pRealHint->m_wCount = 3;
    Timer(29, 10.0);
    // 14 x 290 / 300 is 13.53, and the frame number is cut off, not rounded, so the last picture
    // shows only at the full charge.
    EXPECT_EQ(m_pRealHint->m_nTimerFrame, 13) << "14 x 290 / 300";
    Timer(1, 10.0);
    EXPECT_EQ(m_pRealHint->m_nTimerFrame, 14);
    EXPECT_EQ(level->m_nCharged, 0) << "full, not yet past";
    // The two further frames would bring 310 and 320. The timer is held at 300 each time, and the
    // level is called on both, so a level must expect repeated calls.
    Timer(2, 10.0);
    EXPECT_EQ(m_pRealHint->m_fTimer, 300.0f);
    EXPECT_EQ(level->m_nCharged, 2);
    // Without a current level nobody is told; nothing charges while disabled or without hints.
    m_World.m_nCurrentLevel = -1;
    Timer(3, 10.0);
    EXPECT_EQ(level->m_nCharged, 2);
    // The timer still stands at 300 here; without the reset the zeros expected below would not
    // show that charging has stopped.
    m_pRealHint->ResetTimer();
    m_pRealHint->SetEnabled(0);
    Timer(5, 10.0);
    EXPECT_EQ(m_pRealHint->m_fTimer, 0.0f);
    m_pRealHint->SetEnabled(1);
    m_pRealHint->m_wCount = 0;
    Timer(5, 10.0);
    EXPECT_EQ(m_pRealHint->m_fTimer, 0.0f);
    m_pRealHint->FillTimer();
    EXPECT_EQ(m_pRealHint->m_nTimerFrame, 0) << "no hint to fill for";
    // A hint more starts the charge again.
    m_pRealHint->AddHints(1);
    // The charge begins at 0, as neither the updates nor FillTimer did anything without hints: 15
    // x 10 is 150 of 300, half of the 14 steps.
    Timer(15, 10.0);
    EXPECT_EQ(m_pRealHint->m_nTimerFrame, 7);
    m_pRealHint->FillTimer();
    EXPECT_EQ(m_pRealHint->m_nTimerFrame, 14);
    EXPECT_EQ(m_pRealHint->m_fTimer, 300.0f);
}

TEST_F(CHintTest, AChargeOfNoTimeIsChargedAtOnce)
{
    // A duration of zero or less cannot serve as a divisor for the frame. One update goes straight
    // to frame 14 while the timer itself stays at 0, so the full charge shows in the frame and not
    // in the seconds.
    for (const char* seconds : {"0", "-4"})
    {
        SCOPED_TRACE(seconds);
        Load(std::string("TIMER_CHARGE_SECONDS = ") + seconds + "\n");
        // At least one hint is needed, because nothing charges at a count of 0.
        m_pRealHint->m_wCount = 2;
        m_pRealHint->ResetTimer();
        Timer(1, 1.0);
        EXPECT_EQ(m_pRealHint->m_nTimerFrame, 14);
        EXPECT_EQ(m_pRealHint->m_fTimer, 0.0f);
        m_pRealHint->Unload();
    }
}

TEST_F(CHintTest, AClickUsesAHintOnlyWhenPressedAndReleasedInsideTheChargedTimer)
{
    Load();
    // The right bound is exclusive: x = 61 is still inside the timer and x = 62 is already
    // outside.
    const float in = kTimerX + kHalf - 1.0f, edge = kTimerX + kHalf, y = kTimerY;
    // A click needs the press and the release inside, frame 14 and a count above 0. The developer
    // flag waives the frame and the count but not the two places, and at a count of 0 the click
    // succeeds with the count staying 0 instead of wrapping round to 65535.
    const struct
    {
        const char* m_szName;
        bool m_bDeveloper;
        uint8_t m_nFrame;
        uint16_t m_wCount;
        float m_Press[2], m_Release[2];
        RESULT m_Result;
        uint16_t m_wCountAfter;
    } cases[] = {
        {"charged", false, 14, 3, {kTimerX, y}, {in, y}, eOK, 2},
        {"not charged", false, 13, 3, {kTimerX, y}, {kTimerX, y}, eFAILED, 3},
        {"no hint left", false, 14, 0, {kTimerX, y}, {kTimerX, y}, eFAILED, 0},
        {"pressed outside, released inside", false, 14, 3, {200, y}, {kTimerX, y}, eFAILED, 3},
        {"pressed inside, released outside", false, 14, 3, {kTimerX, y}, {200, y}, eFAILED, 3},
        {"released on the edge", false, 14, 3, {kTimerX, y}, {edge, y}, eFAILED, 3},
        {"developer, any frame", true, 2, 3, {kTimerX, y}, {kTimerX, y}, eOK, 2},
        {"developer, no hint left", true, 0, 0, {kTimerX, y}, {kTimerX, y}, eOK, 0},
        {"developer, pressed outside", true, 14, 3, {200, y}, {kTimerX, y}, eFAILED, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        m_World.GameState()->m_bDeveloper = c.m_bDeveloper;
        m_pRealHint->m_nTimerFrame = c.m_nFrame;
        // A value that is neither 0 nor the full 300, so a reset by a used hint can be told from a
        // timer left alone.
        m_pRealHint->m_fTimer = 123.0f;
        m_pRealHint->m_wCount = c.m_wCount;
        // Adding nothing still rebuilds the counter's text. The count was written straight into
        // the field, and a refused click would otherwise leave the text of the previous case.
        m_pRealHint->AddHints(0);
        Pointer(c.m_Press[0], c.m_Press[1], c.m_Release[0], c.m_Release[1]);
        EXPECT_EQ(m_pRealHint->OnClick(), c.m_Result);
        EXPECT_EQ(m_pRealHint->m_wCount, c.m_wCountAfter);
        EXPECT_EQ(Counter(), Utf8ToUtf16(std::to_string(c.m_wCountAfter)));
        // A used hint starts the charge again.
        EXPECT_EQ(m_pRealHint->m_fTimer, c.m_Result == eOK ? 0.0f : 123.0f);
        EXPECT_EQ(m_pRealHint->m_nTimerFrame, c.m_Result == eOK ? 0 : c.m_nFrame);
    }
}

TEST_F(CHintTest, TheCountStopsAtTheMaximumAndTheStarThresholdBelowIt)
{
    Load();
    EXPECT_EQ(m_pRealHint->m_wMaxCount, 9);
    EXPECT_EQ(m_pRealHint->m_wStarThreshold, 8);
    EXPECT_EQ(m_pRealHint->m_wStartCount, 9);
    m_pRealHint->m_wCount = 7;
    // 7 + 5 would be 12; the count stops at 9 and the text follows the limited count.
    m_pRealHint->AddHints(5);
    EXPECT_EQ(m_pRealHint->m_wCount, 9);
    EXPECT_EQ(Counter(), u"9");
    m_pRealHint->Unload();
    // The star threshold is held to at most one below the maximum: with a maximum of 5, a given 7
    // and the built-in 8 both become 4, while a given 2 stays.
    const struct
    {
        const char* m_szKeys;
        uint16_t m_wMax, m_wThreshold;
    } cases[] = {
        {"HINT_MAX_COUNT = 5\nHINT_MIN_STAR = 7\n", 5, 4},
        {"HINT_MAX_COUNT = 5\nHINT_MIN_STAR = 2\n", 5, 2},
        {"HINT_MAX_COUNT = 5\n", 5, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szKeys);
        Load(c.m_szKeys);
        EXPECT_EQ(m_pRealHint->m_wMaxCount, c.m_wMax);
        EXPECT_EQ(m_pRealHint->m_wStarThreshold, c.m_wThreshold);
        m_pRealHint->Unload();
    }
}

TEST_F(CHintTest, TheSavedRecordIsSevenBytesAndAnUnsetCountBecomesTheStartCount)
{
    Load("HINT_START_COUNT = 6\n");
    m_pRealHint->m_bEnabled = 0;
    m_pRealHint->m_fTimer = 123.5f;
    m_pRealHint->m_wCount = 4;
    // The layout is one byte for the enabled flag, four for the timer and two for the count,
    // without padding. Saved games depend on this order and size.
    SFileBytes expected;
    expected.U8(0);
    expected.F32(123.5f);
    expected.U16(4);
    CVectorStream saved;
    ASSERT_EQ(m_pRealHint->Save(&saved), eOK);
    ASSERT_EQ(saved.m_Bytes.size(), kHintSavedBytes);
    EXPECT_EQ(saved.m_Bytes, expected.m_Bytes);

    // Builds a record field by field and then cuts it to the wanted length; keeping 6 bytes drops
    // the upper byte of the count.
    const auto record = [](uint8_t enabled, float timer, uint16_t count, size_t keep = kHintSavedBytes) {
        SFileBytes b;
        b.U8(enabled);
        b.F32(timer);
        b.U16(count);
        b.m_Bytes.resize(keep);
        return b.m_Bytes;
    };
    // The frame is not stored but worked out again from the timer: 14 x 123.5 / 300 is 5.76,
    // giving 5. A timer of 1000 is limited to 300 and gives frame 14, and the count 0xFFFF stands
    // for unset and takes the configured 6. Negative, infinite and NaN timers are refused.
    const struct
    {
        const char* m_szName;
        std::vector<uint8_t> m_Bytes;
        RESULT m_Result;
        uint8_t m_bEnabled;
        float m_fTimer;
        uint16_t m_wCount;
        uint8_t m_nFrame;
    } cases[] = {
        {"the record", expected.m_Bytes, eOK, 0, 123.5f, 4, 5},
        {"an unset count", record(1, 0.0f, 0xFFFF), eOK, 1, 0.0f, 6, 0},
        {"a timer beyond the charge", record(1, 1000.0f, 2), eOK, 1, 300.0f, 2, 14},
        {"a negative timer", record(1, -1.0f, 2), eFAILED, 9, 9.0f, 9, 9},
        {"a timer that is not a number", record(1, std::nanf(""), 2), eFAILED, 9, 9.0f, 9, 9},
        {"an infinite timer", record(1, std::numeric_limits<float>::infinity(), 2), eFAILED, 9, 9.0f, 9, 9},
        {"a short record", record(1, 5.0f, 2, 6), eFAILED, 9, 9.0f, 9, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        // The nines mark the fields before the call. A refused record must leave all four as they
        // were, so Restore has to check the whole record before it stores any of it.
        m_pRealHint->m_bEnabled = 9;
        m_pRealHint->m_fTimer = 9.0f;
        m_pRealHint->m_wCount = 9;
        m_pRealHint->m_nTimerFrame = 9;
        CVectorStream stream(c.m_Bytes);
        EXPECT_EQ(m_pRealHint->Restore(&stream), c.m_Result);
        EXPECT_EQ(m_pRealHint->m_bEnabled, c.m_bEnabled);
        EXPECT_EQ(m_pRealHint->m_fTimer, c.m_fTimer);
        EXPECT_EQ(m_pRealHint->m_wCount, c.m_wCount);
        EXPECT_EQ(m_pRealHint->m_nTimerFrame, c.m_nFrame);
        // After a refusal the text is not compared, because the count of 9 was set directly and
        // the text never rebuilt for it.
        if (c.m_Result == eOK)
        {
            EXPECT_EQ(Counter(), Utf8ToUtf16(std::to_string(c.m_wCount)));
        }
    }
}

TEST_F(CHintTest, TheRawBodyNamesTheSoundInTheLowHalfOfItsWord)
{
    Load();
    C3DCallbackContainer* counter = m_pRealHint->m_pCounter;
    // Read as little-endian, the bytes form 0xABCD0007; only 0x0007 is kept as the sound.
    CVectorStream body(std::vector<uint8_t>{0x07, 0x00, 0xCD, 0xAB});
    EXPECT_EQ(m_pRealHint->ReadRaw(&body), eOK);
    EXPECT_EQ(m_pRealHint->m_wSound, 7);
    EXPECT_EQ(m_pRealHint->m_pCounter, counter) << "the word's high half lands nowhere";
    // Three bytes do not fill the word. The sound stays 7 and does not become 5, though the low
    // half could have been read.
    CVectorStream shortBody(std::vector<uint8_t>{0x05, 0x00, 0x00});
    EXPECT_EQ(m_pRealHint->ReadRaw(&shortBody), eFAILED);
    EXPECT_EQ(m_pRealHint->m_wSound, 7);
}

TEST_F(CHintTest, TheSparkleFadesInStaysAndFadesOutOverItsTarget)
{
    WithSounds(4);
    Load();
    m_pRealHint->m_wSound = 2;
    SGameState* gs = m_World.GameState();
    m_World.m_pSharedInfos->m_p3DMath->MatrixTranslate(gs->m_matLevelView, 10.0f, 20.0f, 0.0f);
    // ShowAt's second and third arguments scale the parallax per axis: x moves by 0.4 x 0.5 = 0.2
    // and y by -0.8 x 0.25 = -0.2, so the sparkle lands at 110.2, 219.8 after the view's shift.
    gs->m_vMenuParallax[0] = 0.4f;
    gs->m_vMenuParallax[1] = -0.8f;
    m_pRealHint->m_fTimer = 200.0f;
    Journal().clear();
    const float target[3] = {100.0f, 200.0f, 30.0f};
    Delta(2.0);
    m_pRealHint->ShowAt(target, 0.5f, 0.25f, 1);
    EXPECT_EQ(Noted("sound"), (std::vector<std::string>{"sound 2 Play"}));
    EXPECT_EQ(m_pRealHint->m_fTimer, 0.0f) << "the charge starts again";
    EXPECT_EQ(m_pRealHint->m_bOnTop, 1);
    // One step at once: 2 ticks of the fade-in speed 0.075.
    EXPECT_EQ(m_pRealHint->m_dwSparkleState, uint32_t(HINT_SPARKLE_FADE_IN));
    EXPECT_FLOAT_EQ(m_pRealHint->m_fSparkleProgress, 0.15f);
    EXPECT_EQ(m_pRealHint->m_pSparkle->GetColor() >> 24, 38u) << "0.15 x 255";
    // Placed by the level view at the target moved by the parallax, and turned.
    const float* m = m_pRealHint->m_pSparkle->GetMatrix();
    EXPECT_FLOAT_EQ(m[12], 10.0f + 100.0f + 0.4f * 0.5f);
    EXPECT_FLOAT_EQ(m[13], 20.0f + 200.0f - 0.8f * 0.25f);
    const float angle = m_pRealHint->m_fSparkleAngle;
    // The sparkle turns backwards, by 0.2 over the two ticks, and an angle below 0 is wrapped by
    // adding a full turn.
    EXPECT_FLOAT_EQ(angle, 6.2831855f - 0.2f);
    EXPECT_FLOAT_EQ(m[0], std::cos(angle));

    // Counts the one-tick updates until the state is left; the bound of 1000 keeps a state that
    // never ends from hanging the test.
    const auto stepsIn = [&](uint32_t state) {
        int n = 0;
        Delta(1.0);
        while (m_pRealHint->m_dwSparkleState == state && n < 1000)
        {
            m_pRealHint->UpdateSparkle();
            ++n;
        }
        return n;
    };
    // From 0.15, eleven steps of 0.075 reach 0.975 and the twelfth passes 1, which ends the
    // fade-in with the alpha held at 255.
    EXPECT_EQ(stepsIn(HINT_SPARKLE_FADE_IN), 12);
    EXPECT_EQ(m_pRealHint->m_pSparkle->GetColor() >> 24, 255u);
    // The tolerance of one step leaves room for the rounding of the summed floats.
    EXPECT_NEAR(stepsIn(HINT_SPARKLE_SHOWN), 101, 1);
    AsMemory(m_pRealHint->m_pSparkle)->ClearDraws();
    m_pRealHint->RenderSparkle();
    EXPECT_EQ(AsMemory(m_pRealHint->m_pSparkle)->GetDraws().size(), 1u);
    EXPECT_EQ(stepsIn(HINT_SPARKLE_FADE_OUT), 14);
    EXPECT_EQ(m_pRealHint->m_dwSparkleState, uint32_t(HINT_SPARKLE_IDLE));
    EXPECT_EQ(m_pRealHint->m_pSparkle->GetColor() >> 24, 0u);
    AsMemory(m_pRealHint->m_pSparkle)->ClearDraws();
    m_pRealHint->RenderSparkle();
    EXPECT_TRUE(AsMemory(m_pRealHint->m_pSparkle)->GetDraws().empty());
    // FadeOut takes a shown sparkle to its fade-out; Hide ends it.
    m_pRealHint->ShowAt(target, 0, 0, 0);
    m_pRealHint->FadeOut();
    EXPECT_EQ(m_pRealHint->m_dwSparkleState, uint32_t(HINT_SPARKLE_FADE_OUT));
    // ShowAt had made one step of one tick, so the progress stood near 0.075. FadeOut sets it to
    // 1, and the fade-out starts from full brightness whatever the sparkle had reached.
    EXPECT_EQ(m_pRealHint->m_fSparkleProgress, 1.0f);
    m_pRealHint->Hide();
    EXPECT_EQ(m_pRealHint->m_dwSparkleState, uint32_t(HINT_SPARKLE_IDLE));
    // On an idle sparkle FadeOut does nothing; otherwise a hidden sparkle would flash up at full
    // brightness.
    m_pRealHint->FadeOut();
    EXPECT_EQ(m_pRealHint->m_dwSparkleState, uint32_t(HINT_SPARKLE_IDLE));
}

TEST_F(CHintTest, TheTimerDrawsItsFrameOrTheDisabledLookWithTheCount)
{
    Load();
    m_pRealHint->m_wCount = 3;
    m_pRealHint->AddHints(0);
    m_pRealHint->m_nTimerFrame = 6;
    auto* timer = AsMemory(m_pRealHint->m_pTimerObject);
    // Draws the timer once and returns the picture's record and its place as text. The 99 stands
    // in when nothing was drawn, so the empty list is not indexed.
    const auto drawn = [&](float y) {
        timer->ClearDraws();
        m_pRealHint->RenderTimer(y);
        EXPECT_EQ(timer->GetDraws().size(), 1u);
        const float* m = m_pRealHint->m_pTimerObject->GetMatrix();
        return std::to_string(timer->GetDraws().empty() ? 99 : timer->GetDraws()[0].m_dwRecord) + " at " +
               std::to_string(int(m[12])) + "," + std::to_string(int(m[13]));
    };
    EXPECT_EQ(drawn(0.0f), "6 at 30,738");
    // A height of 0 means the timer's own place, while another height centres it across the screen
    // at x = 512.
    EXPECT_EQ(drawn(200.0f), "6 at 512,200");
    m_pRealHint->SetEnabled(0);
    // Record 15 lies after the charge pictures 0 to 14 and is drawn in place of frame 6, which the
    // timer keeps.
    EXPECT_EQ(drawn(0.0f), "15 at 30,738");
    EXPECT_EQ(std::u16string(m_pRealHint->m_pCounter->GetText()), u"3");
    float at[3];
    m_pRealHint->m_pCounter->GetPosition(at);
    EXPECT_EQ(at[0], 30.0f);
    EXPECT_EQ(at[1], 738.0f);
    // The tutorial's strip: three stages of the charge across the screen.
    timer->ClearDraws();
    m_pRealHint->RenderTimerStrip(100.0f);
    ASSERT_EQ(timer->GetDraws().size(), 3u);
    EXPECT_EQ(timer->GetDraws()[0].m_dwRecord, 6u);
    EXPECT_EQ(timer->GetDraws()[1].m_dwRecord, 10u);
    EXPECT_EQ(timer->GetDraws()[2].m_dwRecord, 14u);
    // Each picture is its cell of the 4 x 4 sheet.
    float uv[2];
    // A picture has four vertices, so picture 6 begins at vertex 24. It sits in column 2 of row 1,
    // which gives 2/4 and 1/4.
    m_pRealHint->m_pTimerObject->GetVertexUV(uv, 4 * 6);
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.25f);
}

// ---- The stars ----

class CStarsTest : public CInterfaceTest
{
};

TEST_F(CStarsTest, TheStarsQuadIsTheSheetsLowerLeftQuarterAndItsReachHalfItsDiagonal)
{
    // The empty text stands for the built-in width of 32 and has to come first, before the
    // external setting is made.
    for (const char* width : {"", "50"})
    {
        SCOPED_TRACE(width);
        if (*width)
            SetExternal(std::string("[HINT]\nSTARS_WIDTH = ") + width + "\n");
        ASSERT_EQ(m_pRealStars->Load(), eOK);
        const float h = *width ? 25.0f : 16.0f;
        EXPECT_EQ(m_pRealStars->m_fHalfWidth, h);
        // The reach is the distance from the centre to a corner, about 22.6 for a half width of
        // 16, so the circle encloses the whole quad.
        EXPECT_FLOAT_EQ(m_pRealStars->m_fReach, h * std::sqrt(2.0f));
        float p[3], uv[2];
        m_pRealStars->m_pObject->GetVertexPosition(p, 0);
        m_pRealStars->m_pObject->GetVertexUV(uv, 0);
        EXPECT_EQ(p[0], -h);
        EXPECT_EQ(p[1], -h);
        EXPECT_EQ(uv[0], 0.0f);
        EXPECT_EQ(uv[1], 0.5f);
        m_pRealStars->m_pObject->GetVertexUV(uv, 3);
        EXPECT_EQ(uv[0], 0.5f);
        EXPECT_EQ(uv[1], 1.0f);
        m_pRealStars->Unload();
        EXPECT_EQ(m_pRealStars->m_pObject, nullptr);
    }
}

TEST_F(CStarsTest, TheRawBodyIsOneWord)
{
    // The star keeps the whole little-endian word, 0x12340003, unlike the hint; the low half is
    // picked out only when the sound is played. A body too short leaves the old word in place.
    CVectorStream body(std::vector<uint8_t>{0x03, 0x00, 0x34, 0x12});
    EXPECT_EQ(m_pRealStars->ReadRaw(&body), eOK);
    EXPECT_EQ(m_pRealStars->m_dwSound, 0x12340003u);
    CVectorStream shortBody(std::vector<uint8_t>{0x01, 0x00});
    EXPECT_EQ(m_pRealStars->ReadRaw(&shortBody), eFAILED);
    EXPECT_EQ(m_pRealStars->m_dwSound, 0x12340003u);
}

TEST_F(CStarsTest, PlaySoundPlaysTheLowHalfOfItsWord)
{
    // 0xFFFF in the low half means no sound, whatever the high half holds. An index past the end
    // falls back to sound 0, so 9 of 4 plays the first, but with an empty list even index 0 must
    // play nothing.
    const struct
    {
        const char* m_szName;
        uint32_t m_dwWord;
        bool m_bAudio;
        float m_fVolume;
        uint16_t m_wSounds;
        std::vector<std::string> m_Played;
    } cases[] = {
        {"its sound", 0xABCD0003, true, 1.0f, 4, {"sound 3 Play"}},
        {"no audio module", 0x00000003, false, 1.0f, 4, {}},
        {"no sound", 0x0000FFFF, true, 1.0f, 4, {}},
        {"no sound in the low half", 0x1234FFFF, true, 1.0f, 4, {}},
        {"the sound volume at 0", 0x00000003, true, 0.0f, 4, {}},
        {"beyond the list: its first sound", 0x00000009, true, 1.0f, 4, {"sound 0 Play"}},
        {"an empty list", 0x00000000, true, 1.0f, 0, {}},
    };
    WithSounds(4);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        m_World.m_pAudioEngine = c.m_bAudio ? m_pAudio.get() : nullptr;
        m_pSounds->m_fVolume = c.m_fVolume;
        m_pSounds->m_nSounds = c.m_wSounds;
        m_pRealStars->m_dwSound = c.m_dwWord;
        Journal().clear();
        m_pRealStars->PlaySound();
        EXPECT_EQ(Noted("sound"), c.m_Played);
    }
    // The last case left the count at 0; it goes back to the number of sounds WithSounds made.
    m_pSounds->m_nSounds = 4;
}

TEST_F(CStarsTest, AFoundStarAddsOneHintUpToTheMaximum)
{
    ASSERT_EQ(m_pRealHint->Load(), eOK);
    ASSERT_EQ(m_pRealStars->Load(), eOK);
    MakeScenes(1);
    ASSERT_EQ(Read(LevelBody(Fields({SParamFields{}}))), eOK);
    // One below the maximum, so the first star raises the count to 9 and the second finds it full.
    // The hit still succeeds then, and the count stays.
    m_pRealHint->m_wCount = 8;
    for (uint16_t expected : {9, 9})
    {
        SLevelStar& star = Level().m_Stars[0];
        // The star is set up afresh in both rounds, active and visible, so the second hit does not
        // depend on what the first left behind.
        star = SLevelStar{{100.0f, 100.0f, 0.0f}, SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE, 1.0f};
        Level().m_wCurrentStar = 0;
        // 0.9 of the reach is about 20.4 to the side, beyond the quad's half width of 16. The hit
        // therefore goes by the distance from the centre and not by the quad's edges.
        EXPECT_EQ(Level().HitTestStar(100.0f + 0.9f * m_pRealStars->m_fReach, 100.0f), eOK);
        EXPECT_EQ(m_pRealHint->m_wCount, expected);
    }
    EXPECT_EQ(std::u16string(m_pRealHint->CounterText()), u"9");
}
} // namespace
