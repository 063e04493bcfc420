// The game's world: the one world object of the hidden-object game. It owns the game-state block, every
// interface component, the level and close-up objects, the labels and timer elements and the four popups;
// loads them in its numbered load steps, walks the screen-state machine from Update and Render, and
// releases everything in a fixed order at Unload.
//
// Its sources follow its parts: HiddenObjectsWorld.cpp (construction, Load, Unload), ...Prepare.cpp (the
// construct file), ...States.cpp (the screen states), ...Flow.cpp (modes, levels, popups, links, the
// language reload), ...Profiles.cpp (the saved games and play time), ...Options.cpp (the options file, the
// stored password and the developer switches), ...Developer.cpp (the developer hot keys and the solve
// action), ...PopupHost.cpp (what the popups reach through the world) and ...Camera.cpp (the level camera,
// the view matrices and the pointer).
#pragma once

#include "engine/core/GameState.h"
#include "engine/core/List.h"
#include "engine/media/PopupTextHost.h"
#include "engine/world/ManagedWorld.h"

#include <cstdint>
#include <vector>

class CBackground;
class CBorders;
class CBubbleText;
class CFlashlight;
class CHint;
class CInertiaPosition;
class CLevel;
class CMenus;
class CMoreBonus;
class CMoreGames;
class CParticules;
class CPopupText;
class CScene;
class CScreenLabels;
class CScreenLayeredMenu;
class CScreenTimer;
class CStars;
class CStream;
class CToolbar;
class CTooltip;
class CTouchScreen;
class CWebScoring;
class CHiddenObjectsWorld;

// The screen states (1 to 37; 7 is not used). Components and levels request them by number.
enum EGameScreenState : int32_t
{
    GAME_STATE_NONE = 0,
    GAME_STATE_LOGO_1 = 1,
    GAME_STATE_LOGO_4 = 4,
    GAME_STATE_FADE_TO_MENU = 5,
    GAME_STATE_OPEN_MENU = 6,
    GAME_STATE_MENU_FLY_IN = 8,
    GAME_STATE_MENU_SETTLE = 9,
    GAME_STATE_MAIN_MENU = 10,
    GAME_STATE_LANGUAGE = 11,
    GAME_STATE_MORE_GAMES_LOADING = 12,
    GAME_STATE_MORE_GAMES = 13,
    GAME_STATE_MORE_BONUS_LOADING = 14,
    GAME_STATE_MORE_BONUS = 15,
    GAME_STATE_CREDITS_LOADING = 16,
    GAME_STATE_CREDITS = 17,
    GAME_STATE_LEGALS_LOADING = 18,
    GAME_STATE_LEGALS = 19,
    GAME_STATE_END_FADE = 20,
    GAME_STATE_END_SEQUENCE = 21,
    GAME_STATE_END_POPUP = 22,
    GAME_STATE_OUTRO_FLY_IN = 23,
    GAME_STATE_OUTRO_SETTLE = 24,
    GAME_STATE_OUTRO_MENU = 25,
    GAME_STATE_LEVEL_LOADING = 26,
    GAME_STATE_LEVEL_INTRO = 27,
    GAME_STATE_LEVEL_ENTRY = 28,
    GAME_STATE_LEVEL_INTRO_POPUP = 29,
    GAME_STATE_LEVEL_ENTRY_DIRECT = 30,
    GAME_STATE_INGAME_POPUP = 31,
    GAME_STATE_HINT_POPUP = 32,
    GAME_STATE_PLAYING = 33,
    GAME_STATE_LEVEL_MENU = 34,
    GAME_STATE_PENALTY = 35,
    GAME_STATE_PAUSE = 36,
    GAME_STATE_TUTORIAL = 37,
};

// The host events the game sends to the program entry around long loads.
constexpr uint32_t kHostEventLongStepBegins = 14;
constexpr uint32_t kHostEventLongStepEnds = 15;

// The language index meaning none (or, for ReloadLanguage, the current one).
constexpr int32_t kNoLanguage = 12;

