#include "base/AtomicFile.h"

#include "ResourceTestSupport.h"
#include "tests/support/HelperProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t CountEntries(const std::string& dir)
{
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        (void)e, ++n;
    return n;
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
} // namespace

TEST(AtomicFile, ReplacesTheOldFileOnlyOnCommit)
{
    CTempFolder dir;
    const std::string path = dir.Host("options.sav");
    ASSERT_TRUE(AtomicWriteFile(path, "old", 3));
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Write("new contents", 12));
        EXPECT_EQ(ReadAll(path), "old"); // not yet
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadAll(path), "new contents");
    EXPECT_EQ(CountEntries(dir.Path()), 1u); // no temporary file left behind
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile)
{
    CTempFolder dir;
    const std::string path = dir.Host("profile.sav");
    ASSERT_TRUE(AtomicWriteFile(path, "precious", 8));

    // A real write failure: the file-size limit makes write() fail with EFBIG.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 16;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(4096, 'x');
    bool ok = AtomicWriteFile(path, big.data(), big.size());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadAll(path), "precious");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(AtomicFile, AbandonedOrUnopenableWritesLeaveNothing)
{
    CTempFolder dir;
    const std::string path = dir.Host("game.sav");
    ASSERT_TRUE(AtomicWriteFile(path, "kept", 4));
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path));
        file.Write("half", 4);
    } // destroyed without Commit
    EXPECT_EQ(ReadAll(path), "kept");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
    EXPECT_FALSE(AtomicWriteFile(dir.Host("missing-folder/file.sav"), "x", 1));
}

TEST(AtomicFile, TakesTheCallersModeUnderTheUmask)
{
    CTempFolder dir;
    const std::string path = dir.Host("file");
    struct
    {
        bool m_bShared;
        mode_t m_Umask;
        unsigned m_Expected;
    } cases[] = {
        {false, 022, 0600}, // options and saved games: the default
        {true, 022, 0644},  // data files other users read
        {true, 077, 0600},  // a user who shares nothing keeps it so
        {true, 002, 0644},  {false, 0, 0600},
    };
    for (const auto& c : cases)
    {
        const mode_t old = umask(c.m_Umask);
        const bool ok = c.m_bShared ? AtomicWriteFile(path, "x", 1, kSharedFileMode) : AtomicWriteFile(path, "x", 1);
        umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(ModeOf(path), c.m_Expected) << std::oct << "umask " << c.m_Umask;
    }
}

TEST(AtomicFile, NextWriteRemovesOnlyStaleTempFilesOfItsOwnTarget)
{
    CTempFolder dir;
    dir.Write("game.sav.tmpAb3xYz", "left by a killed writer");
    dir.Write("keep.txt", "outside");
    std::filesystem::create_symlink(dir.Host("keep.txt"), dir.Host("game.sav.tmpLinked"));
    std::filesystem::create_directory(dir.Host("game.sav.tmpFolder"));
    for (const char* other : {"other.sav.tmpAbcdef", "game.sav.tmpAB", "game.sav.tmpAbcdefg", "game.sav.tmp-bcdef",
                              "game.sav.bak", "xgame.sav.tmpAbcdef"})
        dir.Write(other, "not ours");

    ASSERT_TRUE(AtomicWriteFile(dir.Host("game.sav"), "new", 3));
    EXPECT_EQ(Entries(dir.Path()),
              (std::vector<std::string>{"game.sav", "game.sav.bak", "game.sav.tmp-bcdef", "game.sav.tmpAB",
                                        "game.sav.tmpAbcdefg", "game.sav.tmpFolder", "game.sav.tmpLinked", "keep.txt",
                                        "other.sav.tmpAbcdef", "xgame.sav.tmpAbcdef"}));
    EXPECT_EQ(ReadAll(dir.Host("keep.txt")), "outside");
}

TEST(AtomicFile, LiveWritersTempFileIsLeftAlone)
{
    CTempFolder dir;
    const std::string path = dir.Host("options.sav");
    CAtomicFile first;
    ASSERT_TRUE(first.Open(path));
    ASSERT_TRUE(first.Write("first", 5));
    ASSERT_TRUE(AtomicWriteFile(path, "second", 6)); // finds the first writer's file locked
    EXPECT_EQ(ReadAll(path), "second");
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(ReadAll(path), "first");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

// The writer of the next test, in a child process: it opens and writes, then waits to be killed.
TEST(AtomicFileHelper, WriteAndWait)
{
    const char* mode = HelperMode();
    if (!mode)
        GTEST_SKIP() << "runs only as the helper of another test";
    CAtomicFile file;
    ASSERT_TRUE(file.Open(mode));
    ASSERT_TRUE(file.Write("half a save", 11));
    HelperReport("written");
    for (;;)
        pause();
}

TEST(AtomicFile, KilledWritersLeftoverIsRemovedByTheNextWrite)
{
    CTempFolder dir;
    const std::string path = dir.Host("profile.sav");
    ASSERT_TRUE(AtomicWriteFile(path, "saved", 5));
    {
        CHelperProcess writer("AtomicFileHelper.WriteAndWait", path.c_str());
        ASSERT_TRUE(writer.Started());
        ASSERT_EQ(writer.ReadLine(), "written");
        writer.Kill(); // between its write and its rename
    }
    ASSERT_EQ(CountEntries(dir.Path()), 2u); // the target and the leftover
    ASSERT_TRUE(AtomicWriteFile(path, "saved again", 11));
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"profile.sav"}));
    EXPECT_EQ(ReadAll(path), "saved again");
}
