// The base of every playable level (the hidden-object level and the mini-games): its steps, doors, queued
// texts, ambient sounds, the hidden star and the tutorial navigation, with the table of operations the
// world, the interface and the mini-games rely on.
//
// The level file body follows the scene body: the step count, the initial step, the doors, then one common
// step record per step; the derived level's own part comes after. The derived levels choose the class of
// their step records: AllocParams makes them with MakeParams<T> (T begins with SLevelParam), and GetParam
// then steps through the table by T's size.
#pragma once

#include "engine/3d/Scene.h"
#include "engine/core/SharedInfos.h"
#include "game/TextQueue.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

class CAction;
class CBinaryReader;
class CBinaryWriter;
class CHiddenObjectsWorld;

// A text of a step: used when not yet shown (or when it repeats).
struct SLevelTextGroup
{
    int32_t m_nText; // string index, -1 none
    uint8_t m_bRepeat;
    uint32_t m_dwSpare;
    uint8_t m_bShown;
};

// A hint text handed to the world: the clear flag removes the world's hint text.
struct SLevelHint
{
    int32_t m_nText;
    uint8_t m_bClear;
};

struct SLevelSparePair
{
    uint32_t m_dwValue;
    uint8_t m_bFlag;
};

struct SAmbientSound
{
    float m_fMinDelay, m_fMaxDelay; // ticks
    uint16_t m_wSound;              // 0xFFFF none
    uint8_t m_bOnce;
    uint8_t m_bDone;
};

// The actions a step runs on entry, in their file order.
enum ELevelEnterAction : uint32_t
{
    LEVEL_ENTER_SHOW_OBJECTS,
    LEVEL_ENTER_HIDE_OBJECTS,
    LEVEL_ENTER_DISABLE_ITEMS,
    LEVEL_ENTER_ENABLE_ITEMS,
    LEVEL_ENTER_HIDE_TOOLTIPS,
    LEVEL_ENTER_SHOW_TOOLTIPS,
    kLevelEnterActions
};

// The actions Reset runs, in their file order.
enum ELevelResetAction : uint32_t
{
    LEVEL_RESET_HIDE_TOOLTIPS,
    LEVEL_RESET_SHOW_TOOLTIPS,
    LEVEL_RESET_SET_LEVEL_STATE,
    LEVEL_RESET_SHOW_OBJECTS,
    LEVEL_RESET_HIDE_OBJECTS,
    LEVEL_RESET_DISABLE_ITEMS,
    LEVEL_RESET_ENABLE_ITEMS,
    kLevelResetActions
};

// The record every level step has; the derived levels allocate records with their own part behind it. It
// owns its actions and door sounds, so records are made zero-filled by value-initialisation and never copied.
struct SLevelParam
{
    SLevelParam() = default;
    SLevelParam(const SLevelParam&) = delete;
    SLevelParam& operator=(const SLevelParam&) = delete;
    // Deletes the thirteen actions and the door sounds.
    ~SLevelParam();

    uint8_t m_bMisclickFree;
    uint32_t m_dwZoomMode;
    uint8_t m_bHandlesDrag;
    uint8_t m_bDragInverted;
    uint8_t m_bHudHidden;
    uint8_t m_bToolbarHidden;
    float m_fExtraZoom; // timed mode may replace it at load
    float m_fToolbarSpeed;
    uint8_t m_bStartEdgeFlipped;
    uint16_t m_wIntroSound;
    SLevelTextGroup m_Intro;
    char m_szPicture[260]; // shown while the step loads and behind its popups
    SLevelTextGroup m_Enter;
    SLevelHint m_EnterHint;
    SLevelSparePair m_EnterSpare;
    CAction* m_pEnterActions[kLevelEnterActions];
    SLevelTextGroup m_Spare; // its text is the step's finish text
    uint16_t m_wStepSound;   // also the step's finish sound
    SLevelTextGroup m_Leave;
    SLevelHint m_LeaveHint;
    SLevelSparePair m_LeaveSpare;
    CAction* m_pResetActions[kLevelResetActions];
    SAmbientSound m_Ambient[2];
    uint16_t* m_pDoorSounds; // one per door
    uint8_t m_bDoorKind8;
};

// A door: clicking its object in door mode leads to the target level (the level count: the end of the game).
struct SLevelDoor
{
    uint32_t m_dwObject;
    uint32_t m_dwTarget;
};

// A place of the hidden star; the flags are the scene object flags (waiting: already found).
struct SLevelStar
{
    float m_vPosition[3]; // scene units, z always 0
    uint32_t m_dwFlags;
    float m_fFade;
};

struct SAmbientTimer
{
    float m_fElapsed;   // ticks
    float m_fNextDelay; // ticks
};

