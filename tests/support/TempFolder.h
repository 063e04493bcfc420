// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The whole of a host file, empty when it cannot be read.
inline std::string HostFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CTempFolder
{
  public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "grimholt-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~CTempFolder()
    {
        std::error_code ec;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The host path of a file in the folder.
    std::string Host(const std::string& name) const
    {
        return m_Path + "/" + name;
    }
    // The same as an engine path.
    std::u16string Engine(const std::string& name) const
    {
        return Utf8ToUtf16(Host(name));
    }
    // Writes a file (creating its folders).
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Host(name)).parent_path());
        std::ofstream(Host(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    const std::string& Path() const
    {
        return m_Path;
    }

  private:
    std::string m_Path;
};
