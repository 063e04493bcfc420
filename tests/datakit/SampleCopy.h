// A copy of the sample description and an output folder below a temporary folder, for whole datakit runs
// that may change the description.
#pragma once

#include "tests/support/TempFolder.h"
#include "tools/datakit/SampleText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class CSampleCopy
{
  public:
    CSampleCopy()
    {
        std::filesystem::copy(GRIM_SAMPLE_DIR, Sample(), std::filesystem::copy_options::recursive);
    }

    std::string Sample() const
    {
        return m_Root.Host("sample");
    }
    std::string Data() const
    {
        return m_Root.Host("Data_full_Win32");
    }
    // Replaces the first from in a file of the copy by to.
    void Edit(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string text;
        ASSERT_TRUE(ReadHostFile(Sample() + "/" + file, text)) << file;
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
        ASSERT_TRUE(WriteHostFile(Sample() + "/" + file, text));
    }

  private:
    CTempFolder m_Root;
};
