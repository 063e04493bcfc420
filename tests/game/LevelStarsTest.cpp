// The hidden star: its places (spacing, the bands a fixed view crops, the bound on redraws), the next
// place, the click on it in normal and timed mode, its fades, and levels with fewer than two places.
#include "LevelTestSupport.h"

#include <cmath>

using namespace level_tests;

namespace
{
constexpr uint32_t kHalf = 0x80000000u;
constexpr uint32_t kQuarter = 0x40000000u;
constexpr uint32_t kAll = 0xFFFFFFFFu;

class CStarsTest : public CLevelTest
{
  protected:
    void SetUp() override
    {
        CLevelTest::SetUp();
        MakeScenes(2);
        SParamFields fixed;
        fixed.m_dwZoomMode = 1;
        ASSERT_EQ(Read(LevelBody(Fields({SParamFields{}, fixed}))), eOK);
        ASSERT_EQ(Level().StarCount(), 5u); // STARS STARS_COUNT_PER_LEVEL of the built-in text
        m_World.GameState()->m_dwSecondsPerStar = 15;
    }
    // Star k waits at (x, y).
    void Wait(uint16_t k, float x, float y)
    {
        SLevelStar& star = Level().m_Stars[k];
        star = SLevelStar{{x, y, 0.0f}, SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE, 1.0f};
        Level().m_wCurrentStar = k;
    }
    float X(size_t k)
    {
        return Level().m_Stars[k].m_vPosition[0];
    }
    float Y(size_t k)
    {
        return Level().m_Stars[k].m_vPosition[1];
    }
};
} // namespace

// Each place keeps twice the star's reach from the places before it; a point too near is drawn again.
TEST_F(CStarsTest, PlacesKeepTheirSpacing)
{
    Script({0, 0, 0, 0, kHalf, kHalf, kHalf, kHalf, kQuarter, kQuarter, 3 * kQuarter, 3 * kQuarter, 0, kHalf});
    Level().PlaceStars();
    EXPECT_EQ(m_pRandom->Draws(), 14u);
    const float expected[5][2] = {{10, 10}, {512, 384}, {261, 197}, {763, 571}, {10, 384}};
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_FLOAT_EQ(X(k), expected[k][0]) << k;
        EXPECT_FLOAT_EQ(Y(k), expected[k][1]) << k;
        EXPECT_EQ(Level().m_Stars[k].m_vPosition[2], 0.0f);
        EXPECT_EQ(Level().m_Stars[k].m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE));
    }
    // With the generator itself the rule holds for every pair.
    game_test::SetRandomSource(nullptr);
    Level().PlaceStars();
    for (size_t a = 0; a < 5; ++a)
        for (size_t b = a + 1; b < 5; ++b)
            EXPECT_GE(std::hypot(X(a) - X(b), Y(a) - Y(b)), 2.0f * m_pStars->m_fReach) << a << " " << b;
}

// The fit view of a fixed step shows the picture between the menubar and the toolbar: places avoid the
// bands it crops, for the first draw and for the redrawn ones.
TEST_F(CStarsTest, AFixedViewKeepsThePlacesOffTheCroppedBands)
{
    m_pToolbar->m_fMenubarWidth = 60.0f;
    m_pToolbar->m_HeightModes[1].m_fBarHeight = 90.0f;
    m_pToolbar->m_dwHeightMode = 1;
    Level().m_dwCurrentParam = 1;
    Script({0, 0, 0, 0, kAll, kAll});
    Level().PlaceStars();
    // ry = (678 / 768) / (964 / 1024), fit 964 / 1024: the bands are (1 - ry) x 768 / fit = 50.776 high.
    EXPECT_FLOAT_EQ(X(0), 10.0f);
    EXPECT_NEAR(Y(0), 60.776f, 0.01f);
    EXPECT_FLOAT_EQ(X(1), 1014.0f);
    EXPECT_NEAR(Y(1), 707.224f, 0.01f);

    // A free view keeps the whole picture.
    Level().m_dwCurrentParam = 0;
    Script({0, 0});
    Level().PlaceStars();
    EXPECT_FLOAT_EQ(Y(0), 10.0f);
}

