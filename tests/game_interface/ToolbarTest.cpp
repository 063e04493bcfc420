// The toolbar on the fake renderer with a font of one unit per glyph at scale 1 (the toolbar's font size 10
// x 20 makes each character 10 wide): Load and the menubar's picture name, the list with its fades and
// count-down, RemoveObject's cases, the reveal limit, the automatic scroll, the height modes, the menubar's
// buttons and the pointer's boundaries, the pictures of the images mode, and the saved block.
#include "tests/game_interface/ToolbarTestSupport.h"

#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectMemory.h"
#include "game/LevelHiddenObjects.h"
#include "game/interface/DialogFrame.h"

namespace
{
using namespace interface_tests;

constexpr float kFade[2] = {1.0f, 1.0f};

class CToolbarTest : public CInterfaceTest
{
  protected:
    void Load()
    {
        ASSERT_EQ(m_pBar->Load(), eOK);
        m_pBar->m_dwRevealLimit = 8;
    }
    // n objects of key, fading in.
    void Add(uint32_t key, uint32_t n = 1, uint8_t fade = 1)
    {
        for (uint32_t i = 0; i < n; ++i)
            m_pBar->AddObject(key, 0, uint16_t(key), kFade, fade);
    }
    void Frames(int n, double delta = 1.0)
    {
        Delta(delta);
        for (int i = 0; i < n; ++i)
            m_pBar->Update();
    }
    // Frames until the first entry's state changes; how many it took (at most limit).
    int FramesToLeave(uint32_t state, int limit = 1000)
    {
        Delta(1.0);
        for (int i = 1; i <= limit; ++i)
        {
            m_pBar->Update();
            if (!m_pBar->FirstEntry() || m_pBar->FirstEntry()->m_dwState != state)
                return i;
        }
        return -1;
    }
};

TEST_F(CToolbarTest, LoadTakesTheMenubarWidthFromItsPictureName)
{
    Load();
    EXPECT_EQ(m_pBar->m_fMenubarWidth, 60.0f);
    EXPECT_EQ(m_pBar->m_fStripWidth, 1024.0f - 60.0f - 2 * 20.0f);
    EXPECT_EQ(m_pBar->m_dwHeightMode, 0u);
    EXPECT_EQ(m_pBar->StripTop(), 768.0f - 45.0f);
    // The menubar's quad covers the size its name carries.
    float corner[3];
    AsMemory(m_pBar->m_pMenubar)->GetVertexPosition(corner, 3);
    EXPECT_EQ(corner[0], 60.0f);
    EXPECT_EQ(corner[1], 768.0f);
    // Without its size in the name the picture cannot be placed.
    m_pBar->Unload();
    SetGameKeys({{"MENUBAR_TEXTURE_FILE_NAME", "menubar.png"}});
    EXPECT_EQ(m_pBar->Load(), eFAILED);
    EXPECT_TRUE(Logged("CToolbar::Load \"menubar.png\" invalid file format, must be \"name.WidthxHeight.ext\""));
}

TEST_F(CToolbarTest, EntriesFadeInCountDownAndFadeOut)
{
    Load();
    Add(0, 3);
    Add(1);
    // One entry of three lamps: "3 x lamp".
    ASSERT_EQ(Keys(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(m_pBar->GetObjectCount(), 4u);
    const SToolbarEntry first = Entries()[0];
    EXPECT_EQ(first.m_dwCount, 3u);
    EXPECT_EQ(first.m_fTextWidth, 80.0f);
    EXPECT_EQ(first.m_fTextHeight, 20.0f);
    EXPECT_EQ(m_pBar->GetObjectState(0), 0) << "placed by the first frame";
    // The built-in fade-in speed 0.075 reaches state 1 on frame 14.
    EXPECT_EQ(FramesToLeave(TOOLBAR_ENTRY_FADE_IN), 14);
    EXPECT_EQ(m_pBar->GetObjectState(0), 1);
    EXPECT_EQ(m_pBar->m_dwRunningCount, 2u);

    // Down to "lamp": the shorter text closes its gap of 40 over the render speed.
    EXPECT_FALSE(m_pBar->RemoveObject(0, 1));
    EXPECT_FALSE(m_pBar->RemoveObject(0, 1));
    EXPECT_EQ(Entries()[0].m_fTextWidth, 40.0f);
    EXPECT_EQ(Entries()[0].m_fShrink, 40.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Entries()[1].m_fShift, -40.0f * (1.0f - 0.075f)) << "the next entry waits at the old width";
    Frames(20);
    EXPECT_EQ(Entries()[0].m_fShrink, 0.0f);
    EXPECT_EQ(Entries()[1].m_fShift, 0.0f);

    // The last lamp found: highlighted, faded out, then gone, with the rest of the row closing up.
    EXPECT_FALSE(m_pBar->RemoveObject(0, 1));
    EXPECT_EQ(Entries()[0].m_dwState, uint32_t(TOOLBAR_ENTRY_FOUND));
    EXPECT_EQ(m_pBar->GetObjectCount(), 1u);
    const int highlight = FramesToLeave(TOOLBAR_ENTRY_FOUND);
    EXPECT_NEAR(highlight, 41, 1);
    EXPECT_TRUE(m_pBar->m_bBusy);
    EXPECT_EQ(FramesToLeave(TOOLBAR_ENTRY_FADE_OUT), 14);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_pBar->GetEntryCount(), 1u);
    // The key's last object empties the list: the entry fades first, and the answer says so at once.
    EXPECT_TRUE(m_pBar->RemoveObject(1, 1));
    Frames(100);
    EXPECT_EQ(m_pBar->FirstEntry(), nullptr);
    EXPECT_FALSE(m_pBar->m_bBusy);
}

TEST_F(CToolbarTest, TheSpeedFactorPacesEveryStateButTheFlash)
{
    Load();
    Add(0);
    Frames(20);
    for (float factor : {1.0f, 0.25f})
    {
        SCOPED_TRACE(factor);
        m_pBar->m_fSpeedFactor = factor;
        m_pBar->MarkObjectFound(0);
        EXPECT_EQ(Entries()[0].m_dwState, uint32_t(TOOLBAR_ENTRY_FLASH));
        EXPECT_NEAR(FramesToLeave(TOOLBAR_ENTRY_FLASH), 41, 1);
        EXPECT_EQ(Entries()[0].m_dwState, uint32_t(TOOLBAR_ENTRY_SHOWN));
    }
    // The highlight of a find takes twice as long at half the speed.
    m_pBar->m_fSpeedFactor = 0.5f;
    EXPECT_TRUE(m_pBar->RemoveObject(0, 1));
    EXPECT_NEAR(FramesToLeave(TOOLBAR_ENTRY_FOUND), 81, 1);
}

TEST_F(CToolbarTest, RemoveObjectCases)
{
    const struct
    {
        const char* m_szName;
        uint32_t m_dwMode;
        uint8_t m_bReplace;
        uint32_t m_dwCounts[2]; // of keys 0 and 1; 0: no entry
        uint32_t m_dwKey;
        uint8_t m_bFade;
        bool m_bResult;
        std::vector<uint32_t> m_Keys; // left on the list
        uint32_t m_dwState;           // of key 0's entry when it stays
    } cases[] = {
        {"an unknown key", 0, 1, {1, 0}, 7, 1, false, {0}, TOOLBAR_ENTRY_SHOWN},
        {"one of two", 0, 1, {2, 0}, 0, 1, false, {0}, TOOLBAR_ENTRY_SHOWN},
        {"the last, no fade, alone", 0, 1, {1, 0}, 0, 0, true, {}, 0},
        {"the last, no fade, with another", 0, 1, {1, 1}, 0, 0, false, {1}, 0},
        {"the last, fading, alone", 0, 1, {1, 0}, 0, 1, true, {0}, TOOLBAR_ENTRY_FOUND},
        {"the last, fading, with another", 0, 1, {1, 1}, 0, 1, false, {0, 1}, TOOLBAR_ENTRY_FOUND},
        {"the last, fading, images mode", 1, 1, {1, 1}, 0, 1, false, {0, 1}, TOOLBAR_ENTRY_FADE_OUT},
        {"no replace flag, alone", 0, 0, {1, 0}, 0, 1, true, {}, 0},
        {"no replace flag, with another", 0, 0, {1, 1}, 0, 1, false, {0, 1}, TOOLBAR_ENTRY_FOUND},
    };
    Load();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        m_pBar->ClearObjects();
        m_pBar->SetHeightMode(c.m_dwMode);
        m_pBar->m_bReplace = c.m_bReplace;
        Add(0, c.m_dwCounts[0], 0);
        Add(1, c.m_dwCounts[1], 0);
        m_pBar->m_fScrollOffset = -5.0f;
        m_pBar->m_dwAutoScrollState = 2;
        EXPECT_EQ(m_pBar->RemoveObject(c.m_dwKey, c.m_bFade), c.m_bResult);
        EXPECT_EQ(Keys(), c.m_Keys);
        if (!c.m_Keys.empty() && c.m_Keys[0] == 0)
        {
            EXPECT_EQ(Entries()[0].m_dwState, c.m_dwState);
        }
    }
    // An unknown key resets the scroll.
    m_pBar->ClearObjects();
    Add(0);
    m_pBar->m_fScrollOffset = -5.0f;
    m_pBar->m_dwAutoScrollState = 2;
    m_pBar->RemoveObject(9, 1);
    EXPECT_EQ(m_pBar->m_fScrollOffset, 0.0f);
    EXPECT_EQ(m_pBar->m_dwAutoScrollState, 0u);
    // One of two: the count's text goes and the scroll comes back; the gap to close is the count's width (in
    // the images mode the whole old text, which is the count alone).
    for (uint32_t mode : {1u, 0u})
    {
        m_pBar->ClearObjects();
        m_pBar->SetHeightMode(mode);
        Add(0, 2, 0);
        EXPECT_FALSE(m_pBar->RemoveObject(0, 1));
        EXPECT_EQ(m_pBar->m_dwAutoScrollState, 3u);
        EXPECT_EQ(Entries()[0].m_fShrink, 40.0f) << mode;
        EXPECT_EQ(Entries()[0].m_fProgress, 1.0f);
    }
}

TEST_F(CToolbarTest, AnEntryThatDoesNotFitMovesToTheEndWhileTheRevealLimitAllows)
{
    SetNames({std::u16string(50, u'a'), std::u16string(60, u'b'), u"key"});
    Load();
    Add(0);
    Add(1);
    Add(2);
    // x starts at 80: 80 + 500 fits, then 620 + 600 reaches the strip's 924; "key" takes its place.
    Frames(1);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(m_pBar->GetObjectState(1), 0);
    EXPECT_EQ(m_pBar->GetObjectState(2), 1);
    Frames(1);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 2, 1}));
    // Beyond the reveal limit nothing moves and nothing more shows.
    m_pBar->ClearObjects();
    m_pBar->m_dwRevealLimit = 1;
    Add(0);
    Add(1);
    Add(2);
    Frames(1);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(m_pBar->GetObjectState(1) + m_pBar->GetObjectState(2), 0);
    // The first entry always shows, however wide.
    m_pBar->ClearObjects();
    SetNames({std::u16string(100, u'a')});
    Add(0);
    Frames(1);
    EXPECT_EQ(m_pBar->GetObjectState(0), 1);
}

