// A copy of the sample description and an output folder below a temporary folder, for whole datakit runs
// that may change the description.
#pragma once

#include "tests/support/TempFolder.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleText.h"

#include "base/Text.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/core/SharedInfos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

    // The number of the "KEY_n = name" line of a file of the copy (the game table's STRING_n, the sound
    // list's SOUND_n), or -1.
    int Number(const std::string& file, const std::string& key, const std::string& name) const
    {
        std::string text;
        if (!ReadHostFile(Sample() + "/" + file, text))
            return -1;
        const size_t at = text.find(" = " + name + "\n");
        const size_t start = at == std::string::npos ? at : text.rfind("\n" + key + "_", at);
        return start == std::string::npos ? -1 : std::stoi(text.substr(start + key.size() + 2));
    }
    int TextNumber(const std::string& name) const
    {
        return Number("strings/strings.params", "STRING", name);
    }
    int SoundNumber(const std::string& name) const
    {
        return Number("sounds/sounds.params", "SOUND", name);
    }

  private:
    CTempFolder m_Root;
};

// One whole run of a copy of the sample, and its main packer opened as the game opens it.
class CSampleRunTest : public ::testing::Test, protected CSampleCopy
{
  protected:
    void SetUp() override
    {
        InitSharedInfos(m_Infos);
        CDataKit kit(Sample(), Data());
        ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
        ASSERT_EQ(PackerOpen(&m_Infos.m_MainPacker, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
    }
    void TearDown() override
    {
        PackerClose(&m_Infos.m_MainPacker);
    }
    // The bytes of an entry of the packer; empty when it is not there.
    std::vector<uint8_t> Entry(const std::string& name)
    {
        std::vector<uint8_t> bytes;
        if (Failed(PackerFindEntry(Utf8ToUtf16(name).c_str(), &m_Infos.m_MainPacker)))
            return bytes;
        CPackerStream stream(STREAM_READ, &m_Infos.m_MainPacker);
        if (Failed(stream.Open()))
            return bytes;
        bytes.resize(stream.Remaining());
        if (!bytes.empty() && !stream.Read(bytes.data(), 1, bytes.size()))
            bytes.clear();
        stream.Close();
        return bytes;
    }

    SSharedInfos m_Infos;
};

// One edit of a copy of the sample that breaks it, and a text one of the run's errors must hold.
struct SBreakingEdit
{
    const char* file;
    const char* from;
    const char* to;
    const char* message;
};

// Runs datakit once per edit: each run must fail, write nothing, name the problem and name the
// description's files relative to the sample folder.
template <size_t N> void ExpectEachEditNamed(const SBreakingEdit (&edits)[N])
{
    for (const SBreakingEdit& edit : edits)
    {
        CSampleCopy copy;
        copy.Edit(edit.file, edit.from, edit.to);
        CDataKit kit(copy.Sample(), copy.Data());
        EXPECT_FALSE(kit.Run()) << edit.to;
        std::string all;
        for (const std::string& e : kit.Errors())
        {
            all += e + "\n";
            EXPECT_EQ(e.find(copy.Sample()), std::string::npos) << e;
        }
        EXPECT_NE(all.find(edit.message), std::string::npos) << edit.file << ": " << all;
        EXPECT_FALSE(std::filesystem::exists(kit.PackerPath()));
    }
}