// The built-in addresses of the credits' editor, graphics and developer logos (LOGOS_CREDITS
// CREDITS_LOGO_6_URL to _8_URL of the game parameters replace them).
inline constexpr const char16_t* kCreditsLogo6Url = u"https://editor.grimholt.invalid/";
inline constexpr const char16_t* kCreditsLogo7Url = u"https://graphics.grimholt.invalid/";
inline constexpr const char16_t* kCreditsLogo8Url = u"https://developer.grimholt.invalid/";

// The credits text in units, and the legal lines' texts, each with their terminator.
constexpr uint32_t kCreditsTextCapacity = 4096;
constexpr uint32_t kLegalTextCapacity = 4096;

// One line of the legal pages, owned by the world's legal-line list.
struct SLegalLine
{
    uint8_t m_bLink; // the line began with "@"
    float m_fWidth, m_fHeight;
    uint32_t m_dwLines;
    char16_t m_szText[kLegalTextCapacity];    // wrapped
    char16_t m_szAddress[kLegalTextCapacity]; // link lines only: the line's own text
};

// What the world's popups reach above the engine: each part goes to the component that owns it, and a
// component that does not exist (or draws nothing yet) answers as an absent one.
class CWorldPopupHost : public CPopupTextHost
{
  public:
    explicit CWorldPopupHost(CHiddenObjectsWorld& world) : m_World(world)
    {
    }

    uint32_t GetLabelCount() override;
    int32_t GetLabelKind(uint32_t label) override;
    uint16_t GetLabelWidth(uint32_t label) override;
    void GetLabelPosition(uint32_t label, float* position) override;
    void RenderLabel(uint32_t label, float progress) override;
    bool HasTextBackdrop() override;
    void RenderTextBackdrop() override;
    void RenderBlackFade(uint32_t alpha) override;
    void LayoutBubble(float textWidth, float textHeight, bool arrowOnLeft) override;
    void SetBubblePosition(const float* position) override;
    void RenderBubble(uint32_t alpha) override;
    void PlayClickSound() override;
    float GetDialogTextWidth() override;
    PFN_CONTAINER_CALLBACK GetTextCallback() override;
    uintptr_t GetTextCallbackData() override;
    uint16_t GetPopupTextFlags() override;
    const char16_t* GetTableString(CIndexedStrings* table, int32_t index) override;

  private:
    CHiddenObjectsWorld& m_World;
};

class CHiddenObjectsWorld : public CManagedWorld
{
  public:
    // The managed world, then the zeroed game-state block on the shared record with its first values
    // (player slot 0, tutorial step 47, construct bytes 1, maximum zoom ratio 1.0, no game loaded).
    CHiddenObjectsWorld();
    // Deletes what still exists without unloading it, frees the game-state block.
    ~CHiddenObjectsWorld() override;

    // ---- Construction, load and shutdown ----

    // The load steps in order; the first failing one ends the start with eFAILED and its text in the
    // shared record's error text.
    RESULT Load(HWND window, uint16_t width, uint16_t height, uint8_t colorDepth, uint8_t fullscreen, uint8_t resizable,
                uint8_t vsync, uint32_t orientation, const char16_t* dataFolder, uint16_t virtualWidth,
                uint16_t virtualHeight) override;
    // Saves, releases every component in its fixed order, then unloads the managed world; eFAILED when that
    // fails.
    RESULT Unload() override;
    // The managed world's handling (eFAILED when it fails), then the developer keys; 0, so the window
    // procedure goes on with its default processing.
    RESULT OnMessage(MSG* message) override;
    // The focus rule, the managed world's Update, then the current screen state's work; 0.
    RESULT Update() override;
    // The current screen state's drawing and flow, then the pending state change with its capture; 0.
    RESULT Render() override;
    void OnBeforeOptions(uint32_t flag) override;
    // The resource mode, the developer switches and the raw prefix, then the options file.
    RESULT LoadOptions(const char16_t* applicationName) override;
    RESULT SaveOptions() override;
    void SetOrientation(uint32_t orientation) override;
    void OnTilt(float x, float y, float z) override;
    RESULT OnMouseDown(float x, float y, uint32_t id) override;
    RESULT OnMouseMove(float x, float y, uint32_t id) override;
    RESULT OnMouseReset() override;
    RESULT OnMouseUp(float x, float y, uint32_t id) override;
    RESULT OnPinch(float x1, float y1, float x2, float y2) override;
    RESULT OnMouseWheel(float step) override;

