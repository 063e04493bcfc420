// The jigsaw level (kind 0x4002): the tiles of CJigsawRules drawn with the picture's sprites over the scene,
// turned, mirrored (with the mirrored picture), dragged or moving; the frame that hides the wrapped copies of
// a shifted line; the in-game buttons. The level menu is the picture view: the finished picture without the
// hole and without the hidden columns and rows.
#pragma once

#include "game/JigsawRules.h"
#include "game/LevelMiniGame.h"

#include <cstdint>
#include <string>

// A jigsaw step: the common record, then the game's fields.
struct SJigsawParam : SLevelParam
{
    SJigsawStep m_Game;
};

class CLevelJigsaw : public CLevelMiniGame
{
  public:
    CLevelJigsaw(SSharedInfos* sharedInfos, uint16_t levelNumber);

    // The charges and the animation.
    void Update() override;
    void Render() override;
    // Hole slides and line shifts by dragging.
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, uint32_t finger) override;
    RESULT OnMouseUp(float x, float y) override;
    RESULT AllocParams(uint32_t count) override;
    // The finish rule, which waits for the picture view; never busy.
    int32_t IsBusy() override;
    bool IsTutorialStepUsed(uint32_t step) override;
    // The picture view.
    void RenderLevelMenu() override;
    // While the hole or line mode is on the player drags, while another mode is every release is a click.
    bool CanPan() override;
    // Every tile home; the step is solved when the board check says so.
    void SolveStep() override;

    // The rules, following the current step.
    CJigsawRules& Jigsaw();
    const SJigsawLevel& Fields() const
    {
        return m_Fields;
    }
    // The game part of step index, or null.
    SJigsawStep* GameStep(uint32_t index);

  protected:
    CMiniGameRules& Rules() override
    {
        return Jigsaw();
    }
    // The board again when the step's differs from the one built; then the shuffle.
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
    // What the board was built from: the step's sizes and pictures.
    std::string BoardKey(const SJigsawStep& step) const;
    // Tile position p drawn at its cell's centre moved by (dx, dy), turned by extra on top of its own turns.
    void DrawTile(uint32_t position, float dx, float dy, float extraAngle);

    SJigsawLevel m_Fields = {};
    CJigsawRules m_Rules{m_Host, m_pSharedInfos, m_dwMode};
    std::string m_BuiltFor; // empty: no board built
};
