// The level base of the four mini-games: what they answer alike in the level's slots (a fixed fit zoom,
// misclick-free, their own drags, no toolbar, no hint, no star), the renderer objects they make at Init,
// the board geometry they take from the scene, the sprite drawing, the in-game button bar, Enter, the click
// prefix, OnLeave, the score popups and progress text, the tutorial steps and the framing of the saved
// current state. Each game adds its rules (a CMiniGameRules) and draws them; the rules reach the world
// through the level's host.
#pragma once

#include "game/Level.h"
#include "game/MiniGameRules.h"

#include <cstdint>

class C3DObject;
class C3DTexture;
class CMenus;

// What the numbers of a tutorial step are.
enum class EMiniTutorialNumbers : uint8_t
{
    None,
    HintReward,   // the step's hint reward and the hint button's maximum; the step draws its own text
    StepNumber,   // a number of the game step
    SolveMinutes, // the solve charge in whole minutes
    SkipMinutes,  // the skip charge
};

struct SMiniGameTutorialStep
{
    uint32_t m_dwStep;
    EMiniTutorialNumbers m_Numbers;
    uint32_t m_dwPicture; // the button picture shown (MINI_BUTTON_NONE: none)
    uint8_t m_bStars;     // the stars page
};

// What tells the games apart in the common part.
struct SMiniGameSpec
{
    uint32_t m_dwKind;
    const char16_t* m_pszName; // for the log
    uint32_t m_dwTutorialIndex;
    uint32_t m_dwFirstTutorialStep, m_dwLastTutorialStep;
    uint32_t m_dwTutorialEntryOffset; // tutorial table entry = step + offset
    const SMiniGameTutorialStep* m_pTutorial;
    uint32_t m_dwTutorialSteps;
    uint8_t m_bSprite, m_bFrame, m_bBoardQuad; // the renderer objects it draws with
    uint32_t m_dwTextures;                     // 1 or 2 pictures
};

// The world behind a mini-game's rules: each call goes to the component that does it, and does nothing
// (or answers as nothing) when that component is missing.
class CMiniGameWorldHost final : public IMiniGameHost
{
  public:
    explicit CMiniGameWorldHost(CLevel& level) : m_Level(level)
    {
    }

    void PlaySound(uint16_t sound) override;
    void AddHints(uint32_t count) override;
    uint32_t HintMaxCount() override;
    void QueueText(int32_t stringIndex) override;
    int32_t TutorialText(uint32_t entry) override;
    void ExplosionAround(const float* position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                         float life) override;
    uint32_t SpawnStar(const float* position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                       float life) override;
    void DestroyEmitter(uint32_t emitter) override;
    float Charge(EMiniGameCharge charge) override;
    float& Countdown(EMiniGameCharge charge) override;
    uint8_t ButtonBurstShape() override;
    float ScreenWidth() override;
    float ScreenHeight() override;
    uint32_t GameMode() override;
    uint32_t LevelCount() override;
    void ShowMoreBonus() override;
    void SetPendingLevel(int32_t level) override;
    void SetPendingParam(int32_t param) override;
    void OnLastParamDone() override;
    void ShowLevelMenu() override;
    void SetHintTextIndex(int32_t index, uint8_t clear) override;
    void FillHintTimer() override;
    int32_t LevelBusy() override;
    int32_t CloseUpBusy() override;
    int32_t ScreenState() override;
    int32_t PendingScreenState() override;

  private:
    CLevel& m_Level;
    float m_fNoCountdown = 0.0f; // without a game state
};

// The board a game builds from the scene: its two objects, its size in cells and the cutting of the
// sprite picture (mask: A x B flags of the tiles that get a quad, or null for all).
struct SBoardSpec
{
    uint32_t m_dwBoardObject;
    uint32_t m_dwBackgroundObject;
    uint32_t m_dwColumns, m_dwRows;
    uint32_t m_dwPictureColumns, m_dwPictureRows;
    const uint16_t* m_pTileMask;
    const char* m_pszPicture; // the sprite picture's packer name; empty keeps the texture
};

class CLevelMiniGame : public CLevel
{
  public:
    CLevelMiniGame(SSharedInfos* sharedInfos, uint16_t levelNumber, const SMiniGameSpec& spec);
    ~CLevelMiniGame() override;