    // Reads the construct file, makes and reads every level, close-up, the labels and the timer, and the
    // tutorial table (load step 029).
    RESULT OnPrepareGame();
    // Load step 030: the timed-mode extras of every hidden-object level's steps.
    void ReadTimedExtras();
    // The world's text callback, given to the particles and the popups: the world font draws the text.
    static RESULT DrawParticleText(const float* position, uint32_t color, const float* scale, uint16_t textFlags,
                                   const char16_t* text, uintptr_t userData);

    // ---- The screen states ----

    // Immediate (deferred 0, or Ctrl held with the developer flag) or deferred to the end of the next
    // Render; clears both busy results and the shared click flags.
    void SetGameState(int32_t state, uint8_t deferred);
    void ApplyPendingState();
    // The menu parallax from the pointer into the game state; with intoMenu also into the current layered
    // menu's camera vector.
    void ComputeParallax(bool intoMenu);
    // The menu parallax (x, y, 0), each clamped to [-1, 1].
    void SetParallax(float x, float y);

    // ---- Camera ----

    // Clamps and zooms a camera position and zoom against the current level: the wheel step about the
    // pointer, the toggle between fit and the zoom limit about the screen centre, the rubber band while
    // zoomHold (may be null) is above 0. eFAILED, changing nothing, without a level or a level size.
    RESULT UpdateCamera(float* position, float* zoom, float wheel, uint32_t toggle, float* zoomHold,
                        uint8_t pointerHeld);
    // The level, timer and overlay views of the game state for the current state and camera.
    void UpdateViewMatrices();
    // Glides the camera to the clamped target (x, -y, z) and zoom (-1: fit) when the level lets the player
    // zoom and the target differs from the view.
    void StartAutoCentre(float x, float y, float z, float zoom);
    // The fit zoom with the level's left edge at the menubar and its top or bottom edge in view.
    void AutoCentreTopLeft();
    void AutoCentreBottomLeft();
    void StopAutoCentre();
    // The level-entry view: unless an auto-centre runs, the reset; then the clamp and the view matrices.
    void RestartLevelCamera();
    void ResetLevelCamera();
    // Level pixels to virtual units for a picture to fill the free screen: the larger of the two axes'
    // ratios; the toolbar's height and the menubar's width are left out when ignored. 0 for a size of 0.
    float FitZoom(float width, float height, uint8_t ignoreToolbar, uint8_t ignoreMenubar) const;
    float FitZoomX(float width, uint8_t ignoreMenubar) const;
    float FitZoomY(float height, uint8_t ignoreToolbar) const;
    // The free screen's margins for a level (0 when it hides the menubar or the toolbar, or without one).
    float MenubarMargin(CLevel* level) const;
    float ToolbarMargin(CLevel* level) const;
    // True when the player cannot zoom: no level, a fixed zoom mode, or a zoom limit of 1.
    bool IsViewFixed() const;
    // Asks for the toggle between fit and the zoom limit at the next camera update.
    void ToggleZoom();
    // A click for the close-ups: the closed ones' tabs first, then the open one; eFAILED when none takes it.
    RESULT ClickCloseUps(float x, float y);

    // ---- Game flow ----

