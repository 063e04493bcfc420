// The background screens: which intro logos and splash pictures show and in what order, the logo timers,
// the mirrored loading marks, the order of the overlays, the penalty colour, the level picture, and every
// texture gone again after the intro, the returns to the main menu and Unload.
#include "ScreenTestSupport.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/Random.h"
#include "game/interface/Background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace screens_test;

namespace
{
class CBackgroundTest : public CScreenTest
{
  public:
    void TearDown() override
    {
        m_pBg->Unload();
        CScreenTest::TearDown();
    }
    void Name(uint32_t logo, const char16_t* name)
    {
        WStrCopy(State().m_szLogoNames[logo], name);
    }
    // Logo n's key in the parameters names the picture "<n>.png", which is in the packer.
    std::string LogoKeys()
    {
        std::string lines;
        for (const char* name : {"A", "B", "C", "D"})
        {
            lines += std::string("LOGO_TEXTURE_") + name + " = logo_" + name + ".png\n";
            Declare(Utf8ToUtf16(std::string("logo_") + name + ".png"));
        }
        return lines;
    }
    // A splash file of the data folder, known to the fake decoder by its path.
    void Splash(uint32_t n)
    {
        const std::string name = "splashscreen_" + std::to_string(n) + "_1024x768.jpg";
        m_Folder.Write(name, std::string("JPEG"));
        m_pEngine->m_KnownPictures.insert(m_Folder.Engine(name));
    }
    std::string Logo() const
    {
        return NameOf(m_pBg->m_pLogoTexture);
    }

    std::unique_ptr<CBackground> m_pBg = std::make_unique<CBackground>(Infos());
};

// A picture name without the data folder: the splash pictures' paths keep only their file name.
std::string Short(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}
} // namespace

TEST_F(CBackgroundTest, TheLogosAndSplashesShowInTheirOrder)
{
    struct SCase
    {
        const char* m_szLabel;
        const char16_t* m_Names[4];
        bool m_bSplash1, m_bSplash2;
        uint32_t m_dwFirstState;
        std::vector<std::string> m_Shown; // each intro state's picture, in state order
    };
    const SCase cases[] = {
        {"the built-in names", {u"", u"A", u"B", u"C"}, false, false, 2, {"logo_A.png", "logo_B.png", "logo_C.png"}},
        {"splash 1 before them",
         {u"", u"A", u"B", u"C"},
         true,
         false,
         1,
         {"splashscreen_1_1024x768.jpg", "logo_A.png", "logo_B.png", "logo_C.png"}},
        {"splash 2 for logo 2",
         {u"", u"", u"B", u"C"},
         false,
         true,
         2,
         {"splashscreen_2_1024x768.jpg", "logo_B.png", "logo_C.png"}},
        {"both splashes replace logos 1 and 2",
         {u"A", u"B", u"C", u"D"},
         true,
         true,
         1,
         {"splashscreen_1_1024x768.jpg", "splashscreen_2_1024x768.jpg", "logo_C.png", "logo_D.png"}},
        {"gaps are passed over", {u"A", u"", u"", u"D"}, false, false, 1, {"logo_A.png", "logo_D.png"}},
        {"nothing at all", {u"", u"", u"", u""}, false, false, 3, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_szLabel);
        // A background of its own for each case, over a data folder without splash files.
        m_pBg->Unload();
        m_pBg = std::make_unique<CBackground>(Infos());
        for (const char* file : {"splashscreen_1_1024x768.jpg", "splashscreen_2_1024x768.jpg"})
            std::remove(m_Folder.Host(file).c_str());
        AddParameters("[LOGOS_INTRO]", LogoKeys());
        for (uint32_t logo = 0; logo < 4; ++logo)
            Name(logo, c.m_Names[logo]);
        for (uint32_t n = 1; n <= 2; ++n)
            if ((n == 1 && c.m_bSplash1) || (n == 2 && c.m_bSplash2))
                Splash(n);
        ASSERT_EQ(m_pBg->Load(), eOK);
        EXPECT_EQ(m_pBg->m_bSplash1, c.m_bSplash1 ? 1 : 0);
        EXPECT_EQ(m_pBg->m_bSplash2, c.m_bSplash2 ? 1 : 0);
        ASSERT_EQ(m_pBg->m_dwCurrentLogo + 1, c.m_dwFirstState);

        // The intro states as the world walks them: the first is preloaded, each later one with a picture
        // loads its own; a state's ShowLogo again changes nothing.
        std::vector<std::string> shown;
        RESULT (CBackground::*show[4])
        () = {&CBackground::ShowLogo, &CBackground::ShowLogo2, &CBackground::ShowLogo3, &CBackground::ShowLogo4};
        for (uint32_t state = c.m_dwFirstState; state <= 4; ++state)
        {
            const uint32_t logo = state - 1;
            const bool has = c.m_Names[logo][0] || (logo == 0 && c.m_bSplash1) || (logo == 1 && c.m_bSplash2);
            if (!has)
                continue;
            EXPECT_EQ(((*m_pBg).*show[logo])(), state == c.m_dwFirstState ? eFAILED : eOK) << state;
            EXPECT_EQ(((*m_pBg).*show[logo])(), eFAILED) << "already current";
            shown.push_back(Short(Logo()));
        }
        EXPECT_EQ(shown, c.m_Shown);
    }
}

