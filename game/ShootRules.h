// The rules of the shooting gallery: the targets are objects of the level's scene; in waves at random
// intervals some of them appear (fading in) at their own places or in the slots of a grid spread over the
// screen, stay a random time and leave (fading out). A click on a shown target scores its hit points, a
// target that leaves unhit its escape points (which may be negative); each score change shows as a popup that
// adds its points when it ends. The goal ends the step; falling to the lower bound restarts the gallery.
//
// The level's fields and each step's come from the level file (ReadShootLevel, ReadShootStep); the rules
// hold the slots, the waves and the score, take the clicks and the buttons, and save their part of the
// current state. CLevelShoot draws them.
#pragma once

#include "game/MiniGameRules.h"

#include <cstdint>
#include <vector>

class CBinaryReader;
class CBinaryWriter;
struct SSceneObject;

// A target: a scene object, and where it shows relative to the view's origin.
struct SShootTarget
{
    uint32_t m_dwObject;  // the target's object (its group) in the scene
    uint32_t m_dwEnabled; // 0: never brought by a wave
    float m_vPosition[3];
};

// The level's own fields, after the common level body.
struct SShootLevel
{
    std::vector<SShootTarget> m_Targets;
    float m_fAnchorX, m_fAnchorY; // where the progress text goes, in scene units
};

// A kind of target: its points, its burst, sound and fades, and its description for the tutorial.
struct SShootType
{
    int32_t m_nEscapePoints;
    int32_t m_nHitPoints;
    uint8_t m_nBurstShape; // the hit burst's shape is this + 4
    uint16_t m_wHitSound;
    float m_fFadeInSeconds;
    float m_fFadeOutSeconds; // also how long the type's popups last
    int32_t m_nDescription;  // string index, -1 none
    uint8_t m_nUnused8;      // kept
    uint32_t m_dwUnused9;
    uint8_t m_nUnused10;
    uint8_t m_nTutorialTarget; // the target the tutorial shows with the description
};

// A step's own fields, in their file order.
struct SShootStep
{
    uint8_t m_bGridMode; // 0: targets show at their own places, else in the grid's slots
    uint8_t m_nGridColumns;
    uint8_t m_nGridRows;
    float m_fGridOffset;                    // the grid's vertical offset, scene units
    char m_szPicture[260];                  // the targets' picture; empty keeps the scene's own textures
    uint8_t m_nMinInterval, m_nMaxInterval; // between waves, seconds
    uint8_t m_nWaveBound;                   // W: a wave brings 0 to W - 1 targets
    uint8_t m_nMinStay, m_nMaxStay;         // of a target, seconds
    uint32_t m_dwUnused11;                  // kept
    int32_t m_nNextStep;                    // -1 none
    int32_t m_nNextLevel;                   // -1 none; the level count ends the game
    uint32_t m_dwUnused14;
    int32_t m_nGoal;
    int32_t m_nSolvePoints;                            // what the solve button scores
    int32_t m_nLowerBound;                             // a score at or below it restarts the gallery
    float m_fSolveSeconds;                             // how long the solve popup lasts
    uint16_t m_wMoveSound, m_wMissSound, m_wGoalSound; // 0xFFFF none
    std::vector<SShootType> m_Types;                   // K
    std::vector<uint8_t> m_TargetTypes;                // one per target
    int32_t m_nRestartText;                            // string index, -1 none
    uint8_t m_nUnused26;
    uint32_t m_dwUnused27;
    uint8_t m_bNoRestartText; // not 0: the restart text is not shown
    uint16_t m_wHintReward;
};

// The bytes of a target's two records, of a type record, and of a step's fields without its types and
// target types.
constexpr uint32_t kShootTargetBytes = 8 + 12;
constexpr uint32_t kShootTypeBytes = 30;
constexpr uint32_t kShootStepBytes = 3 + 4 + 260 + 5 + 4 + 4 + 4 + 4 + 12 + 4 + 6 + 1 + 4 + 1 + 4 + 1 + 2;
// Only targets 0 to 254 can show: a slot holding 255 is free.
constexpr uint32_t kShootMaxTargets = 255;

// Reads the level's fields: at most 255 targets, their count within the bytes that remain. False, with why
// in reason, for a short or refused level.
bool ReadShootLevel(CBinaryReader& r, SShootLevel& level, const char16_t** reason);
// Reads a step's fields for a level of targetCount targets and checks them: every target's type below K,
// every type's tutorial target below targetCount, the counts within the bytes that remain, a next step below
// stepCount and a next level up to levelCount (unchecked when levelCount is kUncheckedLevels).
bool ReadShootStep(CBinaryReader& r, SShootStep& step, uint32_t targetCount, uint32_t stepCount, uint32_t levelCount,
                   const char16_t** reason);

// A place a target shows in: its own place, or a slot of the grid.
enum EShootSlotState : uint32_t
{
    SHOOT_APPEARING = 0,
    SHOOT_SHOWN = 1,
    SHOOT_LEAVING = 2, // unhit: its escape points follow
    SHOOT_HIT = 3,     // hit and leaving
};
constexpr uint8_t kShootFreeSlot = 255;
struct SShootSlot
{
    uint8_t m_nTarget = kShootFreeSlot;
    float m_fProgress = 0.0f; // t: the fade, or what is left of the stay
    uint8_t m_nStay = 0;      // seconds
    uint32_t m_dwState = SHOOT_APPEARING;
};

