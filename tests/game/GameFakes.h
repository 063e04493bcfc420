// Recording stand-ins for the world's components and scenes: each call the screen states make lands in the
// shared journal ("background black 255", "menu StepSlow"), and each answer the states wait for is the
// test's to set. The world runs on a fake renderer with its clock and screenshot, without any data.
#pragma once

#include "GameTestSupport.h"

#include "engine/media/PopupText.h"
#include "engine/media/Screenshot.h"
#include "game/Level.h"
#include "game/ScreenLabels.h"
#include "game/ScreenTimer.h"
#include "game/Tooltip.h"
#include "game/interface/Background.h"
#include "game/interface/Borders.h"
#include "game/interface/BubbleText.h"
#include "game/interface/Flashlight.h"
#include "game/interface/Hint.h"
#include "game/interface/InertiaPosition.h"
#include "game/interface/Menus.h"
#include "game/interface/MoreBonus.h"
#include "game/interface/MoreGames.h"
#include "game/interface/Particules.h"
#include "game/interface/ScreenLayeredMenu.h"
#include "game/interface/Stars.h"
#include "game/interface/Toolbar.h"
#include "game/interface/TouchScreen.h"
#include "game/interface/WebScoring.h"
#include "platform/win32/Win32TestHooks.h"

namespace game_tests
{
// A component that notes its Unload under its name (the shutdown order).
template <class TBase> class TNamed : public TBase
{
  public:
    // The base is built from the shared infos first and the name is moved in afterwards, so
    // nothing that runs in the base constructor can use the name yet.
    TNamed(SSharedInfos* sharedInfos, std::string name) : TBase(sharedInfos), m_strName(std::move(name))
    {
    }
    ~TNamed() override
    {
        // Written while m_strName is still alive. The base destructor runs after this body, so
        // "hint deleted" comes ahead of anything the real component might note as it goes.
        Note(m_strName + " deleted");
    }
    // Replaces the component's own Unload without calling it, so what the journal shows is the
    // order of the calls, not their effects. eOK lets a caller that checks the result carry on.
    RESULT Unload() override
    {
        Note(m_strName + " Unload");
        return eOK;
    }
    void Update() override
    {
        Note(m_strName + " Update");
    }
    std::string m_strName;
};

// Stands in for the menus in two directions: calls are noted, while clicks and page requests are
// answered from the fields at the end, which a test sets between frames.
class CFakeMenus : public TNamed<CMenus>
{
  public:
    explicit CFakeMenus(SSharedInfos* si) : TNamed(si, "menus")
    {
    }
    void Update() override
    {
        Note("menus Update");
        // A request set by the test becomes visible in m_nRequest from the next Update on, not at
        // once. It is copied again on each Update, so it repeats until the test puts
        // m_nNextRequest back to -1.
        m_nRequest = m_nNextRequest;
    }
    void Render() override
    {
        Note("menus Render");
    }
    void ShowPage(int32_t page) override
    {
        Note("menus page " + std::to_string(page));
        // The page is kept as well as noted, so code that reads m_nCurrentPage after the call sees
        // the page it asked for.
        m_nCurrentPage = page;
    }
    void PlayClickSound() override
    {
        Note("click");
    }
    RESULT LoadSound() override
    {
        Note("menus LoadSound");
        return eOK;
    }
    void ShowNavButtons(uint8_t previous, uint8_t next, uint8_t close) override
    {
        // The three flags are written as digits with no separator, in the order previous, next,
        // close: ShowNavButtons(1, 0, 1) gives "nav 101".
        Note("nav " + std::to_string(previous) + std::to_string(next) + std::to_string(close));
    }
    void RenderNavButtons() override
    {
        Note("nav render");
    }
    // The hit queries answer from a field and leave no journal entry, so a test comparing the
    // journal need not count how often a state polls them. The answer holds until the test changes
    // it.
    uint32_t GetNavButtonHit() override
    {
        return m_dwNavHit;
    }
    void ShowIngameButtons(uint32_t flags) override
    {
        Note("ingame " + std::to_string(flags));
    }
    void RenderIngameButtons() override
    {
        Note("ingame render");
    }
    uint32_t GetIngameButtonHit() override
    {
        return m_dwIngameHit;
    }
    RESULT LoadCredits() override
    {
        Note("menus LoadCredits");
        return eOK;
    }
    void FreeCredits() override
    {
        Note("menus FreeCredits");
    }
    uint32_t GetCreditsHit() override
    {
        return m_dwCreditsHit;
    }
    void RenderCredits() override
    {
        Note("menus RenderCredits");
    }
    int32_t m_nNextRequest = -1;
    uint32_t m_dwNavHit = MENU_NAV_NONE;
    uint32_t m_dwIngameHit = MENU_INGAME_NONE;
    uint32_t m_dwCreditsHit = MENU_CREDITS_NONE;
};

// The four logo calls meet in Logo(), which notes the number and gives one shared result, so a
// test tells the logos apart by the journal and not by the answer.
class CFakeBackground : public TNamed<CBackground>
{
  public:
    explicit CFakeBackground(SSharedInfos* si) : TNamed(si, "background")
    {
    }
    RESULT ShowLogo() override
    {
        return Logo(1);
    }
    RESULT ShowLogo2() override
    {
        return Logo(2);
    }
    RESULT ShowLogo3() override
    {
        return Logo(3);
    }
    RESULT ShowLogo4() override
    {
        return Logo(4);
    }
    void FreeLogo() override
    {
        Note("background FreeLogo");
    }
    void RenderLogo() override
    {
        Note("background RenderLogo");
    }
    // Shares m_dwTimer with StepLogoTimerRestart. Both give the same answer, so the journal entry
    // is what shows which of the two a state chose.
    uint32_t StepLogoTimer() override
    {
        Note("background StepLogoTimer");
        return m_dwTimer;
    }
    uint32_t StepLogoTimerRestart() override
    {
        Note("background StepLogoTimerRestart");
        return m_dwTimer;
    }
    void ShuffleLoadingMirrors() override
    {
        Note("background ShuffleLoadingMirrors");
    }
    RESULT SetDialogBackground(const char* picture) override
    {
        // The name is joined to a std::string, so picture must not be null here.
        Note(std::string("background picture ") + picture);
        return eOK;
    }
    void RenderPenaltyOverlay() override
    {
        Note("background penalty");
    }
    void RenderBlackFade(uint32_t alpha) override
    {
        Note("background black " + std::to_string(alpha));
    }
    void RenderOverlays(uint8_t small, uint8_t big, uint8_t black, uint8_t picture) override
    {
        // Digits in parameter order: small 1, big 0, black 0 and picture 1 give "background
        // overlays 1001".
        Note("background overlays " + std::to_string(small) + std::to_string(big) + std::to_string(black) +
             std::to_string(picture));
    }
    uint32_t m_dwTimer = 0;
    // A logo fails to load unless the test says otherwise, so a test about logos being shown must
    // set eOK before the state asks for one.
    RESULT m_LogoResult = eFAILED;

