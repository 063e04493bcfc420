// The queue of string indices a level or a close-up keeps for the in-game popup: first in, first out.
#pragma once

#include "base/BinaryIO.h"

#include <cstdint>
#include <deque>
#include <vector>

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
    // The texts in order, in place of the queue's.
    void Assign(const std::vector<int32_t>& texts)
    {
        m_Texts.assign(texts.begin(), texts.end());
    }

    // The saved form: the count, then the texts in order.
    void Write(CBinaryWriter& writer) const
    {
        writer.U32(Count());
        for (int32_t text : m_Texts)
            writer.I32(text);
    }
    // Reads the saved form into texts (a count beyond the bytes left is refused); false on a short read.
    static bool Read(CBinaryReader& reader, std::vector<int32_t>& texts)
    {
        uint32_t count = 0;
        if (!reader.U32(count) || !reader.CanHold(count, 4))
            return false;
        texts.assign(count, -1);
        for (int32_t& text : texts)
            if (!reader.I32(text))
                return false;
        return true;
    }

  private:
    std::deque<int32_t> m_Texts;
};