TEST_F(CBackgroundTest, OnlySplash2KeepsLogo1ToItsName)
{
    AddParameters("[LOGOS_INTRO]", LogoKeys());
    Splash(2);
    ASSERT_EQ(m_pBg->Load(), eOK);
    EXPECT_EQ(m_pBg->m_dwCurrentLogo, 1u);
    EXPECT_EQ(Short(Logo()), "splashscreen_2_1024x768.jpg");
    EXPECT_EQ(m_pBg->ShowLogo(), eFAILED) << "no logo-1 name and no splash 1";
}

TEST_F(CBackgroundTest, SplashesAreLookedForOnTheDesktopPlatformsOnlyAndAtTheVirtualSize)
{
    Splash(1);
    m_Folder.Write("splashscreen_2_800x600.jpg", std::string("JPEG"));
    m_World.m_dwPlatformIndex = 3; // iPhone
    ASSERT_EQ(m_pBg->Load(), eOK);
    EXPECT_EQ(m_pBg->m_bSplash1, 0);
    m_pBg->Unload();

    m_World.m_dwPlatformIndex = 1; // MacOS
    ASSERT_EQ(m_pBg->Load(), eOK);
    EXPECT_EQ(m_pBg->m_bSplash1, 1);
    EXPECT_EQ(m_pBg->m_bSplash2, 0) << "only the virtual size counts";
}

TEST_F(CBackgroundTest, ALogoWhosePictureIsMissingFailsTheLoad)
{
    Name(1, u"PUBLISHER");
    Entries().erase(u"textures/logo_publisher.png");
    EXPECT_EQ(m_pBg->Load(), eFAILED);
    m_pBg->Unload();

    Name(1, u"NOBODY"); // no LOGO_TEXTURE_NOBODY key
    EXPECT_EQ(m_pBg->Load(), eFAILED);
}

TEST_F(CBackgroundTest, TheLogoTimerEndsALogoAfterItsDurationOrAtTheNextStepOnceSkipped)
{
    AddParameters("[LOGOS_INTRO]", "LOGOS_SECONDS_SHOWED = 2\n");
    ASSERT_EQ(m_pBg->Load(), eOK);
    EXPECT_EQ(m_pBg->m_fLogoDuration, 60.0f);
    for (int tick = 1; tick <= 60; ++tick)
        ASSERT_EQ(m_pBg->StepLogoTimerRestart(), 0u) << tick;
    EXPECT_EQ(m_pBg->StepLogoTimerRestart(), 1u) << "past 60 ticks";
    EXPECT_EQ(m_pBg->m_fLogoTimer, 0.0f) << "the next logo starts at 0";

    // The plain form keeps running past the duration.
    m_pBg->m_fLogoTimer = 59.5f;
    EXPECT_EQ(m_pBg->StepLogoTimer(), 1u);
    EXPECT_EQ(m_pBg->StepLogoTimer(), 1u);
    EXPECT_EQ(m_pBg->m_fLogoTimer, 61.5f);

    m_pBg->m_fLogoTimer = 3.0f;
    EXPECT_EQ(m_pBg->SkipLogo(), eFAILED);
    EXPECT_EQ(m_pBg->StepLogoTimerRestart(), 1u) << "a skip ends the logo at the next step";
    EXPECT_EQ(m_pBg->StepLogoTimerRestart(), 0u);
}

