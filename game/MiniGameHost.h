// What the mini-games' rules reach beyond their own board: the sounds, the hint button, the level's text
// queue, the particles, the two charges of the game state, the world's flow and its screen states. The
// levels give the rules the world behind this interface; the rule tests give them a fake.
#pragma once

#include <cstdint>

// The two charges of the mini-games' buttons.
enum EMiniGameCharge : uint32_t
{
    MINI_GAME_SOLVE = 0,
    MINI_GAME_SKIP = 1,
};

class IMiniGameHost
{
  public:
    virtual ~IMiniGameHost() = default;

    // Plays a sound of the sound list (0xFFFF none) when an audio module is present and the sound volume is
    // not 0.
    virtual void PlaySound(uint16_t sound) = 0;
    // Gives the hint button more hints (it keeps at most its maximum), and that maximum.
    virtual void AddHints(uint32_t count) = 0;
    virtual uint32_t HintMaxCount() = 0;
    // Queues a string index for the in-game popup.
    virtual void QueueText(int32_t stringIndex) = 0;
    // The string index of an entry of the tutorial text table (-1 beyond it).
    virtual int32_t TutorialText(uint32_t entry) = 0;

    // Particles at a point of the virtual screen, white and without a matrix: an all-around burst, and a
    // sparkle kept by its emitter id (0 none) until it is destroyed.
    virtual void ExplosionAround(const float* position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                                 float life) = 0;
    virtual uint32_t SpawnStar(const float* position, uint32_t textureIndex, uint32_t group, uint32_t envelope,
                               float life) = 0;
    virtual void DestroyEmitter(uint32_t emitter) = 0;

    // A charge's full time and its countdown (ticks); the shape of the burst a charged button gets.
    virtual float Charge(EMiniGameCharge charge) = 0;
    virtual float& Countdown(EMiniGameCharge charge) = 0;
    virtual uint8_t ButtonBurstShape() = 0;
    // The virtual screen's size.
    virtual float ScreenWidth() = 0;
    virtual float ScreenHeight() = 0;

    // The world's flow: the game mode, the level count (a next level equal to it ends the game) and the
    // moves to another screen, level or step.
    virtual uint32_t GameMode() = 0;
    virtual uint32_t LevelCount() = 0;
    virtual void ShowMoreBonus() = 0;
    virtual void SetPendingLevel(int32_t level) = 0;
    virtual void SetPendingParam(int32_t param) = 0;
    // The level's last step of the game is done: the end of the game.
    virtual void OnLastParamDone() = 0;
    virtual void ShowLevelMenu() = 0;
    virtual void SetHintTextIndex(int32_t index, uint8_t clear) = 0;
    // The hint button's timer starts full (the shooting gallery's restarts); nothing without a hint button.
    virtual void FillHintTimer()
    {
    }

    // The world's busy results of the level and the close-ups, and its current and pending screen states.
    virtual int32_t LevelBusy() = 0;
    virtual int32_t CloseUpBusy() = 0;
    virtual int32_t ScreenState() = 0;
    virtual int32_t PendingScreenState() = 0;
};