constexpr uint16_t kNoStar = 0xFFFF;
constexpr uint16_t kNoSound = 0xFFFF;
// The reason Enter is given when a step starts.
constexpr uint32_t kEnterStep = 14;
// Door mode: the step waits for a door click.
constexpr uint32_t kLevelModeDoors = 6;
// Bytes of a common step record in the file when all its actions are empty, without the door sounds.
constexpr uint32_t kLevelParamMinBytes = 358;

// The item kinds of a hidden-object level's lists, and their codes in keys and on the developer overlay.
constexpr uint32_t kItemKindCount = 4;
extern const char16_t* const kItemKindCodes[kItemKindCount + 1]; // "XO", "HO", "CO", "BO", "BT"

// The text groups and hint pairs as the level file and the saved games hold them.
bool ReadTextGroup(CBinaryReader& reader, SLevelTextGroup& group);
void WriteTextGroup(CBinaryWriter& writer, const SLevelTextGroup& group);
bool ReadHintPair(CBinaryReader& reader, SLevelHint& hint);
void WriteHintPair(CBinaryWriter& writer, const SLevelHint& hint);
bool ReadSparePair(CBinaryReader& reader, SLevelSparePair& pair);
void WriteSparePair(CBinaryWriter& writer, const SLevelSparePair& pair);

class CLevel : public CScene
{
  public:
    // levelNumber: the scene number, the n of the level's file names.
    CLevel(SSharedInfos* sharedInfos, uint16_t levelNumber);
    // Frees the steps, doors, pending texts and stars.
    ~CLevel() override;

