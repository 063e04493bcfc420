// What the strings, sounds and music tests share: a managed world with nothing of a game, resources handed
// to it as memory blocks by name, and string-table files written field by field.
#pragma once

#include "base/BinaryIO.h"
#include "engine/world/ManagedWorld.h"
#include "engine/core/ParamText.h"
#include "engine/core/ResourceLoading.h"
#include "engine/core/SharedInfos.h"
#include "tests/support/BareManagedWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The memory blocks of resource kind 1, by name.
inline std::map<std::u16string, Bytes>& Blocks()
{
    static std::map<std::u16string, Bytes> blocks;
    return blocks;
}

inline RESULT GetBlock(const char16_t* name, SStaticResource* resource)
{
    const auto it = Blocks().find(name);
    if (it == Blocks().end())
        return eFAILED;
    resource->m_pAddress = it->second.data();
    resource->m_dwSize = static_cast<uint32_t>(it->second.size());
    return eOK;
}

// A world that reads its resources from Blocks(), with the data folder given.
inline void UseBlocks(CManagedWorld& world, const char16_t* dataFolder = u"")
{
    Blocks().clear();
    world.SetResourceMode(RES__STATIC << 12, u"Grimholt Test", u"Grimholt", dataFolder, 0);
    world.m_pSharedInfos->pfGetResStatic = GetBlock;
}

// A string-table file, field by field: the character size, N, the offset size, S, the text, the offsets.
inline Bytes TableBytes(uint32_t characterCount, uint32_t stringCount, const std::u16string& text,
                        const std::vector<uint16_t>& offsets, uint8_t characterSize = 2, uint8_t offsetSize = 2)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.U8(characterSize);
    w.U32(characterCount);
    w.U8(offsetSize);
    w.U32(stringCount);
    for (const char16_t c : text)
        w.U16(c);
    for (const uint16_t o : offsets)
        w.U16(o);
    return sink.m_Bytes;
}

// The table of the strings, in order, each ended by its null.
inline Bytes Table(const std::vector<std::u16string>& strings)
{
    std::u16string text;
    std::vector<uint16_t> offsets;
    for (const std::u16string& s : strings)
    {
        offsets.push_back(static_cast<uint16_t>(text.size()));
        text += s;
        text += u'\0';
    }
    return TableBytes(static_cast<uint32_t>(text.size()), static_cast<uint32_t>(offsets.size()), text, offsets);
}

// A parameter text the test keeps alive for the parameter file that reads it.
class CTestParamText
{
  public:
    explicit CTestParamText(std::string text)
        : m_Text(std::move(text)), m_Param(m_Text.data(), static_cast<uint32_t>(m_Text.size()))
    {
    }
    CParam* Get()
    {
        return &m_Param;
    }

  private:
    std::string m_Text;
    CParamText m_Param;
};
