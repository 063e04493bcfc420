// The main of every test program: the suite's environment (GRIM_TEST_ENV, "NAME=value,NAME=value"), set
// before any test runs unless the caller already set the variable, so a test program behaves the same under
// CTest and when started by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