    // A new game (mode 0 or 1) from the new-player file, from level 0. eFAILED, changing nothing, when the
    // game has no level or the file is refused.
    RESULT NewGame(uint32_t mode);
    // The saved game of the mode, from its current level; eFAILED, changing nothing, when it cannot be read.
    RESULT ContinueGame(uint32_t mode);
    // A bonus game (never saved) of one level, from the more-bonus screen; eFAILED, changing nothing, for an
    // index that is not a level or a refused new-player file.
    RESULT StartBonusGame(uint32_t level);
    // The level (or, for SetPendingParam, the step of the current level) to load next; the current level is
    // left (OnLeave) when the request changes what is pending.
    void SetPendingLevel(int32_t index);
    void SetPendingParam(int32_t param);
    // Makes the level current and starts it (or resumes it), saves the game and readies the interface. A
    // level that cannot be played returns to the main menu with no game loaded and nothing saved; eFAILED.
    RESULT EnterLevel(int32_t index);
    // Unless flag is set, the game of the current record is finished, dated and saved; then the end fade.
    void FinishGame(uint8_t flag);
    // Timed mode: the countdown ran out; the step's list starts again with its found objects back.
    void OnTimeUp();
    // The layered menu to show next: the other menu's and the level's models go, this one's are loaded and
    // its animation restarts; the menus' click sound and the music with an audio module.
    CScreenLayeredMenu* ShowIntroMenu();
    CScreenLayeredMenu* ShowOutroMenu();
    void ShowMoreBonus();
    void ReturnToMainMenu();
    void ResumeLevel();
    void Pause();
    void ShowModeMenu();
    void ShowLevelMenu();
    RESULT CreateMoreGames(uint32_t language);
    void ReleaseMoreGames();
    RESULT CreateMoreBonus(uint32_t language);
    void ReleaseMoreBonus();
    // The in-game popup with its text left over, else the current level's next queued text, else the first
    // close-up's; with a text, state follows (deferred for a first page) and eOK.
    RESULT ShowIngamePopup(int32_t state);
    // The pending level's intro text (and its sound) in the level-intro popup; eOK when it has a text.
    RESULT LevelIntroPopup();
    void SetHintTextIndex(int32_t index, uint8_t clear);
    void ShowHintPopup();
    // The current level's tutorial at its first step; -1 without a level.
    int32_t StartTutorial(uint32_t tutorialIndex);
    void ShowCloseUp(uint32_t index);
    void HideCloseUp(uint32_t index);
    // The credits text of a language, wrapped and measured, below the screen; eFAILED when it is missing or
    // refused.
    RESULT OnWhoisTextEx(uint32_t language);
    // The legal lines of a language, wrapped and measured; eFAILED when the table is missing or refused.
    RESULT Load_Legals(uint32_t language);
    // A string table as one text (every string end a line feed) into buffer, which holds
    // kCreditsTextCapacity units and a terminator; eFAILED for a missing, refused or too big table.
    RESULT ReadTextFile(const char16_t* entry, char16_t* buffer);
    void RequestLanguage(int32_t index);
    // Reads the tables of language (12: the current one), swaps the paged font's page pictures to its
    // character sets and lays out again what shows text.
    RESULT ReloadLanguage(int32_t index);
    // With an address: a web address is kept (a "www." one as "http://...") and the quit confirmation asked
    // for; an empty or refused one only clears the pending address. Without: the pending address opens.
    void RequestUrl(const char16_t* address);
    // The pending address opens and the program ends.
    void Quit();
    void FreeLegalLines();

    // ---- Saved games ----

    // Reads saved game [mode][slot] (normal or timed) into its record; without full only the record part
    // (the menus' summaries). A file that is missing, refused or cut short gives eFAILED and leaves the game
    // as it was.
    RESULT LoadProfileFile(uint32_t mode, uint32_t slot, uint8_t full);
    // Writes record [mode][slot] and the whole game atomically; eFAILED (the old file kept) when any part
    // cannot be written.
    RESULT SaveProfileFile(uint32_t mode, uint32_t slot);
    // SaveProfileFile, except in the bonus mode, which is never saved (eOK).
    RESULT SaveProfileSlot(uint32_t slot, uint32_t mode);
    // Empties the saved game and resets its record and tutorial flags; with clearName the slot's player name
    // too. The menus' reset pages call it.
    void ResetProfileFile(uint32_t mode, uint32_t slot, uint8_t clearName);
    // A new game from the packer's new-player file: the world part and every block from it, and into record
    // [mode][slot] only its play time and per-level times.
    RESULT OnLoadVirginProfile(uint32_t mode, uint32_t slot);
    // Reads a saved game: the head, the record part, then (full, and a started record or newPlayer) the world
    // part and every block. Any refusal or short read gives eFAILED and puts the game back as it was, the
    // popups excepted (they are reset first).
    RESULT LoadProfile(CStream* stream, SProfileData& record, uint8_t full, uint8_t newPlayer);
    // Writes the record and the whole game; eFAILED at the first part that cannot be written.
    RESULT SaveProfile(CStream* stream, SProfileData& record);
    // Adds the frame's delta to record [mode][slot]'s play time and to the current level's.
    void CountPlayTime(uint32_t mode, uint32_t slot);