TEST_F(CBackgroundTest, TheLoadingMarksAreMirroredByTheTopBitOfTheirRandomValue)
{
    const auto mirrored = [this](uint32_t indicator) {
        float uv[2];
        AsMemory(m_pBg->m_pLoading)->GetVertexUV(uv, 4 * indicator);
        return uv[0] == 1.0f;
    };
    const auto expected = [](uint32_t seed, int draws) {
        SSharedInfos other;
        InitSharedInfos(other);
        RandomSeed(&other, seed);
        std::vector<bool> top;
        for (int i = 0; i < draws; ++i)
            top.push_back((RandomNext(&other) >> 31) != 0);
        return top;
    };
    ASSERT_EQ(m_pBg->Load(), eOK);
    EXPECT_FALSE(mirrored(0));
    EXPECT_FALSE(mirrored(1));
    for (uint32_t seed : {1u, 7u, 20260101u, 0xDEADBEEFu})
    {
        RandomSeed(Infos(), seed);
        m_pBg->ShuffleLoadingMirrors();
        const std::vector<bool> top = expected(seed, 2);
        EXPECT_EQ(mirrored(0), top[0]) << seed;
        EXPECT_EQ(mirrored(1), top[1]) << seed;
        // A mirrored mark runs u from 1 to 0 along each row.
        float left[2], right[2];
        AsMemory(m_pBg->m_pLoading)->GetVertexUV(left, 0);
        AsMemory(m_pBg->m_pLoading)->GetVertexUV(right, 1);
        EXPECT_EQ(left[0] + right[0], 1.0f);
    }

    // With the small mark's random byte clear only the big one draws a value.
    m_pBg->Unload();
    AddParameters("[LOADING]", "LOADING_SMALL_ENABLE_RANDOM = 0\n");
    ASSERT_EQ(m_pBg->Load(), eOK);
    for (uint32_t seed = 0; seed < 16; ++seed)
    {
        RandomSeed(Infos(), seed);
        m_pBg->ShuffleLoadingMirrors();
        EXPECT_FALSE(mirrored(0));
        EXPECT_EQ(mirrored(1), expected(seed, 1)[0]) << seed;
    }
}

TEST_F(CBackgroundTest, TheIndicatorsSitWhereTheParametersPutThem)
{
    ASSERT_EQ(m_pBg->Load(), eOK);
    float p[3];
    // The small one: side 128 about (938, 652); the big one keeps the code's side of 1 unit (the built-in
    // text gives LOADING_BIG_SIZE_WIDTH and _HEIGHT, which nothing reads) about (512, 384).
    AsMemory(m_pBg->m_pLoading)->GetVertexPosition(p, 0);
    EXPECT_EQ(p[0], 874.0f);
    EXPECT_EQ(p[1], 588.0f);
    AsMemory(m_pBg->m_pLoading)->GetVertexPosition(p, 3);
    EXPECT_EQ(p[0], 1002.0f);
    EXPECT_EQ(p[1], 716.0f);
    AsMemory(m_pBg->m_pLoading)->GetVertexPosition(p, 4);
    EXPECT_EQ(p[0], 511.5f);
    EXPECT_EQ(p[1], 383.5f);
    AsMemory(m_pBg->m_pLoading)->GetVertexPosition(p, 7);
    EXPECT_EQ(p[0], 512.5f);
    EXPECT_EQ(p[1], 384.5f);
    // The screen quads cover the screen about the object's place at its centre.
    AsMemory(m_pBg->m_pScreen)->GetVertexPosition(p, 12);
    EXPECT_EQ(p[0], -512.0f);
    EXPECT_EQ(p[1], -384.0f);
    const float* m = m_pBg->m_pScreen->GetMatrix();
    EXPECT_EQ(m[12], 512.0f);
    EXPECT_EQ(m[13], 384.0f);
}

