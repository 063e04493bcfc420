#include "base/HostPath.h"

#include "ResourceTestSupport.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(HostPath, EnginePathsBecomeHostPaths)
{
    EXPECT_EQ(HostPathFromEngine(u"Data_full_Win32\\Grimholt_full_Win32.pak"), "Data_full_Win32/Grimholt_full_Win32.pak");
    EXPECT_EQ(HostPathFromEngine(u"Data_full_Win32\\..\\Grimholt.log"), "Data_full_Win32/../Grimholt.log");
    EXPECT_EQ(HostPathFromEngine(u"textures.Desktop/a\u00e9.png"), "textures.Desktop/a\xc3\xa9.png");
}

TEST(HostPath, MissingComponentsAreMatchedWithoutCase)
{
    CTempFolder dir;
    fs::create_directories(dir.Host("Data_Full_Win32/Music"));
    std::ofstream(dir.Host("Data_Full_Win32/Music/Theme.WAV")) << "x";

    const std::string asked = dir.Path() + "/data_full_win32/music/theme.wav";
    EXPECT_EQ(ResolveHostPath(asked), dir.Path() + "/Data_Full_Win32/Music/Theme.WAV");
    // The exact name is tried first.
    EXPECT_EQ(ResolveHostPath(dir.Host("Data_Full_Win32/Music/Theme.WAV")), dir.Host("Data_Full_Win32/Music/Theme.WAV"));
    // A file to be created keeps its own name; only its folders are matched.
    EXPECT_EQ(ResolveHostPath(dir.Path() + "/DATA_FULL_WIN32/new.sav", true), dir.Host("Data_Full_Win32/new.sav"));
    // Nothing matches: the rest of the path stays as given.
    EXPECT_EQ(ResolveHostPath(dir.Path() + "/nowhere/Theme.wav"), dir.Host("nowhere/Theme.wav"));
    // ".." is kept and walked through.
    EXPECT_EQ(ResolveHostPath(dir.Path() + "/data_full_win32/../DATA_FULL_WIN32/music"),
              dir.Path() + "/Data_Full_Win32/../Data_Full_Win32/Music");

    std::u16string engine = Utf8ToUtf16(dir.Path()) + u"\\DATA_full_win32\\MUSIC\\theme.wav";
    FILE* f = OpenEngineFile(engine.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST(HostPath, AppDataFolderFollowsXdgThenHome)
{
    const char* oldXdg = getenv("XDG_DATA_HOME");
    const char* oldHome = getenv("HOME");
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(AppDataFolder(), "/tmp/xdg-data");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/player/", 1);
    EXPECT_EQ(AppDataFolder(), "/home/player/.local/share");
    EXPECT_EQ(AppDataFolderW(), u"/home/player/.local/share");

    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}
