// The queue of string indices a level or a close-up keeps for the in-game popup: first in, first out.
#pragma once

#include <cstdint>
#include <deque>

class CTextQueue
{
  public:
    // Appends a text; the new count.
    uint32_t Queue(int32_t stringIndex)
    {
        m_Texts.push_back(stringIndex);
        return static_cast<uint32_t>(m_Texts.size());
    }
    // The first text, -1 when none waits.
    int32_t Peek() const
    {
        return m_Texts.empty() ? -1 : m_Texts.front();
    }
    void Pop()
    {
        if (!m_Texts.empty())
            m_Texts.pop_front();
    }
    uint32_t Count() const
    {
        return static_cast<uint32_t>(m_Texts.size());
    }
    void Clear()
    {
        m_Texts.clear();
    }

  private:
    std::deque<int32_t> m_Texts;
};
