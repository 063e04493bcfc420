// Folders and moves as the save folder uses them: an existing folder answers ERROR_ALREADY_EXISTS, a move never
// replaces a file, on file systems that rename without replacing and on those that cannot.
#include "platform/win32/Kernel.h"
#include "platform/win32/KernelTestHooks.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(KernelFiles, CreateDirectoryMakesOneLevelAndReportsWhatIsThere)
{
    CTempFolder folder;
    const std::u16string path = folder.Engine("made");
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Host("made")));

    EXPECT_FALSE(CreateDirectoryW(path.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A trailing separator names the same folder, as the save folder's paths end with one.
    EXPECT_FALSE(CreateDirectoryW((path + u"/").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    EXPECT_FALSE(CreateDirectoryW(folder.Engine("missing/child").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(CreateDirectoryW(u"", nullptr));
}

TEST(KernelFiles, MoveFileNeverReplacesAFile)
{
    for (bool byLink : {false, true})
    {
        SCOPED_TRACE(byLink ? "by a second name" : "by renaming");
        kernel_test::SetMoveByLink(byLink);
        CTempFolder folder;
        folder.Write("old", std::string("old file"));
        EXPECT_TRUE(MoveFileW(folder.Engine("old").c_str(), folder.Engine("new").c_str()));
        EXPECT_FALSE(std::filesystem::exists(folder.Host("old")));
        EXPECT_EQ(HostFileText(folder.Host("new")), "old file");

        folder.Write("old", std::string("older file"));
        EXPECT_FALSE(MoveFileW(folder.Engine("old").c_str(), folder.Engine("new").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(HostFileText(folder.Host("new")), "old file");
        EXPECT_EQ(HostFileText(folder.Host("old")), "older file");

        EXPECT_FALSE(MoveFileW(folder.Engine("none").c_str(), folder.Engine("other").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(std::filesystem::exists(folder.Host("other")));
    }
    kernel_test::SetMoveByLink(false);
}
