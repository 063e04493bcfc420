// The match-3 level (kind 0x4005): the board of CMatch3Rules drawn with the gem sprites over the scene, the
// frame that hides the wrapped-around copies of a dragged line, the in-game buttons, the progress text and
// the score popups; the level menu lays the gem picture's tiles out over the board.
#pragma once

#include "game/LevelMiniGame.h"
#include "game/Match3Rules.h"

#include <array>
#include <cstdint>
#include <optional>

// A match-3 step: the common record, then the game's fields.
struct SMatch3Param : SLevelParam
{
    SMatch3Step m_Game;
};

class CLevelMatch3 : public CLevelMiniGame
{
  public:
    CLevelMatch3(SSharedInfos* sharedInfos, uint16_t levelNumber);

    // The charges, the redeal, the hint and the animation.
    void Update() override;
    void Render() override;
    // The line drag.
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, uint32_t finger) override;
    RESULT OnMouseUp(float x, float y) override;
    RESULT AllocParams(uint32_t count) override;
    // The finish rule, then the score popups; never busy.
    int32_t IsBusy() override;
    bool IsTutorialStepUsed(uint32_t step) override;
    void RenderLevelMenu() override;
    // While the line slide is on the player drags lines, while the swap is on every release is a click.
    bool CanPan() override;

    // The rules, following the current step.
    CMatch3Rules& Match3();
    const SMatch3Level& Fields() const
    {
        return m_Fields;
    }
    // The game part of step index, or null.
    SMatch3Step* GameStep(uint32_t index);

  protected:
    CMiniGameRules& Rules() override
    {
        return Match3();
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
    int32_t TutorialNumber() override;

  private:
    void DrawCell(uint32_t index, float dx, float dy, float scale, uint32_t color);

    SMatch3Level m_Fields = {};
    CMatch3Rules m_Rules{m_Host, m_pSharedInfos, m_dwMode};
    // The step sizes (C, R, A, B) the board geometry was built for (none: not built); a step of other sizes
    // builds it again.
    std::optional<std::array<uint32_t, 4>> m_BuiltFor;
};