TEST_F(CStarsTest, APictureTooSmallForTheSpacingEndsAfterABoundedNumberOfDraws)
{
    m_World.GameState()->m_fBackgroundTextureWidth = 20.0f;
    m_World.GameState()->m_fBackgroundTextureHeight = 20.0f;
    Script({123456});
    Level().PlaceStars();
    // The first place at once, each other one after its 1000 draws of two values.
    EXPECT_EQ(m_pRandom->Draws(), 2u + 4u * 1000u * 2u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(X(k), 10.0f);
}

TEST_F(CStarsTest, TheNextPlaceIsNeverTheCurrentOne)
{
    Level().PlaceStars();
    Level().m_wCurrentStar = 2;
    // 5 places: 0x70000000 x 5 >> 32 is 2, 0xA0000000 x 5 >> 32 is 3.
    Script({0x70000000u, 0xA0000000u, kHalf});
    Level().PickNextStar();
    EXPECT_EQ(Level().m_wCurrentStar, 3u);
    EXPECT_EQ(m_pRandom->Draws(), 3u);
    const SLevelStar& star = Level().m_Stars[3];
    EXPECT_EQ(star.m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_FADING_IN));
    EXPECT_EQ(star.m_fFade, 0.0f);
    EXPECT_NEAR(Level().m_fStarAngle, 3.14159265f, 1e-5f);

    // A source that keeps naming the current place gives up and takes the next one.
    Script({0x70000000u});
    Level().m_wCurrentStar = 2;
    Level().PickNextStar();
    EXPECT_EQ(Level().m_wCurrentStar, 3u);
    EXPECT_EQ(m_pRandom->Draws(), 64u + 1u);
}

TEST_F(CStarsTest, FewerThanTwoPlacesShowNoStar)
{
    for (size_t places : {size_t(0), size_t(1)})
    {
        Level().m_Stars.assign(places, SLevelStar{});
        Level().m_wCurrentStar = kNoStar;
        Script({0});
        Level().PlaceStars();
        Level().PickNextStar();
        EXPECT_EQ(Level().m_wCurrentStar, kNoStar);
        EXPECT_EQ(m_pRandom->Draws(), 0u);
        EXPECT_EQ(Level().HitTestStar(10.0f, 10.0f), eFAILED);
    }
}

struct SStarClick
{
    const char* m_szName;
    uint32_t m_dwMode;
    bool m_bTimedStarDisabled;
    float m_fX, m_fY;
    RESULT m_Result;
    std::vector<std::string> m_Journal;
    bool m_bNextStar;
};

const SStarClick kStarClicks[] = {
    {"NormalGivesAHint", GAME_MODE_NORMAL, false, 255.0f, 225.0f, eOK, {"stars PlaySound", "hint AddHints 1"}, false},
    {"TimedGivesSecondsAndTheNextStar",
     GAME_MODE_TIMED,
     false,
     255.0f,
     225.0f,
     eOK,
     {"stars PlaySound", "timer AddSeconds 15"},
     true},
    {"TimedWithoutTimedStarsGivesAHint",
     GAME_MODE_TIMED,
     true,
     255.0f,
     225.0f,
     eOK,
     {"stars PlaySound", "hint AddHints 1"},
     false},
    {"BeyondTheReachMisses", GAME_MODE_NORMAL, false, 265.0f, 220.0f, eFAILED, {}, false},
};

class CStarClickTest : public CStarsTest, public ::testing::WithParamInterface<SStarClick>
{
};

