// What the gallery's and the jigsaw's rule tests share: a host that notes what the rules ask of the world
// and answers as the test sets it, and a scripted random source.
#pragma once

#include "game/MiniGameHost.h"
#include "game/RandomSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace shoot_jigsaw_tests
{
class CNotingHost : public IMiniGameHost
{
  public:
    void PlaySound(uint16_t sound) override
    {
        if (sound != 0xFFFF)
            Note("sound " + std::to_string(sound));
    }
    void AddHints(uint32_t count) override
    {
        Note("hints " + std::to_string(count));
    }
    uint32_t HintMaxCount() override
    {
        return 9;
    }
    void QueueText(int32_t stringIndex) override
    {
        Note("text " + std::to_string(stringIndex));
    }
    int32_t TutorialText(uint32_t entry) override
    {
        return int32_t(1000 + entry);
    }
    void ExplosionAround(const float* p, uint32_t texture, uint32_t group, uint32_t envelope, float life) override
    {
        Note("burst " + std::to_string(int(p[0])) + " " + std::to_string(int(p[1])) + " " + std::to_string(texture) +
             " " + std::to_string(group) + " " + std::to_string(envelope) + " " + std::to_string(life));
    }
    uint32_t SpawnStar(const float*, uint32_t, uint32_t, uint32_t, float) override
    {
        Note("star");
        return 1;
    }
    void DestroyEmitter(uint32_t) override
    {
    }
    float Charge(EMiniGameCharge charge) override
    {
        return m_fCharges[charge];
    }
    float& Countdown(EMiniGameCharge charge) override
    {
        return m_fCountdowns[charge];
    }
    uint8_t ButtonBurstShape() override
    {
        return 2;
    }
    float ScreenWidth() override
    {
        return 1024.0f;
    }
    float ScreenHeight() override
    {
        return 768.0f;
    }
    uint32_t GameMode() override
    {
        return m_dwGameMode;
    }
    uint32_t LevelCount() override
    {
        return 4;
    }
    void ShowMoreBonus() override
    {
        Note("more bonus");
    }
    void SetPendingLevel(int32_t level) override
    {
        Note("pending level " + std::to_string(level));
    }
    void SetPendingParam(int32_t param) override
    {
        Note("pending step " + std::to_string(param));
    }
    void OnLastParamDone() override
    {
        Note("last step done");
    }
    void ShowLevelMenu() override
    {
        Note("level menu");
        m_nPendingState = 34;
    }
    void SetHintTextIndex(int32_t index, uint8_t clear) override
    {
        Note("hint text " + std::to_string(index) + " " + std::to_string(clear));
    }
    void FillHintTimer() override
    {
        Note("fill timer");
    }
    int32_t LevelBusy() override
    {
        return 0;
    }
    int32_t CloseUpBusy() override
    {
        return 0;
    }
    int32_t ScreenState() override
    {
        return m_nState;
    }
    int32_t PendingScreenState() override
    {
        return m_nPendingState;
    }

    void Note(std::string line)
    {
        m_Journal.push_back(std::move(line));
    }
    // The journal since the last call, emptied.
    std::vector<std::string> Take()
    {
        return std::exchange(m_Journal, {});
    }

    std::vector<std::string> m_Journal;
    float m_fCharges[2] = {1800.0f, 5400.0f};
    float m_fCountdowns[2] = {};
    uint32_t m_dwGameMode = 0;
    int32_t m_nState = 33;
    int32_t m_nPendingState = 0;
};

// Draws from these values in turn, for the lifetime of the object.
class CScript
{
  public:
    explicit CScript(std::vector<uint32_t> values) : m_Source(std::move(values))
    {
        game_test::SetRandomSource(&m_Source);
    }
    ~CScript()
    {
        game_test::SetRandomSource(nullptr);
    }
    size_t Draws() const
    {
        return m_Source.Draws();
    }

  private:
    game_test::CScriptedRandomSource m_Source;
};

// A 32-bit value that a draw of n scales to k: floor(v x n / 2^32) = k.
inline uint32_t Pick(uint32_t k, uint32_t n)
{
    return uint32_t(((uint64_t(k) << 32) + (uint64_t(1) << 31)) / n);
}
// A value whose top two bits are q (0 to 3).
inline uint32_t Quarter(uint32_t q)
{
    return (q << 30) | 0x1000;
}
} // namespace shoot_jigsaw_tests
