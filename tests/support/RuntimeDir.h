// A private $XDG_RUNTIME_DIR for one test process, so lock files and sockets never meet a real session's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class CRuntimeDirEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // A helper process started by a test inherits its parent's folder instead of making one.
        if (const char* inherited = getenv("GRIM_TEST_RUNTIME_DIR"))
        {
            setenv("XDG_RUNTIME_DIR", inherited, 1);
            return;
        }
        char pattern[] = "/tmp/grim-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_strFolder = pattern;
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        setenv("GRIM_TEST_RUNTIME_DIR", pattern, 1);
    }
    void TearDown() override
    {
        if (!m_strFolder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_strFolder, ignored);
        }
    }

  private:
    std::string m_strFolder;
};

inline ::testing::Environment* const g_pRuntimeDirEnvironment =
    ::testing::AddGlobalTestEnvironment(new CRuntimeDirEnvironment);
