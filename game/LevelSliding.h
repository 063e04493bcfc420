// The sliding-puzzle level (kind 0x4004): the live board of CSlidingRules drawn with the block sprites over
// the scene, the key piece's exit, and the in-game buttons; the level menu shows the board quad.
#pragma once

#include "game/LevelMiniGame.h"
#include "game/SlidingRules.h"

#include <cstdint>

// A sliding-puzzle step: the common record, then the game's fields.
struct SSlidingParam : SLevelParam
{
    SSlidingStep m_Game;
};

class CLevelSliding : public CLevelMiniGame
{
  public:
    CLevelSliding(SSharedInfos* sharedInfos, uint16_t levelNumber);

    // The charges.
    void Update() override;
    void Render() override;
    // The piece drag.
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, uint32_t finger) override;
    RESULT OnMouseUp(float x, float y) override;
    RESULT AllocParams(uint32_t count) override;
    // The key piece's exit, then the finish rule; never busy.
    int32_t IsBusy() override;
    bool IsTutorialStepUsed(uint32_t step) override;
    void RenderLevelMenu() override;
    bool CanPan() override;

    // The rules, following the current step.
    CSlidingRules& Sliding();
    const SSlidingLevel& Fields() const
    {
        return m_Fields;
    }
    // The game part of step index, or null.
    SSlidingStep* GameStep(uint32_t index);

  protected:
    CMiniGameRules& Rules() override
    {
        return Sliding();
    }
    RESULT StartStep() override;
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

  private:
    SSlidingLevel m_Fields = {};
    CSlidingRules m_Rules{m_Host, m_pSharedInfos, m_dwMode};
};