// The star is drawn at the level view's translation plus the zoomed place: (50, 20) + 2 x (100, 100).
TEST_P(CStarClickTest, TakesTheStarWithinItsReach)
{
    const SStarClick& c = GetParam();
    m_World.GameState()->m_dwMode = c.m_dwMode;
    Level().m_bTimedStarDisabled = c.m_bTimedStarDisabled;
    m_World.m_pSharedInfos->m_p3DMath->MatrixTranslate(m_World.GameState()->m_matLevelView, 50.0f, 20.0f, 0.0f);
    m_World.m_fZoom = 2.0f;
    Wait(1, 100.0f, 100.0f);
    Script({0xA0000000u, 0});
    Journal().clear();
    EXPECT_EQ(Level().HitTestStar(c.m_fX, c.m_fY), c.m_Result);
    EXPECT_EQ(Journal(), c.m_Journal);
    const SLevelStar& star = Level().m_Stars[1];
    if (c.m_Result == eOK)
    {
        EXPECT_EQ(star.m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE | SCENE_OBJECT_WAITING |
                                           SCENE_OBJECT_FADING_OUT));
        EXPECT_EQ(star.m_fFade, 1.0f);
    }
    else
    {
        EXPECT_EQ(star.m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE));
    }
    // A found star that stays current takes no second click.
    if (c.m_Result == eOK && !c.m_bNextStar)
    {
        EXPECT_EQ(Level().HitTestStar(c.m_fX, c.m_fY), eFAILED);
    }
    EXPECT_EQ(Level().m_wCurrentStar, c.m_bNextStar ? 3u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Stars, CStarClickTest, ::testing::ValuesIn(kStarClicks),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST_F(CStarsTest, ADisabledStarTakesNoClick)
{
    Wait(0, 100.0f, 100.0f);
    Level().m_bStarDisabled = true;
    EXPECT_EQ(Level().HitTestStar(100.0f, 100.0f), eFAILED);
    Level().m_bStarDisabled = false;
    Level().m_Stars[0].m_dwFlags &= ~SCENE_OBJECT_ACTIVE;
    EXPECT_EQ(Level().HitTestStar(100.0f, 100.0f), eFAILED);
    EXPECT_TRUE(Journal().empty());
}

// In normal mode the next star shows only when a hint is used with the count at or below the threshold.
TEST_F(CStarsTest, AUsedHintShowsTheNextStarAtTheThreshold)
{
    Wait(1, 100.0f, 100.0f);
    m_pNotingHint->m_wStarThreshold = 3;
    m_pNotingHint->m_wCount = 4;
    Script({0xA0000000u, 0});
    Level().OnHintUsed();
    EXPECT_EQ(Level().m_wCurrentStar, 1u);
    m_pNotingHint->m_wCount = 3;
    Level().OnHintUsed();
    EXPECT_EQ(Level().m_wCurrentStar, 3u);
    // In timed mode the star moves on by its own click.
    m_World.GameState()->m_dwMode = GAME_MODE_TIMED;
    Level().OnHintUsed();
    EXPECT_EQ(Level().m_wCurrentStar, 3u);
}

TEST_F(CStarsTest, FadesEndVisibleOrHidden)
{
    SGameState* gs = m_World.GameState();
    gs->m_fStarFadeInSpeed = 0.3f;
    gs->m_fObjectFadeOutSpeed = 0.4f;
    m_World.m_pSharedInfos->m_dFrameDelta = 1.0;
    Level().PickNextStar();
    SLevelStar& star = Level().m_Stars[Level().m_wCurrentStar];
    for (int frame = 0; frame < 3; ++frame)
        Level().UpdateStars();
    EXPECT_NEAR(star.m_fFade, 0.9f, 1e-6f);
    EXPECT_EQ(star.m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_FADING_IN));
    Level().UpdateStars();
    EXPECT_EQ(star.m_fFade, 1.0f);
    EXPECT_EQ(star.m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_VISIBLE));
    star.m_dwFlags |= SCENE_OBJECT_FADING_OUT | SCENE_OBJECT_WAITING;
    for (int frame = 0; frame < 3; ++frame)
        Level().UpdateStars();
    EXPECT_EQ(star.m_fFade, 0.0f);
    EXPECT_EQ(star.m_dwFlags, uint32_t(SCENE_OBJECT_ACTIVE | SCENE_OBJECT_WAITING));
}

// The star is drawn turned by its angle at the level view's translation plus the zoomed place, at its fade's
// alpha while it fades.
TEST_F(CStarsTest, TheStarIsDrawnWhereItIsHit)
{
    C3DEngine* renderer = WorldRenderer(m_World.m_pSharedInfos);
    C3DObject* object = renderer->CreateObject(kSceneObjectFlags, kSceneDisplayRenderFlags);
    ASSERT_NE(object, nullptr);
    m_pStars->m_pObject = object;
    m_World.m_pSharedInfos->m_p3DMath->MatrixTranslate(m_World.GameState()->m_matLevelView, 50.0f, 20.0f, 0.0f);
    m_World.m_fZoom = 2.0f;
    Wait(1, 100.0f, 100.0f);
    Level().m_fStarAngle = 0.5f;
    Level().m_Stars[1].m_dwFlags |= SCENE_OBJECT_FADING_IN;
    Level().m_Stars[1].m_fFade = 0.5f;
    Level().RenderStar();
    const float* m = object->GetMatrix();
    EXPECT_FLOAT_EQ(m[12], 250.0f);
    EXPECT_FLOAT_EQ(m[13], 220.0f);
    EXPECT_NEAR(m[0], std::cos(0.5f), 1e-6f);
    EXPECT_EQ(object->GetColor(), 0x7FFFFFFFu);
    // Found and faded out: not drawn, so nothing changes.
    object->SetColor(0);
    Level().m_Stars[1].m_dwFlags = SCENE_OBJECT_ACTIVE | SCENE_OBJECT_WAITING;
    Level().RenderStar();
    EXPECT_EQ(object->GetColor(), 0u);
    m_pStars->m_pObject = nullptr;
    renderer->DeleteObject(object);
}
