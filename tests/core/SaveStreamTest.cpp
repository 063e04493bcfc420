// The two streams saved data goes through: the read-write memory stream, and the write stream that replaces a
// file only when it is closed, whatever step of the writer fails.
#include "base/AtomicFileTestHooks.h"
#include "engine/core/AtomicFileStream.h"
#include "engine/core/VectorStream.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
size_t Entries(const std::string& folder)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        (void)entry, ++n;
    return n;
}
} // namespace

TEST(VectorStream, WritesAppendAndReadsAreAllOrNothing)
{
    CVectorStream stream;
    const uint32_t words[2] = {0x04030201, 0x08070605};
    ASSERT_TRUE(stream.Write(words, 4, 2));
    ASSERT_TRUE(stream.Write("\x09", 1, 1));
    EXPECT_EQ(stream.m_Bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    uint32_t word = 0;
    ASSERT_TRUE(stream.Read(&word, 4, 1));
    EXPECT_EQ(word, 0x04030201u);
    EXPECT_EQ(stream.Remaining(), 5u);
    uint8_t many[8] = {};
    EXPECT_FALSE(stream.Read(many, 1, 6));
    EXPECT_EQ(stream.Remaining(), 5u) << "a short read consumes nothing";
    EXPECT_TRUE(stream.Seek(-1, SEEK_END));
    EXPECT_EQ(stream.Tell(), 8);
    EXPECT_FALSE(stream.Seek(1, SEEK_END));
    EXPECT_FALSE(stream.Seek(-1, SEEK_SET));
    EXPECT_EQ(stream.Tell(), 8);

    CVectorStream readOnly(std::vector<uint8_t>{1});
    EXPECT_FALSE(readOnly.Write(words, 4, 1));
    EXPECT_EQ(readOnly.m_Bytes.size(), 1u);
}

TEST(AtomicFileStream, TheOldFileStaysUntilCloseCommits)
{
    CTempFolder folder;
    folder.Write("save", std::string("old"));
    const std::u16string path = folder.Engine("save");
    {
        CAtomicFileStream stream(STREAM_WRITE, path.c_str());
        ASSERT_EQ(stream.Open(), eOK);
        ASSERT_TRUE(stream.Write("new file", 1, 8));
        EXPECT_EQ(stream.Tell(), 8);
        EXPECT_EQ(HostFileText(folder.Host("save")), "old");
        EXPECT_EQ(stream.Close(), eOK);
    }
    EXPECT_EQ(HostFileText(folder.Host("save")), "new file");
    {
        CAtomicFileStream stream(STREAM_WRITE, path.c_str());
        ASSERT_EQ(stream.Open(), eOK);
        ASSERT_TRUE(stream.Write("dropped", 1, 7));
        stream.Abort();
        EXPECT_EQ(stream.Close(), eFAILED);
    }
    {
        CAtomicFileStream stream(STREAM_WRITE, path.c_str());
        ASSERT_EQ(stream.Open(), eOK);
        ASSERT_TRUE(stream.Write("abandoned", 1, 9));
    }
    EXPECT_EQ(HostFileText(folder.Host("save")), "new file");
    EXPECT_EQ(Entries(folder.Host("")), 1u) << "no temporary file is left";

    CAtomicFileStream reading(STREAM_READ | STREAM_WRITE, path.c_str());
    EXPECT_EQ(reading.Open(), eFAILED);
    CAtomicFileStream swapping(STREAM_WRITE | STREAM_SWAP_WRITE, path.c_str());
    EXPECT_EQ(swapping.Open(), eFAILED);
}

TEST(AtomicFileStream, AFailureAtAnyStepKeepsTheOldFileAndIsReported)
{
    using atomic_file_test::EStep;
    for (EStep step : {EStep::Create, EStep::Write, EStep::Sync, EStep::Rename})
    {
        SCOPED_TRACE(static_cast<int>(step));
        CTempFolder folder;
        folder.Write("save", std::string("old"));
        const std::u16string path = folder.Engine("save");
        atomic_file_test::FailNext(step, ENOSPC);
        CAtomicFileStream stream(STREAM_WRITE, path.c_str());
        const bool opened = Succeeded(stream.Open());
        EXPECT_EQ(opened, step != EStep::Create);
        const bool written = opened && stream.Write("new", 1, 3);
        EXPECT_EQ(written, opened && step != EStep::Write);
        EXPECT_EQ(stream.Close(), eFAILED);
        EXPECT_EQ(HostFileText(folder.Host("save")), "old");
        EXPECT_EQ(Entries(folder.Host("")), 1u);
        atomic_file_test::Reset();
    }
}