TEST_F(CToolbarTest, AnOverLongEntryScrollsThroughTheFourStates)
{
    SetNames({std::u16string(100, u'a')}); // 1000 wide: 76 beyond the strip
    Load();
    Add(0, 1, 0);
    std::vector<std::pair<uint32_t, int>> changes; // (new state, frame)
    uint32_t state = m_pBar->m_dwAutoScrollState;
    float lowest = 0.0f;
    Delta(1.0);
    for (int frame = 1; frame <= 400; ++frame)
    {
        m_pBar->Update();
        lowest = std::min(lowest, m_pBar->m_fScrollOffset);
        if (m_pBar->m_dwAutoScrollState != state)
        {
            state = m_pBar->m_dwAutoScrollState;
            changes.emplace_back(state, frame);
            if (state == 2)
            {
                EXPECT_EQ(m_pBar->m_fScrollOffset, -76.0f);
            }
            if (state == 0)
            {
                EXPECT_EQ(m_pBar->m_fScrollOffset, 0.0f);
            }
        }
    }
    // A rest of 100 ticks, 38 frames at 2 per tick to reach the end, a rest, then the way back.
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[0].first, 1u);
    EXPECT_NEAR(changes[0].second, 101, 1);
    EXPECT_EQ(changes[1].first, 2u);
    EXPECT_EQ(changes[1].second - changes[0].second, 39);
    EXPECT_EQ(changes[2].first, 3u);
    EXPECT_NEAR(changes[2].second - changes[1].second, 101, 1);
    EXPECT_EQ(changes[3].first, 0u);
    EXPECT_NEAR(changes[3].second - changes[2].second, 101, 1);
    EXPECT_EQ(lowest, -76.0f);
    // A drag holds it; its release starts it again from the rest.
    m_pBar->m_dwAutoScrollState = 1;
    ASSERT_EQ(m_pBar->OnMouseDown(500.0f, 750.0f), eOK);
    const float held = m_pBar->m_fScrollOffset;
    Frames(5);
    EXPECT_EQ(m_pBar->m_fScrollOffset, held);
    EXPECT_EQ(m_pBar->OnMouseUp(500.0f, 750.0f), eOK);
    EXPECT_EQ(m_pBar->m_dwAutoScrollState, 0u);
    EXPECT_EQ(m_pBar->m_fReleaseMomentum, 1.0f);
}