    // ---- Volumes (the options sliders) ----

    // With an audio module: the sounds manager's volume.
    void SetSoundVolume(float volume);
    // With an audio module: the music manager's volume; 0 stops the music, any other volume starts it.
    void SetMusicVolume(float volume, uint8_t start);

    // ---- Options ----

    // Reads "prefetch.params" of the data folder into the developer switches; eFAILED when it does not
    // open (the file is optional).
    RESULT ReadPrefetchParams();
    // Forgets the web-scoring password of the current login in the credential store (logging out).
    RESULT DeleteStoredPassword();

    // ---- Developer tools ----

    // Completes the current step of the level (or closes the popup that waits) as a player would.
    void SolveCurrentStep();
    // Hands object index of the current hidden-object level to the item close-up that waits for it;
    // eFAILED when none takes it.
    RESULT GiveItemToCloseUp(uint32_t objectIndex);

    // ---- Access ----

    SGameState* GameState() const
    {
        return m_pSharedInfos->m_pGameState;
    }
    CPopupTextHost* PopupHost()
    {
        return &m_PopupHost;
    }
    CLevel* CurrentLevel() const;
    // The application name of raw entry names: the raw prefix.
    const char16_t* RawPrefix() const
    {
        return GameState()->m_szRawPrefix;
    }

    // ---- Fields, in order ----

    // Screen states.
    int32_t m_nGameState = GAME_STATE_FADE_TO_MENU;
    int32_t m_nPreviousGameState = GAME_STATE_NONE;
    int32_t m_nPendingGameState = GAME_STATE_NONE; // 0: none

    // Credits and legal pages.
    uint8_t m_bCreditsFirstFrame = 1;
    float m_fCreditsScroll = 0.0f;
    float m_fTextBlockWidth = 0.0f;
    float m_fTextBlockHeight = 0.0f;
    uint32_t m_dwTextBlockLines = 0;
    CInertiaPosition* m_pCreditsInertia = nullptr;

    // Pointer.
    float m_vLastDrag[3] = {};
    float m_vPress[3] = {};
    float m_fPinchDistance = 0.0f;

    // Camera.
    float m_fZoom = -1.0f; // -1: fit
    float m_fWheelZoom = 0.0f;
    uint32_t m_dwZoomToggle = 0;
    float m_vCamera[3] = {};
    uint8_t m_bPointerHeld = 0;
    float m_fZoomHold = 0.0f;
    uint8_t m_bAutoCentre = 0;
    float m_fAutoCentreProgress = 0.0f;
    float m_vAutoCentreTarget[3] = {};
    float m_fAutoCentreZoom = -1.0f;
    float m_fAutoCentreSpeed = 0.0f; // CAMERA AUTO_CENTER_SPEED

    // Tilt.
    uint8_t m_bTiltReference = 0;
    float m_fTiltReferenceX = 0.0f, m_fTiltReferenceY = 0.0f;
    float m_fTiltX = 0.0f, m_fTiltY = 0.0f;

    // Misclick penalty, in ticks.
    float m_fTimeSinceMiss = 0.0f;
    float m_fPenaltyCountdown = 0.0f;
    uint8_t m_nMisclickCount = 1;

    int32_t m_nWantedLanguage = kNoLanguage;

