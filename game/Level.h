// The base of every playable level (the hidden-object level and the mini-games): its steps, doors, queued
// texts, ambient sounds, the hidden star and the tutorial navigation, with the table of operations the
// world, the interface and the mini-games rely on. Until the levels arrive its bodies keep the scene's
// answers: no step, no star, nothing busy.
#pragma once

#include "engine/3d/Scene.h"
#include "game/TextQueue.h"

#include <cstdint>

class CAction;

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

// The record every level step has; the derived levels allocate records with their own part behind it.
struct SLevelParam
{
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
    CAction* m_pEnterActions[6];
    SLevelTextGroup m_Spare;
    uint16_t m_wStepSound;
    SLevelTextGroup m_Leave;
    SLevelHint m_LeaveHint;
    SLevelSparePair m_LeaveSpare;
    CAction* m_pResetActions[7];
    SAmbientSound m_Ambient[2];
    uint16_t* m_pDoorSounds; // one per door
    uint8_t m_bDoorKind8;
};

// The item kinds of a hidden-object level's lists, and their codes in keys and on the developer overlay.
constexpr uint32_t kItemKindCount = 4;
extern const char16_t* const kItemKindCodes[kItemKindCount + 1]; // "XO", "HO", "CO", "BO", "BT"

class CLevel : public CScene
{
  public:
    // levelNumber: the scene number, the n of the level's file names.
    CLevel(SSharedInfos* sharedInfos, uint16_t levelNumber);
    ~CLevel() override;

    RESULT Init() override;
    RESULT Free() override;
    void Update() override;
    void Render() override;
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, uint32_t finger) override;
    RESULT OnMouseUp(float x, float y) override;
    RESULT OnClick(float x, float y) override;
    RESULT LoadMeshes() override;
    RESULT Unload() override;
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrentState(CStream* stream) override;
    RESULT LoadState(CStream* stream) override;
    RESULT LoadCurrentState(CStream* stream) override;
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
    void PreloadSounds() override;
    RESULT Enter(uint32_t reason) override;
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
    virtual void OnLastParamDone();
    // Non-zero while an animation of the level must finish before anything else happens.
    virtual int32_t IsBusy();
    virtual void RenderDoorItems();
    virtual void OnLeave();
    virtual int32_t OnHintCharged();
    virtual void OnHintUsed();
    virtual uint32_t GetFirstTutorialStep();
    virtual uint32_t GetLastTutorialStep();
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
    void UpdateStars();
    void RenderStar();

    uint32_t ParamCount() const
    {
        return m_dwSceneValue;
    }

    uint32_t m_dwCurrentParam = 0;
    uint32_t m_dwMode = 14; // the current list kind, 6 door mode, 7 quiz, 14 none
    int32_t m_nIntroText = -1;
    CTextQueue m_PendingTexts;
    uint8_t m_bFinished = 0;
    uint8_t m_bHeld = 0;
};