    // The scene's, then STARS STARS_COUNT_PER_LEVEL zeroed star places and no current star.
    RESULT Init() override;
    // Releases every step's actions and door sounds and the doors, then the scene's.
    RESULT Free() override;
    void Update() override;
    void Render() override;
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, uint32_t finger) override;
    RESULT OnMouseUp(float x, float y) override;
    RESULT OnClick(float x, float y) override;
    // The display and collision models; the star places when the level has stars and none waits.
    RESULT LoadMeshes() override;
    // Not shown, and both models' contents released.
    RESULT Unload() override;
    // The saved game's blocks: every level's state (texts, step, mode) and the current level's extra block
    // (ambient timers, stars).
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
    // The scene body, then the common level body.
    RESULT ReadRaw(CStream* stream) override;
    uint32_t GetZoomMode() override;
    bool IsQuizMode() override;
    float GetZoomRatio() override;
    float GetToolbarSpeed() override;
    bool IsMisclickFree() override;
    bool HandlesDrag() override;
    bool IsDragInverted() override;
    bool IsHudHidden() override;
    bool IsToolbarHidden() override;
    bool IsHintPaused() override;
    bool IsHintDisabled() override;
    // Asks the sounds manager for the step, ambient and door sounds.
    void PreloadSounds() override;
    // Starts the current step (reason 14) or, for the derived levels, one of its parts.
    RESULT Enter(uint32_t reason) override;
    // Before the level is played: the reset actions, the ambient sounds, the objects' fades, no star.
    void Reset() override;
    bool IsStartEdgeFlipped() override;
    bool PinsViewX() override;
    bool PinsViewY() override;

    // The index of the level's tutorial-done flag in a saved game (8: none).
    virtual uint32_t GetTutorialIndex();
    virtual bool AlwaysShowTutorial();
    virtual bool IsStarDisabled();
    virtual bool IsTimedStarDisabled();
    virtual bool IsHintEnabled();
    // Allocates count step records of the derived kind; eFAILED when the level cannot hold steps.
    virtual RESULT AllocParams(uint32_t count);
    // Step record index, or null.
    virtual SLevelParam* GetParam(uint32_t index);
    virtual void StopTimer();
    virtual void SetFinished();
    // The last step of the game is done: the ambient sounds stop and the game ends.
    virtual void OnLastParamDone();
    // Non-zero while an animation of the level must finish before anything else happens.
    virtual int32_t IsBusy();
    // Door mode: draws the door objects.
    virtual void RenderDoorItems();
    virtual void OnLeave();
    virtual int32_t OnHintCharged();
    // After the hint button used a hint: the next star may show.
    virtual void OnHintUsed();
    virtual uint32_t GetFirstTutorialStep();
    virtual uint32_t GetLastTutorialStep();
    // True makes the navigation pass over the step.
    virtual bool IsTutorialStepUsed(uint32_t step);
    // Starts the tutorial at its first step, with the record's tutorial-done flags and the tutorial index.
    virtual RESULT BeginTutorial(const uint8_t* tutorialDone, uint32_t tutorialIndex);
    virtual bool HasPreviousTutorialStep();
    virtual RESULT PreviousTutorialStep();
    virtual bool HasNextTutorialStep();
    virtual RESULT NextTutorialStep();
    virtual void ShowTutorialStep();
    virtual void RenderTutorialStep();
    virtual void RenderLevelMenu();
    virtual bool CanPan();

    // The pending texts, first in first out: QueueText gives the new count, PeekText the first or -1.
    uint32_t QueueText(int32_t stringIndex);
    int32_t PeekText() const;
    void PopText();
    // The intro text of a step (-1: the current one), -1 for none.
    int32_t GetIntroText(int32_t param);
    void UpdateAmbientSounds();
    void RearmAmbientSounds();
    // Chooses the star places, each at least twice the star's reach from the others.
    void PlaceStars();
    // Shows the star at another place than the current one.
    void PickNextStar();
    void UpdateStars();
    void RenderStar();
    // The developer overlay's mark of the current star.
    void RenderStarMarker();
    // eOK when (x, y) takes the waiting star.
    RESULT HitTestStar(float x, float y);
    // eOK when a door was used (door mode only).
    RESULT OnDoorClick(float x, float y);
    void RenderStarAt(float y);
    void RenderStarTutorial();
    void RenderTutorialPopup();

    uint32_t ParamCount() const
    {
        return m_dwSceneValue;
    }
    // The current step's record, null when the level has none.
    SLevelParam* CurrentParam()
    {
        return GetParam(m_dwCurrentParam);
    }
    uint16_t StarCount() const
    {
        return static_cast<uint16_t>(m_Stars.size());
    }

    // ---- What the derived levels share ----

    // The game world that holds the level; null outside it.
    CHiddenObjectsWorld* GameWorld() const;
    // The text rule: a text not yet shown (or that repeats) is used, and becomes shown unless it repeats.
    static bool UseText(SLevelTextGroup& group);
    // The text rule, then the text is queued; true when it was.
    bool QueueTextGroup(SLevelTextGroup& group);
    // Gives a hint pair to the world's hint text.
    void HandHint(const SLevelHint& hint);
    // Runs actions in the given slot order with value; empty slots are passed over.
    static void RunActions(CAction* const* actions, const uint32_t* order, uint32_t count, int32_t value);
    // CheckAllFound on every close-up not yet done.
    void CheckCloseUps();
    // With an audio module: a listed sound's entry, when loaded, is marked in use again and the sound plays
    // unless the sound volume is 0. Nothing for 0xFFFF.
    void PlayListedSound(uint16_t index);
    // The level's model "%s_level_%d<suffix>" (application name, level number) into object.
    RESULT LoadLevelModel(C3DObject* object, const char16_t* suffix);

    // ---- Fields ----

    uint32_t m_dwCurrentParam = 0;
    uint32_t m_dwMode = kEnterStep; // the current list kind, 6 door mode, 7 quiz, 14 none
    std::vector<SLevelDoor> m_Doors;
    int32_t m_nIntroText = -1;
    CTextQueue m_PendingTexts;
    uint8_t m_bFinished = 0;
    uint8_t m_bHeld = 0; // the level does not move on to its next list or step by itself
    SAmbientTimer m_AmbientTimers[2] = {};
    std::vector<SLevelStar> m_Stars;
    uint16_t m_wCurrentStar = kNoStar;
    float m_fStarAngle = 0.0f; // radians

  protected:
    // Makes count zero-filled records of TParam as the step table; eFAILED when memory runs out.
    template <class TParam> RESULT MakeParams(uint32_t count);
    // Deletes the step table (the records release their actions and door sounds).
    void FreeParams();

  private:
    RESULT ReadParam(CStream* stream, SLevelParam& param, uint32_t doorCount);
    // Draws a new next delay for ambient sound k of param.
    void DrawAmbientDelay(const SLevelParam& param, uint32_t k);
    // The star's place on screen (the level view's translation plus the zoomed position).
    void StarScreenPosition(const SLevelStar& star, float* out) const;
    // s moved past every skipped tutorial step, downwards or upwards.
    int64_t SkipTutorialSteps(int64_t s, bool down);

    SLevelParam* m_pParams = nullptr; // the first record of the derived kind
    uint32_t m_dwParamsMade = 0;
    SLevelParam* (*m_pfParamAt)(SLevelParam* first, uint32_t index) = nullptr;
    void (*m_pfDeleteParams)(SLevelParam* first) = nullptr;
};

template <class TParam> RESULT CLevel::MakeParams(uint32_t count)
{
    static_assert(std::is_base_of_v<SLevelParam, TParam>, "a step record begins with the common record");
    FreeParams();
    if (count == 0)
        return eOK;
    TParam* params = new (std::nothrow) TParam[count]();
    if (!params)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eFAILED;
    }
    m_pParams = params;
    m_dwParamsMade = count;
    m_pfParamAt = [](SLevelParam* first, uint32_t index) -> SLevelParam* {
        return static_cast<TParam*>(first) + index;
    };
    m_pfDeleteParams = [](SLevelParam* first) { delete[] static_cast<TParam*>(first); };
    return eOK;
}