// What the gallery asks the level's scene.
class IShootScene
{
  public:
    virtual ~IShootScene() = default;
    // The scene object record of an object, whose centre and radius tell where the target is and how far it
    // reaches; null beyond the scene's objects.
    virtual const SSceneObject* TargetObject(uint32_t object) = 0;
    // Whether the virtual screen point (x, y) falls on the object (through the level's view).
    virtual bool HitTest(uint32_t object, float x, float y) = 0;
};

constexpr uint32_t kShootButtons = 6;
// The first wave comes one second after a restart.
constexpr float kShootFirstWaveTicks = 30.0f;
// Draws a wave makes for an enabled target or a free slot before that attempt fails as an overlap does.
constexpr uint32_t kShootDrawTries = 65536;
// Attempts a wave makes for each of its targets.
constexpr uint32_t kShootAttempts = 3;
// The tutorial's first described step, and the table entry that follows the last description.
constexpr uint32_t kShootFirstDescribedStep = 30;
constexpr uint32_t kShootClosingEntry = 1;

class CShootRules : public CMiniGameRules
{
  public:
    CShootRules(IMiniGameHost& host, SSharedInfos* random, uint32_t& mode);

    // The level, its step being played and the scene (null: none; nothing then happens). The step is not
    // const: a restored state carries the step's restart text fields.
    void SetLevel(const SShootLevel* level)
    {
        m_pLevel = level;
    }
    void SetStep(SShootStep* step)
    {
        m_pStep = step;
    }
    const SShootStep* Step() const
    {
        return m_pStep;
    }
    void SetScene(IShootScene* scene)
    {
        m_pScene = scene;
    }
    // The level view's translation (virtual units): targets at their own places show at it plus their
    // position.
    void SetViewOffset(const float* offset);
    // Where the solve popup starts: at the hint timer's place.
    void SetSolvePopupPosition(const float* position);
    // The grid's slot positions for the current step (none outside grid mode): the level of levelWidth x
    // levelHeight fitted beside the menubar of width menubar on a virtual screen of screenWidth x
    // screenHeight, the background texture of textureWidth x textureHeight split into columns + 1 and rows + 1
    // parts. False for a level without a size in grid mode.
    bool ComputeGrid(float screenWidth, float screenHeight, float menubar, float levelWidth, float levelHeight,
                     float textureWidth, float textureHeight);
    const std::vector<float>& GridPositions() const
    {
        return m_GridPositions;
    }

    // ---- Play ----
    // The gallery anew: full at the start of a step, partial for the restart button and the lower bound.
    void Restart(bool full);
    // Every frame: the charges.
    void Update(float dt);
    // The level's end-of-frame work: the finish rule (which never waits for the level menu), the waves, the
    // targets' fades and stays, the popups.
    void EndOfFrame(float dt, bool levelHeld);
    // A wave: the next wave's time, then up to W - 1 targets in free slots where they overlap no shown one.
    void SpawnWave();
    // The targets' fades and stays; an unhit target that is gone adds its escape popup (not in door mode).
    void StepSlots(float dt);
    // The score against the goal and the lower bound; true when the gallery changed state (goal, restart).
    bool CheckScore();
    // A click on the targets (after the buttons); true for a hit. A miss plays the miss sound.
    bool ClickTarget(float x, float y);
    // A button of the in-game bar; true when its code did something.
    bool PressButton(uint32_t code);
    // The solve button's popup.
    void Solve();
    // The developer's solve: the step ends as after the skip button.
    void SolveAll()
    {
        m_bFinished = 1;
    }

    // ---- Targets ----
    uint32_t TargetCount() const
    {
        return m_pLevel ? uint32_t(m_pLevel->m_Targets.size()) : 0;
    }
    // The slots of the current step: the grid's in grid mode, else one per target.
    uint32_t SlotCount() const;
    // The type of a target in the current step.
    const SShootType& TypeOf(uint32_t target) const;
    // Where a slot's target shows: its grid position, or the view offset plus its own position.
    void SlotPosition(uint32_t slot, float* out) const;
    // Slots and step that agree.
    bool Ready() const;

    // ---- Tutorial ----
    // The types with a description, and the type of the n-th of them (-1 beyond).
    uint32_t DescribedCount() const;
    int32_t DescribedType(uint32_t n) const;
    static bool IsTutorialStepPassed(uint32_t tutorialStep);

    // ---- Saved state ----
    // The block after the level's current state: the slots, the score, the finished flag, the step's restart
    // text fields, then the buttons and the countdowns.
    void WriteState(CBinaryWriter& w);
    // Reads the block for the current step; a short block or a value out of range changes nothing.
    bool ReadState(CBinaryReader& r);

    std::vector<SShootSlot> m_Slots;
    float m_fWaveTimer = 0.0f; // ticks to the next wave
    int32_t m_nScore = 0;
    int32_t m_nDescribed = -1; // the described type the tutorial shows

  private:
    // A popup of the slot's target: its escape points when it left unhit, its hit points when hit.
    void AddTargetPopup(uint32_t slot);
    // One target of a wave; false when its attempt failed.
    bool PlaceTarget();
    bool HasEnabledTarget() const;
    // Whether the target's object lies closer to a shown target's than the larger of their radii.
    bool Overlaps(uint32_t target) const;

    const SShootLevel* m_pLevel = nullptr;
    SShootStep* m_pStep = nullptr;
    IShootScene* m_pScene = nullptr;
    float m_vViewOffset[3] = {};
    float m_vSolvePopup[3] = {};
    std::vector<float> m_GridPositions; // three per slot
};