    // Owned components; null until Load.
    CInertiaPosition* m_pInertia = nullptr;
    CWebScoring* m_pWebScoring = nullptr;
    CHint* m_pHint = nullptr;
    CStars* m_pStars = nullptr;
    CToolbar* m_pToolbar = nullptr;
    CBorders* m_pBorders = nullptr;
    CBackground* m_pBackground = nullptr;
    CParticules* m_pParticules = nullptr;
    CFlashlight* m_pFlashlight = nullptr;
    CBubbleText* m_pBubbleText = nullptr;
    CTouchScreen* m_pTouchScreen = nullptr;
    CMoreGames* m_pMoreGames = nullptr; // made on demand
    CMoreBonus* m_pMoreBonus = nullptr;
    CScreenLayeredMenu* m_pIntroMenu = nullptr;
    CScreenLayeredMenu* m_pOutroMenu = nullptr;
    CScreenLayeredMenu* m_pLayeredMenu = nullptr; // one of the two, not owned
    CMenus* m_pMenus = nullptr;

    // Levels.
    CLevel** m_ppLevels = nullptr;
    uint32_t m_dwLevelCount = 0;
    int32_t m_nCurrentLevel = -1;
    int32_t m_nPendingLevel = -1;
    int32_t m_nPendingParam = -1;
    int32_t m_nLevelBusy = 0;

    // Close-ups.
    CTooltip** m_ppCloseUps = nullptr;
    uint32_t m_dwCloseUpCount = 0;
    int32_t m_nCloseUpBusy = 0;

    // Elements.
    CScreenLabels* m_pLabels = nullptr;
    CScreenTimer* m_pTimer = nullptr;

    // SLegalLine records, owned.
    CList m_listLegals;

    // Popups.
    CPopupText* m_pHintPopup = nullptr; // hints and tutorial texts
    int32_t m_nHintTextIndex = -1;
    CPopupText* m_pIntroPopup = nullptr;
    CPopupText* m_pIngamePopup = nullptr;
    CPopupText* m_pTutorialPopup = nullptr;

    char16_t* m_pCreditsText = nullptr; // 4096 units, on first use

    // Settings restored from the options file before the managers exist.
    int32_t m_nSavedLanguage = kNoLanguage;
    float m_fSavedMusicVolume = 1.0f;
    float m_fSavedSoundVolume = 1.0f;
    uint16_t m_wSavedBrightness = 0xFFFF; // not set

  private:
    // ---- Load steps ----
    // Writes a step's label and clears the shared error text; the step's work follows.
    void BeginStep(const char16_t* label);
    // A failing step: the failure text goes to the log and, when no callee stored one, to the error text.
    RESULT FailStep(const char16_t* format, const char16_t* argument = nullptr);
    // The text "CHiddenObjectsWorld::Load failed! <name>".
    RESULT FailShort(const char16_t* name);
    void ReadFontSizes();
    RESULT ReadWorldKeys();
    RESULT LoadComponents();
    RESULT LoadLayeredMenu(CScreenLayeredMenu*& menu, uint32_t index, const char16_t* failure);
    RESULT LoadPopups();
    bool InitProfileTimes();
    void FreeProfileTimes();
    // Opens the raw entry format (raw prefix, index), named in the scratch path; null when it is missing or
    // refused (OpenRawFile then stored its text).
    CStream* OpenRaw(const char16_t* format, int32_t index);

    // ---- Preparation ----
    // OpenRaw, logging a missing entry.
    bool OpenRawOrMissing(const char16_t* format, int32_t index, CStream*& stream);
    bool PrepareScene(CScene* scene, const char16_t* format, int32_t index, CStream*& stream, bool loadMeshes);

    // ---- Screen states ----
    void UpdateState();
    void UpdateLogo(int32_t logo);
    void UpdateCredits();
    void UpdatePlaying();
    void UpdateTutorial();
    void RenderState(bool& ingamePopupOnTop);
    void RenderLogo(int32_t logo);
    void RenderBlack(bool screenshot);
    void RenderMainMenu();
    void RenderLanguage();
    void RenderCredits();
    void RenderLegals();
    void RenderLevelLoading();
    void RenderPlaying();
    void RenderDeveloperOverlay();
    void RunQuiz();
    bool TutorialDone(CLevel& level) const;
    void EnterPendingLevel();
    void ApplyFadeVolume();
    // After a long step inside a frame: the clock restarts and input is ignored until the next Update.
    void SkipLongStep();
    void RestartClock();
    void HostEvent(uint32_t code);
    bool FadeDone() const;
    uint32_t CurrentLanguage() const;
    // The logo state after logo (1 to 4) that has something to show, or 5.
    int32_t NextLogoState(int32_t logo) const;

