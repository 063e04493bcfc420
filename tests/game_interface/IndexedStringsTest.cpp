// The icon-grid screens' string table: a whole table reads and answers by index, "" out of range; every
// table that is not whole is refused and leaves nothing behind.
#include "game/interface/IndexedStrings.h"
#include "engine/core/MemoryStream.h"
#include "tests/media_strings/StringsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The parts of one table file, with defaults that make a whole table. A test changes the members
// it needs, FileBytes turns them into bytes and Read passes those through a memory stream.
struct STableBytes
{
    uint8_t m_nCharacterSize = 2;
    uint8_t m_nOffsetSize = 2;
    // Owl and its null take units 0 to 3, Lantern and its null units 4 to 11, hence the offsets 0
    // and 4. The explicit length 12 keeps the embedded nulls; without it the string would end
    // after Owl.
    std::u16string m_Text = std::u16string(u"Owl\0Lantern\0", 12);
    std::vector<uint16_t> m_Offsets = {0, 4};
};

std::vector<uint8_t> FileBytes(const STableBytes& t)
{
    // Both counts come from the members, so changing the text or the offsets never makes the
    // counts disagree with them.
    return TableBytes(static_cast<uint32_t>(t.m_Text.size()), static_cast<uint32_t>(t.m_Offsets.size()), t.m_Text,
                      t.m_Offsets, t.m_nCharacterSize, t.m_nOffsetSize);
}

RESULT Read(CIndexedStrings& strings, const std::vector<uint8_t>& bytes)
{
    CMemoryStream stream(STREAM_READ, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(stream.Open(), eOK);
    const RESULT result = strings.Read(&stream);
    stream.Close();
    return result;
}

TEST(IndexedStrings, AWholeTableAnswersByIndexAndEmptyOutOfRange)
{
    CIndexedStrings strings(nullptr);
    ASSERT_EQ(Read(strings, FileBytes(STableBytes())), eOK);
    EXPECT_EQ(strings.Count(), 2u);
    EXPECT_EQ(std::u16string(strings.Get(0)), u"Owl");
    EXPECT_EQ(std::u16string(strings.Get(1)), u"Lantern");
    for (int32_t index : {-1, 2, 1000})
        EXPECT_EQ(std::u16string(strings.Get(index)), u"") << index;
    // A failed read also drops the table loaded above: index 0 no longer answers Owl.
    EXPECT_EQ(strings.Read(nullptr), eFAILED);
    EXPECT_EQ(std::u16string(strings.Get(0)), u"");

    // A table without strings reads and holds nothing.
    STableBytes none;
    none.m_Text.clear();
    none.m_Offsets.clear();
    EXPECT_EQ(Read(strings, FileBytes(none)), eOK);
    EXPECT_EQ(strings.Count(), 0u);
}

TEST(IndexedStrings, RefusalTable)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> rows;
    for (uint8_t size : {1, 4})
    {
        STableBytes t;
        t.m_nCharacterSize = size;
        rows.emplace_back("character size " + std::to_string(size), FileBytes(t));
        t = STableBytes();
        t.m_nOffsetSize = size;
        rows.emplace_back("offset size " + std::to_string(size), FileBytes(t));
    }
    STableBytes beyond;
    // The text has units 0 to 11, so 12 is the smallest offset outside it.
    beyond.m_Offsets[1] = 12;
    rows.emplace_back("an offset beyond the text", FileBytes(beyond));
    STableBytes unterminated;
    // Lantern now runs to the end of the text without a null.
    unterminated.m_Text.back() = u'x';
    rows.emplace_back("no terminator", FileBytes(unterminated));
    const std::vector<uint8_t> whole = FileBytes(STableBytes());
    // Starts at 1 and stops one byte short of the whole file, so each row is a true prefix.
    for (size_t cut = 1; cut < whole.size(); ++cut)
        rows.emplace_back("cut at byte " + std::to_string(cut),
                          std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));

    for (const auto& [name, bytes] : rows)
    {
        CIndexedStrings strings(nullptr);
        // Loads a good table first, so that a count of 2 or an Owl left over from it would show up
        // after the refusal.
        ASSERT_EQ(Read(strings, whole), eOK);
        EXPECT_EQ(Read(strings, bytes), eFAILED) << name;
        // Nothing of the refused file, nor of the table before it, stays.
        EXPECT_EQ(strings.Count(), 0u) << name;
        EXPECT_EQ(std::u16string(strings.Get(0)), u"") << name;
    }
}
} // namespace