TEST_F(CBackgroundTest, OverlaysDrawPictureBlackSmallBigInThatOrder)
{
    ASSERT_EQ(m_pBg->Load(), eOK);
    C3DObject* screen = m_pBg->m_pScreen;
    C3DObject* loading = m_pBg->m_pLoading;
    for (bool named : {false, true})
    {
        if (named)
        {
            Declare(u"pictures/cellar.png");
            ASSERT_EQ(m_pBg->SetDialogBackground("pictures/cellar.png"), eOK);
        }
        EXPECT_EQ(m_pBg->HasDialogBackground(), named);
        for (uint32_t flags = 0; flags < 16; ++flags)
        {
            const uint8_t small = flags & 1, big = (flags >> 1) & 1, black = (flags >> 2) & 1, picture = flags >> 3;
            TakeGroupDraws(screen);
            TakeGroupDraws(loading);
            m_pBg->RenderOverlays(small, big, black, picture);
            // Every draw of both objects, in the order made: "picture", "black", "small", "big".
            std::vector<std::pair<uint32_t, std::string>> order;
            for (const SGroupDraw& d : TakeGroupDraws(screen))
            {
                order.push_back({d.m_dwSequence, d.m_dwGroup == 2 ? "picture" : "black"});
                EXPECT_EQ(d.m_dwColor, d.m_dwGroup == 2 ? 0xFFFFFFFFu : 0xFF000000u);
            }
            for (const SGroupDraw& d : TakeGroupDraws(loading))
                order.push_back({d.m_dwSequence, d.m_dwGroup == 0 ? "small" : "big"});
            std::sort(order.begin(), order.end());
            std::vector<std::string> drawn;
            for (const auto& o : order)
                drawn.push_back(o.second);
            std::vector<std::string> expected;
            if (picture && named)
                expected.push_back("picture");
            if (black)
                expected.push_back("black");
            if (small)
                expected.push_back("small");
            if (big)
                expected.push_back("big");
            EXPECT_EQ(drawn, expected) << "flags " << flags << (named ? " with a picture" : "");
        }
    }
}

TEST_F(CBackgroundTest, PenaltyBlackFadeAndWaitScreenDrawTheirGroupsInTheirColours)
{
    AddParameters("[ABUSE]", "ABUSE_COLOR_A = 200\nABUSE_COLOR_R = 300\nABUSE_COLOR_G = 2\nABUSE_COLOR_B = 3\n");
    ASSERT_EQ(m_pBg->Load(), eOK);
    // Each channel keeps its low 8 bits: 300 is 44 and does not reach alpha.
    EXPECT_EQ(m_pBg->m_dwPenaltyColor, 0xC82C0203u);
    m_pBg->RenderPenaltyOverlay();
    m_pBg->RenderBlackFade(0x180); // only the byte counts
    m_pBg->RenderLogo();
    m_pBg->RenderWaitScreen();
    const std::vector<SGroupDraw> screen = TakeGroupDraws(m_pBg->m_pScreen);
    ASSERT_EQ(screen.size(), 4u);
    const std::pair<uint32_t, uint32_t> expected[] = {
        {1, 0xC82C0203u}, {3, 0x80000000u}, {0, 0xFFFFFFFFu}, {3, 0xFF000000u}};
    for (size_t i = 0; i < screen.size(); ++i)
    {
        EXPECT_EQ(screen[i].m_dwGroup, expected[i].first) << i;
        EXPECT_EQ(screen[i].m_dwColor, expected[i].second) << i;
    }
    // The groups' textures: the logo, the background twice, the level picture.
    EXPECT_EQ(screen[0].m_pTexture, m_pBg->m_pBackgroundTexture);
    EXPECT_EQ(screen[2].m_pTexture, m_pBg->m_pLogoTexture);
    EXPECT_EQ(m_pBg->m_pScreen->GetGroupTexture(2, 0), m_pBg->m_pPictureTexture);
    const std::vector<SGroupDraw> loading = TakeGroupDraws(m_pBg->m_pLoading);
    ASSERT_EQ(loading.size(), 1u);
    EXPECT_EQ(loading[0].m_dwGroup, 1u) << "the wait screen's big mark";
}