    // The base's, then the game's renderer objects and textures; eFAILED when one is not made.
    RESULT Init() override;
    // The objects and textures, the game's tables, then the base's.
    RESULT Free() override;
    // The base's, the game's board, the games' button picture.
    RESULT LoadMeshes() override;
    // The base's, the objects' contents and pictures, the games' button picture.
    RESULT Unload() override;
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    // The base's, then the game's block, ending in its buttons and the two countdowns.
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
    // The common level body, then the game's level fields and each step's fields. A short or refused part
    // leaves no game part behind.
    RESULT ReadRaw(CStream* stream) override;
    // The common prefix (star, doors, door mode), then the bar's button and the game's board.
    RESULT OnClick(float x, float y) override;
    uint32_t GetZoomMode() override;
    bool IsQuizMode() override;
    bool IsMisclickFree() override;
    bool HandlesDrag() override;
    bool IsHudHidden() override;
    bool IsToolbarHidden() override;
    bool IsHintPaused() override;
    bool IsHintDisabled() override;
    // The base's, then the step's game sounds.
    void PreloadSounds() override;
    // The base's, the level's finished flag cleared, the game afresh, both charges full, the button picture.
    RESULT Enter(uint32_t reason) override;
    bool PinsViewX() override;
    bool PinsViewY() override;
    uint32_t GetTutorialIndex() override;
    bool IsStarDisabled() override;
    bool IsTimedStarDisabled() override;
    bool IsHintEnabled() override;
    // The step's leave text and its hint, unless the level is finished.
    void OnLeave() override;
    uint32_t GetFirstTutorialStep() override;
    uint32_t GetLastTutorialStep() override;
    void ShowTutorialStep() override;
    void RenderTutorialStep() override;

    // The developer's solve action: the step ends as after the skip button.
    virtual void SolveStep();

    CMiniGameWorldHost& Host()
    {
        return m_Host;
    }
    C3DObject* Sprite() const
    {
        return m_pSprite;
    }
    C3DObject* Frame() const
    {
        return m_pFrame;
    }
    C3DObject* BoardQuad() const
    {
        return m_pBoardQuad;
    }

  protected:
    // ---- What each game gives ----
    // Its rules, following the current step.
    virtual CMiniGameRules& Rules() = 0;
    // Enter's fresh start of the game.
    virtual RESULT StartStep() = 0;
    // LoadMeshes' board.
    virtual RESULT BuildBoard() = 0;
    // In door mode, whether an animation runs that keeps clicks out.
    virtual bool ClickBlocked() = 0;
    // The bar's button (MINI_BUTTON_NONE none), then the board.
    virtual RESULT OnGameClick(uint32_t button, float x, float y) = 0;
    // The file part: the level's fields, a step's, and the clean-up after a refused part.
    virtual bool ReadLevelPart(CBinaryReader& r) = 0;
    virtual bool ReadStepPart(CBinaryReader& r, uint32_t step, const char16_t** reason) = 0;
    virtual void ClearGameParts() = 0;
    // The saved block between the level's current state and the buttons.
    virtual void WriteGameState(CBinaryWriter& w) = 0;
    virtual bool ReadGameState(CBinaryReader& r) = 0;
    // The current step's sounds (0xFFFF none); their count, at most 8.
    virtual uint32_t StepSounds(uint16_t* out) = 0;
    // The current step's hint reward, and the number a tutorial step of kind StepNumber shows.
    virtual uint32_t HintReward() = 0;
    virtual int32_t TutorialNumber();

    // ---- What the games share ----
    // The scene's board rectangle and picture made into the sprite quads, the frame and the board quad.
    // eFAILED for an object beyond the scene or the display object, a level of no size, or a picture that
    // does not load.
    RESULT BuildBoardGeometry(const SBoardSpec& spec, SBoardGeometry& geometry);
    // The level view's translation.
    void ViewOffset(SBoardGeometry& geometry) const;
    // A picture of the packer loaded into texture; eFAILED, logged as a failure of the named action, when it
    // does not load.
    RESULT LoadPicture(C3DTexture* texture, const char* picture, const char16_t* action);
    // One sprite: identity, the position, then scale and rotation, the colour; a sprite the object lacks is
    // not drawn.
    void DrawSprite(uint32_t sprite, const float* position, float scale, float angle, uint32_t color);
    // The scene's objects of one item kind (or, with except set, of every kind but those listed) through
    // the level view, in white.
    void RenderSceneObjects(const uint32_t* kinds, uint32_t count, bool except);
    void RenderSceneObject(uint32_t object);
    // The frame and the board quad through the level view.
    void RenderFrame();
    void RenderBoardQuad();
    // Door mode: the doors; else the in-game bar with the game's shown buttons.
    void RenderButtonsOrDoors();
    // The bar with exactly these codes.
    void RenderButtonBar(const uint32_t* codes, uint32_t count);
    // "%d/%d" at the scene point (x, y) through the level view; the score popups where they are.
    void RenderProgress(int32_t score, int32_t goal, float anchorX, float anchorY);
    void RenderPopups();
    // Where score popups start: the anchor moved up by the timer font's height.
    void PopupPosition(float anchorX, float anchorY, float* out) const;
    CMenus* Menus() const;
    uint32_t LevelCountForReading() const;

    CMiniGameWorldHost m_Host{*this};
    SMiniGameSpec m_Spec;
    C3DObject* m_pSprite = nullptr;
    C3DObject* m_pFrame = nullptr;
    C3DObject* m_pBoardQuad = nullptr;
    C3DTexture* m_pTextures[2] = {};

  private:
    const SMiniGameTutorialStep* TutorialStep(uint32_t step) const;
    void ReleaseObjects();
    // The text drawn by the first tutorial step: the popup's lines, or its first line without a reward.
    void RenderHintRewardText();
};