TEST_F(CToolbarTest, SetHeightModeBuildsOnlyANewMode)
{
    Load();
    EXPECT_EQ(m_pBar->SetHeightMode(0), eFAILED);
    EXPECT_EQ(m_pBar->SetHeightMode(2), eFAILED);
    EXPECT_EQ(m_pBar->m_dwHeightMode, 0u);
    ASSERT_EQ(m_pBar->SetHeightMode(1), eOK);
    EXPECT_EQ(m_pBar->BarHeight(), 90.0f);
    EXPECT_EQ(m_pBar->StripTop(), 678.0f);
    // The strip's quad spans the screen beside the menubar, in the mode's colour, at the bottom.
    float corner[3];
    AsMemory(m_pBar->m_pQuad)->GetVertexPosition(corner, 0);
    EXPECT_EQ(corner[0], -(1024.0f - 60.0f) / 2);
    EXPECT_EQ(corner[1], -45.0f);
    EXPECT_EQ(m_pBar->m_pQuad->GetVertexColor(0), 0xFFC0C0C0u);
    const float* at = m_pBar->m_pQuad->GetMatrix();
    EXPECT_EQ(at[12], (1024.0f + 60.0f) / 2);
    EXPECT_EQ(at[13], 768.0f - 45.0f);
    EXPECT_EQ(m_pBar->m_pFrame->GetWidth(), 964.0f);
    EXPECT_EQ(m_pBar->m_pFrame->GetHeight(), 90.0f);
}

