// A temporary folder for a test, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class CTempDir
{
  public:
    CTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "grimholt-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        m_Path = made ? made : "";
    }
    ~CTempDir()
    {
        std::error_code ec;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const
    {
        return m_Path;
    }
    std::string operator/(const std::string& name) const
    {
        return m_Path + "/" + name;
    }

  private:
    std::string m_Path;
};