  private:
    RESULT Logo(int n)
    {
        Note("background ShowLogo " + std::to_string(n));
        return m_LogoResult;
    }
};

// One class for both layered menus. The index picks the name that starts each entry: 0 gives
// "intro", any other value "outro".
class CFakeLayeredMenu : public CScreenLayeredMenu
{
  public:
    CFakeLayeredMenu(SSharedInfos* si, uint16_t index)
        : CScreenLayeredMenu(si, index), m_strName(index ? "outro" : "intro")
    {
    }
    RESULT LoadMeshes() override
    {
        Note(m_strName + " LoadMeshes");
        // LoadMeshes and Unload keep m_bShown in step as they replace the base versions, so code
        // that looks at the flag sees the menu appear and go without any mesh being loaded.
        m_bShown = 1;
        return eOK;
    }
    RESULT Unload() override
    {
        Note(m_strName + " Unload");
        m_bShown = 0;
        return eOK;
    }
    // Silent, so a Free adds nothing to the journal. The base version is not run.
    RESULT Free() override
    {
        return eOK;
    }
    void ResetAnimation() override
    {
        Note(m_strName + " ResetAnimation");
    }
    // The slow and the fast step return the same m_dwStep. A test sets that one value to move the
    // state on and reads the journal for the speed used.
    uint32_t StepSlow() override
    {
        Note(m_strName + " StepSlow");
        return m_dwStep;
    }
    uint32_t StepFast() override
    {
        Note(m_strName + " StepFast");
        return m_dwStep;
    }
    void EaseIn() override
    {
        Note(m_strName + " EaseIn");
    }
    void EaseOut() override
    {
        Note(m_strName + " EaseOut");
    }
    void RenderSlide() override
    {
        Note(m_strName + " RenderSlide");
    }
    void RenderFromCamera(uint8_t skipA, uint8_t skipB) override
    {
        Note(m_strName + " RenderFromCamera " + std::to_string(skipA) + std::to_string(skipB));
    }
    std::string m_strName;
    uint32_t m_dwStep = 0;
};

class CFakeToolbar : public TNamed<CToolbar>
{
  public:
    explicit CFakeToolbar(SSharedInfos* si) : TNamed(si, "toolbar")
    {
    }
    void RenderFrame() override
    {
        Note("toolbar RenderFrame");
    }
    void RenderObjects() override
    {
        Note("toolbar RenderObjects");
    }
    void RenderMenubarBackground() override
    {
        Note("toolbar RenderMenubarBackground");
    }
    void RenderMenubar() override
    {
        Note("toolbar RenderMenubar");
    }
    void LayoutTexts() override
    {
        Note("toolbar LayoutTexts");
    }
    // The stream is left untouched here and in Restore, so the pair stays in balance: nothing is
    // written and nothing is expected back. The hint's fake does the same.
    RESULT Save(CStream*) override
    {
        Note("toolbar Save");
        return eOK;
    }
    RESULT Restore(CStream*) override
    {
        Note("toolbar Restore");
        return eOK;
    }
};

class CFakeHint : public TNamed<CHint>
{
  public:
    explicit CFakeHint(SSharedInfos* si) : TNamed(si, "hint")
    {
    }
    void UpdateSparkle() override
    {
        Note("hint UpdateSparkle");
    }
    void UpdateTimer() override
    {
        Note("hint UpdateTimer");
    }
    // The float argument is dropped from the entry, so a test can check that the timer was drawn
    // but not with what value.
    void RenderTimer(float) override
    {
        Note("hint RenderTimer");
    }
    void RenderSparkle() override
    {
        Note("hint RenderSparkle");
    }
    RESULT Save(CStream*) override
    {
        Note("hint Save");
        return eOK;
    }
    RESULT Restore(CStream*) override
    {
        Note("hint Restore");
        return eOK;
    }
};

class CFakeParticules : public TNamed<CParticules>
{
  public:
    explicit CFakeParticules(SSharedInfos* si) : TNamed(si, "particules")
    {
    }
    void RenderByMask(int32_t mask) override
    {
        // The mask is part of the entry, so separate passes over the particles can be told apart
        // and their place among the other draws checked.
        Note("particules mask " + std::to_string(mask));
    }
};

class CFakeLevel : public CLevel
{
  public:
    CFakeLevel(SSharedInfos* si, uint16_t number) : CLevel(si, number)
    {
        // Set after the base constructor has run, so this kind replaces whatever the base left
        // there.
        m_dwKind = SCENE_KIND_LEVEL_HIDDEN_OBJECTS;
    }
    RESULT Unload() override
    {
        Note("level Unload");
        m_bShown = 0;
        return eOK;
    }
    RESULT Free() override
    {
        return eOK;
    }
    void Update() override
    {
        Note("level Update");
    }
    void Render() override
    {
        Note("level Render");
    }
    // Noted as well as answered, unlike the HUD, toolbar and tutorial queries below. Each call
    // shows up in the journal, and a test comparing whole frames must expect it.
    int32_t IsBusy() override
    {
        Note("level IsBusy");
        return m_nBusy;
    }
    void Reset() override
    {
        Note("level Reset");
    }
    void OnLeave() override
    {
        Note("level OnLeave");
    }
    void RenderLevelMenu() override
    {
        Note("level RenderLevelMenu");
    }
    void RenderTutorialStep() override
    {
        Note("level RenderTutorialStep");
    }
    // Answered from a field with no entry, as are IsToolbarHidden and GetTutorialIndex, so asking
    // twice in a frame does not change the journal.
    bool IsHudHidden() override
    {
        return m_bHudHidden;
    }
    bool IsToolbarHidden() override
    {
        return m_bToolbarHidden;
    }
    uint32_t GetTutorialIndex() override
    {
        return m_dwTutorial;
    }
    // Steps of the common record, as a saved game carries them.
    RESULT AllocParams(uint32_t count) override
    {
        // The count is stored beside the records made for it on the next line. The two must agree
        // for code that walks the steps.
        m_dwSceneValue = count;
        return MakeParams<SLevelParam>(count);
    }
    int32_t m_nBusy = 0;
    bool m_bHudHidden = false;
    bool m_bToolbarHidden = false;
    uint32_t m_dwTutorial = 8;
};

// Its entries carry the scene number, for example "closeup 0 UpdateCloseUp", so several close-ups
// could share one journal. The level's entries have no number.
class CFakeCloseUp : public CTooltip
{
  public:
    CFakeCloseUp(SSharedInfos* si, uint16_t number) : CTooltip(si, number)
    {
        m_dwKind = SCENE_KIND_CLOSE_UP_FIND_ALL;
    }
    RESULT Unload() override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " Unload");
        return eOK;
    }
    RESULT Free() override
    {
        return eOK;
    }
    int32_t UpdateCloseUp() override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " UpdateCloseUp");
        return m_nBusy;
    }
    void RenderCloseUp() override
    {
        Note("closeup " + std::to_string(m_wSceneNumber) + " RenderCloseUp");
    }
    int32_t m_nBusy = 0;
};

