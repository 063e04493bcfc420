// The game's random numbers: levels, mini-games and particles draw through these, so tests can script the
// draws. Without a scripted source they come from the shared record's generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SSharedInfos;

// A source of 32-bit values that stands in for the generator.
class IGameRandomSource
{
  public:
    virtual ~IGameRandomSource() = default;
    virtual uint32_t Next() = 0;
};

// The next 32-bit value: the scripted source's when one is set, else RandomNext.
uint32_t GameRandomNext(SSharedInfos* sharedInfos);
// A value in [0, n): (uint64_t)next * n >> 32.
uint32_t GameRandomRange(SSharedInfos* sharedInfos, uint32_t n);
// A float in [0, 1) from the top 24 bits of the next value.
float GameRandomFloat(SSharedInfos* sharedInfos);
// Seeds the generator anew from the clock (RandomSeed with RandomTick); a scripted source keeps its script.
void GameRandomReseed(SSharedInfos* sharedInfos);

namespace game_test
{
// Sets the source every draw takes its values from; null restores the generator.
void SetRandomSource(IGameRandomSource* source);

// Gives its values in order, starting over after the last; counts the draws.
class CScriptedRandomSource : public IGameRandomSource
{
  public:
    explicit CScriptedRandomSource(std::vector<uint32_t> values) : m_Values(std::move(values))
    {
    }
    uint32_t Next() override
    {
        if (m_Values.empty())
            return 0;
        const uint32_t value = m_Values[m_nDraws % m_Values.size()];
        ++m_nDraws;
        return value;
    }
    size_t Draws() const
    {
        return m_nDraws;
    }

  private:
    std::vector<uint32_t> m_Values;
    size_t m_nDraws = 0;
};
} // namespace game_test
