// The shooting gallery level (kind 0x4003): the targets of CShootRules are groups of the level's own scene,
// drawn fading at their places or moved into the grid's slots, with the progress text, the score popups and
// the in-game buttons; the developer overlay colours each live target's collision group. Its tutorial shows
// every described target type after the common steps, and it is shown on every entry.
#pragma once

#include "game/LevelMiniGame.h"
#include "game/ShootRules.h"

#include <cstdint>
#include <string>
#include <vector>

// A gallery step: the common record, then the game's fields.
struct SShootParam : SLevelParam
{
    SShootStep m_Game;
};

class CLevelShoot : public CLevelMiniGame, private IShootScene
{
  public:
    CLevelShoot(SSharedInfos* sharedInfos, uint16_t levelNumber);

    // The charges.
    void Update() override;
    void Render() override;
    // The target picture taken off every target's group, then the base's; the popups go.
    RESULT Unload() override;
    RESULT AllocParams(uint32_t count) override;
    // The hit sound of every enabled target's type, then the move, miss and goal sounds.
    void PreloadSounds() override;
    // The finish rule, the waves, the targets, the popups; never busy.
    int32_t IsBusy() override;
    bool AlwaysShowTutorial() override;
    bool IsTutorialStepUsed(uint32_t step) override;
    // The common steps, then one per described target type and the closing text.
    bool HasNextTutorialStep() override;
    RESULT NextTutorialStep() override;
    void ShowTutorialStep() override;
    void RenderTutorialStep() override;
    bool CanPan() override;

    // The rules, following the current step.
    CShootRules& Shoot();
    const SShootLevel& Fields() const
    {
        return m_Fields;
    }
    // The game part of step index, or null.
    SShootStep* GameStep(uint32_t index);

  protected:
    CMiniGameRules& Rules() override
    {
        return Shoot();
    }
    // The grid and the target picture for the step, then the full restart.
    RESULT StartStep() override;
    // The targets' objects checked against the scene, the grid, the target picture.
    RESULT BuildBoard() override;
    bool ClickBlocked() override;
    RESULT OnGameClick(uint32_t button, float x, float y) override;
    bool ReadLevelPart(CBinaryReader& r) override;
    bool ReadStepPart(CBinaryReader& r, uint32_t step, const char16_t** reason) override;
    void ClearGameParts() override;
    void WriteGameState(CBinaryWriter& w) override;
    bool ReadGameState(CBinaryReader& r) override;
    uint32_t StepSounds(uint16_t* out) override;
    uint32_t HintReward() override;
    int32_t TutorialNumber() override;

  private:
    // IShootScene: the level's scene.
    const SSceneObject* TargetObject(uint32_t object) override;
    bool HitTest(uint32_t object, float x, float y) override;

    // The grid's slots for the current step; false for a level without a size in grid mode.
    bool BuildGrid();
    // The step's target picture on every target's group (an empty name keeps what they show); false when it
    // does not load.
    bool ApplyPicture(const SShootStep& step);
    void RemovePicture();
    // The group of target drawn (in colour) by object, moved into its slot in grid mode.
    void DrawTarget(C3DObject* object, uint32_t slot, uint32_t color);
    // The described type of tutorial step (-1: the closing step or beyond).
    int32_t DescribedTypeOf(uint32_t tutorialStep);
    void RenderDescribedType(uint32_t type);

    SShootLevel m_Fields = {};
    CShootRules m_Rules{m_Host, m_pSharedInfos, m_dwMode};
    std::vector<uint32_t> m_PicturedGroups; // the groups that hold the target picture
    std::string m_Picture;                  // the picture they hold
};