class CFakeTimer : public CScreenTimer
{
  public:
    explicit CFakeTimer(SSharedInfos* si) : CScreenTimer(si, 0)
    {
    }
    RESULT Unload() override
    {
        Note("timer Unload");
        return eOK;
    }
    RESULT Free() override
    {
        return eOK;
    }
    // The answer is the same on each call until the test changes m_dwAnswer. No time passes inside
    // the fake.
    uint32_t UpdateTimer() override
    {
        Note("timer UpdateTimer");
        return m_dwAnswer;
    }
    void Render() override
    {
        Note("timer Render");
    }
    uint32_t m_dwAnswer = 0;
};

class CFakeLabels : public CScreenLabels
{
  public:
    explicit CFakeLabels(SSharedInfos* si) : CScreenLabels(si, 0)
    {
    }
    RESULT Unload() override
    {
        Note("labels Unload");
        m_bShown = 0;
        return eOK;
    }
    RESULT LoadMeshes() override
    {
        Note("labels LoadMeshes");
        m_bShown = 1;
        return eOK;
    }
    RESULT Free() override
    {
        return eOK;
    }
    uint32_t GetLabelCount() override
    {
        // A fixed pair of labels, with a different side and width for each, so mixing up their
        // indices shows in the result: label 0 has side 1 and width 100, label 1 has side 3 and
        // width 101.
        return 2;
    }
    int32_t GetLabelSide(uint32_t label) override
    {
        return label == 0 ? 1 : 3;
    }
    uint16_t GetLabelWidth(uint32_t label) override
    {
        return static_cast<uint16_t>(100 + label);
    }
    void RenderLabel(uint32_t label, float progress) override
    {
        // Progress is written as a whole percentage with the fraction cut off, not rounded: 0.5
        // gives 50 and 0.559 gives 55. This keeps float digits out of the compared text.
        Note("labels RenderLabel " + std::to_string(label) + " " + std::to_string(static_cast<int>(progress * 100)));
    }
};