    // ---- Camera and pointer ----
    // Update's camera part: the drag glide in every state, then in play the auto-centre and the clamp.
    void StepCamera();
    void StepAutoCentre();
    float LevelFitZoom(CLevel* level) const;
    float ZoomLimit(CLevel* level) const;
    // max(virtual width / background width, virtual height / background height); 1 without a background
    // size.
    float BackgroundScale() const;
    // The release in play offered to the interface and then the level; true when one took it.
    bool OfferRelease(CLevel* level, float x, float y, bool click);
    // The hidden-object level's click with the misclick count; true for a hit.
    bool ClickWithMisclicks(CLevel* level, float x, float y);

    // ---- Flow ----
    RESULT SwapFontPages(uint32_t language);
    CScreenLayeredMenu* ShowLayeredMenu(CScreenLayeredMenu* menu, CScreenLayeredMenu* other);
    void ChangePendingLevel(int32_t index, bool paramChanged);
    RESULT FailEnterLevel(int32_t index);
    void PlayStepSound(CLevel& level);
    // The record of the current mode and player; null without a game.
    SProfileData* CurrentRecord();
    const char16_t* StringOrMissing(int32_t index) const;
    // The strings manager's code of a special character (the character itself without one).
    char16_t Symbol(char16_t c) const;
    // The word separator of WrapText for a language's texts.
    char16_t WordSeparator(uint32_t language) const;
    // The resource name of a language's table "_strings.<code><part><suffix>" in "strings/"; false when it
    // cannot be named.
    bool TableName(uint32_t language, const char16_t* part, char16_t* path) const;

    // ---- Saved games ----
    // The record part (with the head) and, when asked, the world part and the blocks.
    RESULT ReadProfile(CStream* stream, SProfileData& record, uint8_t full, uint8_t newPlayer);
    RESULT ReadWorldPart(CStream* stream);
    RESULT WriteWorldPart(CStream* stream);
    void ResetPopups();
    // "profile_<mode>_full_<slot>.sav" in the save folder, into the scratch path.
    RESULT BuildProfilePath(uint32_t mode, uint32_t slot, uint8_t noMove);

    // ---- Options ----
    // The fields of the options file's bytes, each with its rule; legacyPassword tells that the file held a
    // password (an earlier version's), now in the game state.
    RESULT ReadOptions(const std::vector<uint8_t>& bytes, bool& legacyPassword);
    // The password of the current login, from or into the credential store; false when the store has none
    // or does not answer.
    bool ReadStoredPassword();
    bool StorePassword();

    // ---- Developer tools ----
    void OnDeveloperKey(uint32_t key);
    void SolveHiddenObjects(CLevel& level);

    // ---- Shutdown ----
    void ReleaseComponents();
    void ReleaseScenes();
    void ReleasePopups();
    void DeleteRemaining();

    uint8_t m_bFocusLostLatch = 0; // set once per loss of focus
    CWorldPopupHost m_PopupHost{*this};
};

// Unloads and deletes a component that exists.
template <class T> void ReleaseComponent(T*& component)
{
    if (!component)
        return;
    component->Unload();
    delete component;
    component = nullptr;
}

// Replaces each UTF-16 unit of a terminated text by its complement, in place; twice gives the text back.
void ScrambleText(char16_t* text);

// Allocates and constructs the game's world; null when memory runs out.
CManagedWorld* CreateGameWorld();

// The game world of a shared record; null when the record belongs to another world.
inline CHiddenObjectsWorld* GameWorld(const SSharedInfos* sharedInfos)
{
    return sharedInfos ? dynamic_cast<CHiddenObjectsWorld*>(sharedInfos->m_pWorld) : nullptr;
}
