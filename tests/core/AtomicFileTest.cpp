#include "base/AtomicFile.h"

#include "ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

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