TEST_F(CToolbarTest, AMenubarButtonActsWhenPressedAndReleasedOnIt)
{
    MakeScenes(1);
    ASSERT_EQ(Read(LevelBody(Fields({SParamFields{}}))), eOK);
    Load();
    const struct
    {
        const char* m_szName;
        int32_t m_nHintText;
        bool m_bFixed;
        bool m_bDeveloper;
        float m_Press[2], m_Release[2];
        RESULT m_Result;
        const char* m_szCall; // null: none; "zoom": the zoom toggle
    } cases[] = {
        {"objective", 5, false, false, {30, 505}, {35, 520}, eOK, "ShowHintPopup"},
        {"no objective", -1, false, false, {30, 505}, {30, 505}, eOK, nullptr},
        {"zoom", -1, false, false, {30, 575}, {30, 575}, eOK, "zoom"},
        {"zoom, developer", -1, false, true, {30, 575}, {30, 575}, eOK, "SolveCurrentStep"},
        {"zoom fixed", -1, true, false, {30, 575}, {30, 575}, eOK, nullptr},
        {"zoom fixed, developer", -1, true, true, {30, 575}, {30, 575}, eOK, "SolveCurrentStep"},
        {"pause", -1, false, false, {30, 645}, {61, 680}, eOK, "Pause"},
        {"pressed on pause, released on zoom", -1, false, false, {30, 645}, {30, 575}, eFAILED, nullptr},
        {"pressed on zoom, released on pause", -1, false, false, {30, 575}, {30, 645}, eFAILED, nullptr},
        {"the menubar between buttons", -1, false, false, {30, 300}, {30, 300}, eFAILED, nullptr},
        {"just beside the button", -1, false, false, {62, 645}, {62, 645}, eFAILED, nullptr},
        {"off the menubar", -1, false, false, {500, 645}, {500, 645}, eFAILED, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        LogLines().clear();
        // The solve action closes the hint text's popup: the state it leaves tells it ran.
        m_World.m_nGameState = GAME_STATE_HINT_POPUP;
        // The hint popup and the pause ask for their states: a case starts with none pending.
        m_World.m_nPendingGameState = GAME_STATE_NONE;
        m_World.m_dwZoomToggle = 0;
        m_World.m_nHintTextIndex = c.m_nHintText;
        m_World.GameState()->m_fMaxZoomRatio = c.m_bFixed ? 1.0f : 1.5f;
        m_World.GameState()->m_bDeveloper = c.m_bDeveloper;
        m_pBar->UpdateMenubarButtons();
        Pointer(c.m_Press[0], c.m_Press[1], c.m_Release[0], c.m_Release[1]);
        EXPECT_EQ(m_pBar->OnClick(), c.m_Result);
        const std::string call = c.m_szCall ? c.m_szCall : "";
        for (const char* each : {"ShowHintPopup", "Pause"})
            EXPECT_EQ(Called(each), call == each) << each;
        EXPECT_EQ(m_World.m_nGameState, call == "SolveCurrentStep" ? GAME_STATE_PLAYING : GAME_STATE_HINT_POPUP);
        EXPECT_EQ(m_World.m_dwZoomToggle, call == "zoom" ? 1u : 0u);
    }
}

TEST_F(CToolbarTest, TheStripAndTheMenubarTakeThePointerFromTheirEdges)
{
    Load();
    const float m = 60.0f, top = 723.0f;
    const struct
    {
        float x, y;
        RESULT m_HitTest, m_MouseDown;
    } points[] = {
        {m, top, eOK, eOK},
        {m, top - 0.5f, eFAILED, eFAILED},
        {m - 0.5f, top, eOK, eFAILED},
        {m - 0.5f, 100.0f, eOK, eFAILED},
        {1023.0f, 767.0f, eOK, eOK},
        {500.0f, 400.0f, eFAILED, eFAILED},
    };
    for (const auto& p : points)
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(m_pBar->HitTest(p.x, p.y), p.m_HitTest);
        m_pBar->m_bDragging = 0;
        EXPECT_EQ(m_pBar->OnMouseDown(p.x, p.y), p.m_MouseDown);
        EXPECT_EQ(m_pBar->m_bDragging, p.m_MouseDown == eOK ? 1 : 0);
    }
    // A drag begun on the strip is followed anywhere until its release.
    ASSERT_EQ(m_pBar->OnMouseDown(500.0f, 750.0f), eOK);
    const float movement[3] = {-12.0f, 0.0f, 0.0f};
    EXPECT_EQ(m_pBar->OnMouseMove(500.0f, 100.0f, movement), eOK);
    EXPECT_EQ(m_pBar->m_fScrollOffset, -12.0f);
    EXPECT_EQ(m_pBar->OnMouseUp(500.0f, 100.0f), eOK);
    EXPECT_EQ(m_pBar->OnMouseMove(500.0f, 100.0f, movement), eFAILED);
    EXPECT_EQ(m_pBar->OnMouseUp(500.0f, 100.0f), eFAILED);
}