// Inline because the header may be included by several sources. The event's second argument is not
// noted, so tests see the code alone.
inline RESULT NoteHostEvent(uint32_t code, uintptr_t)
{
    Note("host " + std::to_string(code));
    return eOK;
}

// The world on the fake renderer with its clock and screenshot, every component a recording fake and the
// four popups real; no data is read.
class CStateTest : public ::testing::Test
{
  protected:
    // The order matters: parameters, renderer and platform come before the load, and the fakes are
    // put in place after it. An ASSERT that fails returns from SetUp at once and leaves the later
    // pointers null.
    void SetUp() override
    {
        Journal().clear();
        win32_test::Reset();
        SSharedInfos* si = m_World.m_pSharedInfos;
        ASSERT_EQ(m_World.SetParameters(&m_EngineParam, &m_GameParam, nullptr, nullptr, 0, nullptr, nullptr), eOK);
        *ModuleRegistry::Add(MODULE_3D, si) =
            SModuleEntry{&g_RendererDescriptors[2], CreateAnyPictureEngine, DestroyModule};
        // The 2 is also the index of the renderer descriptor registered just above, so the two are
        // meant to be changed together.
        ASSERT_EQ(ValidPlatform(2, 0, 0, 0, si), eOK);
        m_World.m_dwPlatformIndex = PLATFORM_WIN32;
        // The qualified name turns off virtual dispatch: CManagedWorld's load runs even if the
        // game's world overrides it, which leaves the components to be supplied below.
        ASSERT_EQ(m_World.CManagedWorld::Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 1024, 768), eOK);
        // FadeRatio() and EndFade() read m_pScreenshot without a null check, so it has to exist
        // before a test uses them.
        ASSERT_EQ(m_World.LoadScreenshot(), eOK);
        m_World.pfOnHostEvent = NoteHostEvent;
        si->m_bHasFocus = 1;

