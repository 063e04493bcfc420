// The main of every test program: the suite's environment (GRIM_TEST_ENV, "NAME=value,NAME=value"), set
// before any test runs unless the caller already set the variable, so a test program behaves the same under
// CTest and when started by hand. The user's data folder ($XDG_DATA_HOME) is always one of the program's
// own, removed at its end: what the game saves never reaches the real one, nor another test program's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string g_DataHome;

void RemoveDataHome()
{
    std::error_code ec;
    std::filesystem::remove_all(g_DataHome, ec);
}

void UsePrivateDataHome()
{
    // A child of a test program shares its parent's folder.
    if (getenv("GRIM_TEST_DATA_HOME"))
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "grimholt-data-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    g_DataHome = pattern;
    setenv("XDG_DATA_HOME", g_DataHome.c_str(), 1);
    setenv("GRIM_TEST_DATA_HOME", g_DataHome.c_str(), 1);
    atexit(RemoveDataHome);
}
} // namespace

int main(int argc, char** argv)
{
#ifdef GRIM_TEST_ENV
    std::string env = GRIM_TEST_ENV;
    size_t start = 0;
    while (start < env.size())
    {
        size_t end = env.find(',', start);
        if (end == std::string::npos)
            end = env.size();
        std::string pair = env.substr(start, end - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos && eq > 0)
            setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 0);
        start = end + 1;
    }
#endif
    UsePrivateDataHome();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