TEST_F(CToolbarTest, TheImagesModeDrawsOnlyPicturesOfLoadedHiddenObjectLevels)
{
    MakeScenes(2);
    SSharedInfos* si = m_World.m_pSharedInfos;
    auto* ho = new CLevelHiddenObjects(si, 1);
    ASSERT_EQ(ho->Init(), eOK);
    C3DObject* silhouette = ho->m_pSilhouette;
    ASSERT_EQ(silhouette->Create(3, 12, 12), eOK);
    silhouette->Lock();
    for (uint32_t g = 0; g < 3; ++g)
        silhouette->SetPrimitiveGroup(g, int32_t(4 * g), 4, int32_t(4 * g), 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_CCW,
                                      -1);
    silhouette->Unlock(0);
    m_World.m_ppLevels[1]->Free();
    delete m_World.m_ppLevels[1];
    m_World.m_ppLevels[1] = ho;
    Load();
    m_pBar->SetHeightMode(1);
    const struct
    {
        const char* m_szName;
        uint16_t m_wScene, m_wGroup;
        uint8_t m_bShown;
        bool m_bDrawn;
    } cases[] = {
        {"a loaded level's group", 1, 2, 1, true},      {"a group beyond the model", 1, 3, 1, false},
        {"a level without its models", 1, 2, 0, false}, {"another kind of level", 0, 0, 1, false},
        {"a scene beyond the levels", 7, 0, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        m_pBar->ClearObjects();
        m_pBar->AddObject(0, c.m_wScene, c.m_wGroup, kFade, 0);
        Frames(1);
        ho->m_bShown = c.m_bShown;
        AsMemory(ho->m_pSilhouette)->ClearDraws();
        m_pBar->RenderObjects();
        const std::vector<SMemoryDraw>& draws = AsMemory(ho->m_pSilhouette)->GetDraws();
        ASSERT_EQ(draws.size(), c.m_bDrawn ? 1u : 0u);
        if (c.m_bDrawn)
        {
            EXPECT_EQ(draws[0].m_dwRecord, 2u);
        }
    }
    ho->m_bShown = 0;
}

// The saved block: the head, then one 44-byte record per entry.
SFileBytes SavedHead(uint32_t count, uint8_t replace, uint32_t reveal, uint8_t centre, float speed, uint32_t mode)
{
    SFileBytes b;
    b.U32(count);
    b.U8(replace);
    b.U32(reveal);
    b.U8(centre);
    b.F32(speed);
    b.U32(mode);
    return b;
}

void SavedEntry(SFileBytes& b, uint32_t key, uint16_t scene, uint16_t group, uint32_t count, uint32_t state)
{
    b.U32(key);
    b.U16(scene);
    b.U16(group);
    b.U32(count);
    b.F32(80.0f); // text width
    b.F32(20.0f); // text height
    b.F32(31.0f); // picture width
    b.F32(32.0f); // picture height
    b.U32(state);
    b.F32(0.5f);  // progress
    b.F32(-3.0f); // shift
    b.F32(7.0f);  // shrink
}

TEST_F(CToolbarTest, TheSavedBlockRoundTripsFieldByField)
{
    MakeScenes(2);
    Load();
    m_pBar->SetHeightMode(1);
    m_pBar->m_bReplace = 0;
    m_pBar->m_dwRevealLimit = 5;
    m_pBar->m_bCentre = 1;
    m_pBar->m_fSpeedFactor = 1.5f;
    for (uint32_t key : {0u, 1u})
    {
        m_pBar->AddObject(key, 1, uint16_t(key + 3), kFade, 0);
        SToolbarEntry* e = m_pBar->FirstEntry();
        while (e && e->m_dwKey != key)
            e = m_pBar->NextEntry();
        e->m_dwCount = 3 - key;
        e->m_fTextWidth = 80.0f;
        e->m_fPictureWidth = 31.0f;
        e->m_fPictureHeight = 32.0f;
        e->m_dwState = key == 0 ? TOOLBAR_ENTRY_FLASH : TOOLBAR_ENTRY_FOUND;
        e->m_fProgress = 0.5f;
        e->m_fShift = -3.0f;
        e->m_fShrink = 7.0f;
    }
    SFileBytes expected = SavedHead(2, 0, 5, 1, 1.5f, 1);
    SavedEntry(expected, 0, 1, 3, 3, TOOLBAR_ENTRY_FLASH);
    SavedEntry(expected, 1, 1, 4, 2, TOOLBAR_ENTRY_FOUND);
    CVectorStream saved;
    ASSERT_EQ(m_pBar->Save(&saved), eOK);
    ASSERT_EQ(saved.m_Bytes.size(), kToolbarSavedHeadBytes + 2 * kToolbarSavedEntryBytes);
    EXPECT_EQ(saved.m_Bytes, expected.m_Bytes);

    // Read back into a toolbar in the other mode: the mode is forced, the texts measured again (the images
    // mode shows the count alone: "3 x "), the scroll reset and nothing shown until the next frame.
    m_pBar->ClearObjects();
    m_pBar->SetHeightMode(0);
    m_pBar->m_fScrollOffset = -9.0f;
    CVectorStream stream(expected.m_Bytes);
    ASSERT_EQ(m_pBar->Restore(&stream), eOK);
    EXPECT_EQ(m_pBar->m_dwHeightMode, 1u);
    EXPECT_EQ(m_pBar->m_bReplace, 0);
    EXPECT_EQ(m_pBar->m_dwRevealLimit, 5u);
    EXPECT_EQ(m_pBar->m_bCentre, 1);
    EXPECT_EQ(m_pBar->m_fSpeedFactor, 1.5f);
    EXPECT_EQ(m_pBar->m_fScrollOffset, 0.0f);
    ASSERT_EQ(Keys(), (std::vector<uint32_t>{0, 1}));
    const SToolbarEntry e = Entries()[0];
    EXPECT_EQ(e.m_bShown, 0);
    EXPECT_EQ(e.m_wScene, 1);
    EXPECT_EQ(e.m_wGroup, 3);
    EXPECT_EQ(e.m_dwCount, 3u);
    EXPECT_EQ(e.m_fTextWidth, 40.0f);
    EXPECT_EQ(e.m_fPictureHeight, 32.0f);
    EXPECT_EQ(e.m_dwState, uint32_t(TOOLBAR_ENTRY_FLASH));
    EXPECT_EQ(e.m_fShrink, 7.0f);
    CVectorStream again;
    ASSERT_EQ(m_pBar->Save(&again), eOK);
    EXPECT_EQ(again.m_Bytes.size(), expected.m_Bytes.size());
}

TEST_F(CToolbarTest, AHostileBlockLeavesTheListAsItWas)
{
    MakeScenes(2);
    Load();
    Add(1, 2);
    const auto block = [](uint32_t mode, uint16_t scene, bool cut) {
        SFileBytes b = SavedHead(2, 1, 8, 0, 1.0f, mode);
        SavedEntry(b, 0, 0, 0, 1, 0);
        SavedEntry(b, 2, scene, 0, 1, 0);
        if (cut)
            b.m_Bytes.resize(b.m_Bytes.size() - 1);
        return b.m_Bytes;
    };
    const struct
    {
        const char* m_szName;
        std::vector<uint8_t> m_Bytes;
    } cases[] = {
        {"height mode 5", block(5, 1, false)},
        {"scene 999", block(0, 999, false)},
        {"scene at the level count", block(0, 2, false)},
        {"a truncated block", block(0, 1, true)},
        {"a count beyond the bytes", SavedHead(0x10000000, 1, 8, 0, 1.0f, 0).m_Bytes},
        {"a short head", std::vector<uint8_t>(17, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        CVectorStream stream(c.m_Bytes);
        EXPECT_EQ(m_pBar->Restore(&stream), eFAILED);
        EXPECT_EQ(Keys(), (std::vector<uint32_t>{1}));
        EXPECT_EQ(Entries()[0].m_dwCount, 2u);
        EXPECT_EQ(m_pBar->m_dwHeightMode, 0u);
    }
    CVectorStream good(block(0, 1, false));
    EXPECT_EQ(m_pBar->Restore(&good), eOK);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 2}));
}
} // namespace

namespace
{
TEST_F(CToolbarTest, AFoundEntrysTextTurnsFromTheModesColourToTheFadeColour)
{
    Load();
    Add(0, 1, 0);
    Frames(1);
    CRecordingMesh* text = Recording(*m_World.m_pFont);
    const auto drawnColor = [&]() {
        text->m_Drawn.clear();
        m_pBar->RenderObjects();
        EXPECT_EQ(text->m_Drawn.size(), 1u);
        return text->m_Drawn.empty() ? 0u : text->m_Drawn.back().m_dwColor;
    };
    EXPECT_EQ(drawnColor(), 0xFFFFFFFFu);
    // Half way through the highlight: half way from white to red.
    EXPECT_TRUE(m_pBar->RemoveObject(0, 1));
    m_pBar->FirstEntry()->m_fProgress = 0.5f;
    EXPECT_EQ(drawnColor(), 0xFFFF7F7Fu);
    m_pBar->FirstEntry()->m_dwState = TOOLBAR_ENTRY_FADE_OUT;
    EXPECT_EQ(drawnColor(), 0xFFFF0000u);
}
} // namespace
