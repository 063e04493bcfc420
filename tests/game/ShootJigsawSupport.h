// What the gallery's and the jigsaw's rule tests add to the mini-game tests' support: a host that also notes
// the hint timer's fill and lets the level menu come when it is asked for, and a scripted random source for
// the lifetime of an object.
#pragma once

#include "MiniGameTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace shoot_jigsaw_tests
{
using minigame_tests::Draw;
using minigame_tests::Saved;

class CNotingHost : public minigame_tests::CFakeHost
{
  public:
    void FillHintTimer() override
    {
        Note("fill timer");
    }
    void ShowLevelMenu() override
    {
        CFakeHost::ShowLevelMenu();
        m_nPending = 34;
    }
    // The calls since the last time, emptied.
    std::vector<std::string> Take()
    {
        return std::exchange(m_Calls, {});
    }
};

// Draws from these values in turn, for the lifetime of the object.
class CScript
{
  public:
    explicit CScript(std::vector<uint32_t> values) : m_Source(std::move(values))
    {
    }
    size_t Draws() const
    {
        return m_Source.Draws();
    }

  private:
    game_test::CScriptedRandomSource m_Source;
    minigame_tests::CRandomScope m_Scope{m_Source};
};
} // namespace shoot_jigsaw_tests