TEST_F(CBackgroundTest, TheLevelPictureLoadsOncePerName)
{
    ASSERT_EQ(m_pBg->Load(), eOK);
    Declare(u"a.png");
    Declare(u"b.png");
    const int made = m_pEngine->m_nTexturesMade;
    ASSERT_EQ(m_pBg->SetDialogBackground("a.png"), eOK);
    EXPECT_EQ(NameOf(m_pBg->m_pPictureTexture), "a.png");
    // Hidden from the packer now, it is still there: the same name is not loaded again.
    Entries().erase(u"a.png");
    EXPECT_EQ(m_pBg->SetDialogBackground("a.png"), eOK);
    EXPECT_EQ(m_pBg->SetDialogBackground("b.png"), eOK);
    EXPECT_EQ(NameOf(m_pBg->m_pPictureTexture), "b.png");
    EXPECT_EQ(m_pBg->SetDialogBackground("a.png"), eFAILED);
    EXPECT_EQ(m_pBg->SetDialogBackground(nullptr), eFAILED);
    EXPECT_EQ(m_pEngine->m_nTexturesMade, made) << "the level picture texture is refilled, not replaced";
}

TEST_F(CBackgroundTest, TheRefilledTexturesAreNotHandedToSharedLoadsOfTheirName)
{
    Name(1, u"PUBLISHER");
    ASSERT_EQ(m_pBg->Load(), eOK);
    ASSERT_EQ(Short(NameOf(m_pBg->m_pLogoTexture)), "logo_publisher.png");
    SPackerFile entry{};
    WStrCopy(entry.m_szName, u"textures/logo_publisher.png");
    C3DTexture* shared = m_pEngine->LoadTextureFromPacker(TEXTURE_SHARED, 100, &entry);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, m_pBg->m_pLogoTexture);
    m_pEngine->DeleteTexture(shared);
}

TEST_F(CBackgroundTest, EveryTextureGoesAfterTheIntroTheReturnsToTheMenuAndUnload)
{
    Name(1, u"PUBLISHER");
    Name(2, u"STUDIO");
    const int before = m_pEngine->m_nTexturesAlive;
    ASSERT_EQ(m_pBg->Load(), eOK);
    EXPECT_EQ(m_pBg->ShowLogo3(), eOK);
    Declare(u"cellar.png");
    ASSERT_EQ(m_pBg->SetDialogBackground("cellar.png"), eOK);
    const int loaded = m_pEngine->m_nTexturesAlive;
    // Each return to the main menu frees the logo: the first time it goes, later ones do nothing.
    for (int back = 0; back < 3; ++back)
    {
        m_pBg->FreeLogo();
        EXPECT_EQ(m_pBg->m_pLogoTexture, nullptr);
        EXPECT_EQ(m_pBg->m_pScreen->GetGroupTexture(0, 0), nullptr);
        EXPECT_EQ(m_pEngine->m_nTexturesAlive, loaded - 1) << back;
    }
    EXPECT_EQ(m_pBg->ShowLogo2(), eFAILED) << "no logo texture to fill";
    m_pBg->RenderLogo(); // draws the empty group, and does not crash
    ASSERT_EQ(m_pBg->Unload(), eOK);
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, before);
    EXPECT_EQ(m_pBg->Unload(), eOK) << "a second Unload has nothing left to free";
}

TEST_F(CBackgroundTest, AFailedLoadLeavesNothingBehindOnceUnloaded)
{
    const int before = m_pEngine->m_nTexturesAlive;
    for (const char16_t* missing : {u"textures/loading_big.png", u"textures/background.png"})
    {
        SCOPED_TRACE(Utf16ToUtf8(missing));
        Entries().erase(missing);
        EXPECT_EQ(m_pBg->Load(), eFAILED);
        m_pBg->Unload();
        EXPECT_EQ(m_pEngine->m_nTexturesAlive, before);
        Declare(missing);
    }
    m_pEngine->m_bFailNextObject = true;
    EXPECT_EQ(m_pBg->Load(), eFAILED);
    m_pBg->Unload();
    EXPECT_EQ(m_pEngine->m_nTexturesAlive, before);
}