        // Each fake is held twice: by the world through its base type, which is what the states
        // use, and by the fixture through its own type, so a test can set the answers. The fixture
        // has no delete for them.
        m_World.m_pMenus = m_pMenus = new CFakeMenus(si);
        m_pMenus->m_nCurrentPage = 0; // as the load steps leave it
        m_World.m_pBackground = m_pBackground = new CFakeBackground(si);
        m_World.m_pToolbar = m_pToolbar = new CFakeToolbar(si);
        m_World.m_pHint = m_pHint = new CFakeHint(si);
        m_World.m_pParticules = m_pParticules = new CFakeParticules(si);
        // Index 0 makes the fake call itself "intro", and the 1 on the next line "outro". Swapping
        // them would swap the names in the journal.
        m_World.m_pIntroMenu = m_pIntro = new CFakeLayeredMenu(si, 0);
        m_World.m_pOutroMenu = m_pOutro = new CFakeLayeredMenu(si, 1);
        m_World.m_pTimer = m_pTimer = new CFakeTimer(si);
        m_World.m_pLabels = m_pLabels = new CFakeLabels(si);
        // The touch screen and the two inertia positions are the real classes, so their calls
        // leave no entries.
        m_World.m_pTouchScreen = new CTouchScreen(si);
        m_World.m_pInertia = new CInertiaPosition(si);
        m_World.m_pCreditsInertia = new CInertiaPosition(si);
        for (CPopupText** popup :
             {&m_World.m_pHintPopup, &m_World.m_pIntroPopup, &m_World.m_pIngamePopup, &m_World.m_pTutorialPopup})
        {
            *popup = new CPopupText(si, m_World.PopupHost());
            // Each popup is stored in the world before Init, so the world already holds it if this
            // check stops the set-up.
            ASSERT_EQ((*popup)->Init(30.0f, 30.0f), eOK);
        }
        SGameState* gs = m_World.GameState();
        // Names are given for indices 1 to 3. Index 0 is left as the world set it.
        WStrCopy(gs->m_szLogoNames[1], u"PUBLISHER");
        WStrCopy(gs->m_szLogoNames[2], u"STUDIO");
        WStrCopy(gs->m_szLogoNames[3], u"COLLECTION");
        gs->m_fMissWindowSeconds = 1.0f;
        // Cleared a second time to drop whatever the load and the set-up noted, so a test's first
        // entry comes from its own actions.
        Journal().clear();
    }
    void TearDown() override
    {
        // Unloaded here, while the parameters and the observer still exist. Entries made by this
        // call come after the test body, so a test about shutdown order has to call Unload itself.
        m_World.Unload();
        win32_test::Reset();
    }

    // A level (and one close-up) the playing states run.
    CFakeLevel* AddLevel()
    {
        // Call once in a test, after SetUp: a second call would overwrite the pointers to the
        // first level and close-up.
        SSharedInfos* si = m_World.m_pSharedInfos;
        m_pLevel = new CFakeLevel(si, 0);
        m_pCloseUp = new CFakeCloseUp(si, 0);
        // The array and its count are set together, here and for the close-ups. With one entry,
        // index 0 is the sole valid current level.
        m_World.m_ppLevels = new CLevel* [1] { m_pLevel };
        m_World.m_dwLevelCount = 1;
        m_World.m_nCurrentLevel = 0;
        m_World.m_ppCloseUps = new CTooltip* [1] { m_pCloseUp };
        m_World.m_dwCloseUpCount = 1;
        return m_pLevel;
    }
    // One frame as CWorld::Frame runs it (without the clock, whose delta the test sets).
    void Frame(double delta = 1.0)
    {
        // Set before Update, so both halves of the frame see the same delta. Update comes before
        // Render, so what is drawn reflects the state the update left.
        m_World.m_pSharedInfos->m_dFrameDelta = delta;
        m_World.Update();
        m_World.Render();
    }
    float FadeRatio() const
    {
        return m_World.m_pScreenshot->m_fRatio;
    }
    void EndFade()
    {
        // Writes the ratio directly, so a test can get past a fade without running the frames it
        // would take.
        m_World.m_pScreenshot->m_fRatio = 0.0f;
    }

    // Both texts are handed to the world by address, so they are declared before m_World: members
    // are destroyed in reverse order, and the world goes first.
    CTextParam m_EngineParam{std::string(BuiltinEngineParamText())};
    CTextParam m_GameParam{std::string(BuiltinGameParamText())};
    CLogObserver m_Observer;
    CHiddenObjectsWorld m_World;
    CFakeMenus* m_pMenus = nullptr;
    CFakeBackground* m_pBackground = nullptr;
    CFakeToolbar* m_pToolbar = nullptr;
    CFakeHint* m_pHint = nullptr;
    CFakeParticules* m_pParticules = nullptr;
    CFakeLayeredMenu* m_pIntro = nullptr;
    CFakeLayeredMenu* m_pOutro = nullptr;
    CFakeTimer* m_pTimer = nullptr;
    CFakeLabels* m_pLabels = nullptr;
    // Stays null, like m_pCloseUp, until AddLevel() is called. The pointers above are filled by
    // SetUp.
    CFakeLevel* m_pLevel = nullptr;
    CFakeCloseUp* m_pCloseUp = nullptr;
};
} // namespace game_tests
