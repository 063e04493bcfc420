// datakit's string tables, symbol file, sound list, synthesised sounds and loose files, read back with the
// engine's own readers, and whole runs.
#include "tests/datakit/SampleCopy.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/SoundFiles.h"
#include "tools/datakit/StringFiles.h"

#include "base/Text.h"
#include "engine/core/Languages.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/Packer.h"
#include "engine/core/PackerStream.h"
#include "engine/media/StringsManager.h"
#include "engine/media/WaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace fs = std::filesystem;

namespace
{
RESULT ReadTable(const std::vector<uint8_t>& bytes, SStringTable& table)
{
    CMemoryStream stream(STREAM_READ, bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(stream.Open(), eOK);
    return ReadStringTable(stream, table);
}

std::vector<std::u16string> Strings(const SStringTable& table)
{
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < table.Count(); ++i)
        out.emplace_back(table.String(i));
    return out;
}

TEST(StringFiles, ATableReadsBackThroughTheEnginesReader)
{
    const std::vector<std::u16string> strings = {u"Lantern", u"", u"\u4E66\u672C", u"a|b", u"Ol\u00E1"};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(StringTableBytes(strings, bytes));
    // The header, field by field: character size, N, offset size, S.
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(ReadLE32(&bytes[1]), 8u + 1 + 3 + 4 + 4); // each string and its null
    EXPECT_EQ(bytes[5], 2);
    EXPECT_EQ(ReadLE32(&bytes[6]), 5u);
    SStringTable table;
    ASSERT_EQ(ReadTable(bytes, table), eOK);
    EXPECT_EQ(Strings(table), strings);

    // No strings: an empty table.
    ASSERT_TRUE(StringTableBytes({}, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
    ASSERT_EQ(ReadTable(bytes, table), eOK);
    EXPECT_EQ(table.Count(), 0u);
}

TEST(StringFiles, StringsBeyondSixteenBitOffsetsAreRefused)
{
    const std::u16string big(40000, u'x');
    std::vector<uint8_t> bytes;
    size_t overflowing = 99;
    EXPECT_TRUE(StringTableBytes({big, big}, bytes, 0, &overflowing));
    EXPECT_FALSE(StringTableBytes({big, big, u"c"}, bytes, 0, &overflowing));
    EXPECT_EQ(overflowing, 2u);
    // A table that follows another starts at that one's end.
    EXPECT_FALSE(StringTableBytes({u"a", u"b"}, bytes, 0xFFFF, &overflowing));
    EXPECT_EQ(overflowing, 1u);
    EXPECT_TRUE(StringTableBytes({u"a"}, bytes, 0xFFFF));
}

TEST(StringFiles, TheSymbolFileGivesEachCharacterItsCodeAndTheSpacesToTheRest)
{
    CGlyphTable table;
    std::vector<std::string> errors;
    ASSERT_TRUE(table.Read("[CODES]\n000A = U+000A\n000D = U+000D\n0020 = U+0020-U+007E\n0100 = U+00E9 U+0100\n",
                           "test", errors))
        << (errors.empty() ? "" : errors[0]);
    const std::vector<uint8_t> bytes = SymbolFileBytes(table);
    ASSERT_EQ(bytes.size(), 10u + 2 * 257);
    EXPECT_EQ(ReadLE32(&bytes[1]), 257u);
    EXPECT_EQ(ReadLE32(&bytes[6]), 0u);
    const auto entry = [&](uint32_t c) { return ReadLE16(&bytes[10 + 2 * c]); };
    EXPECT_EQ(entry('A'), 'A');
    EXPECT_EQ(entry(10), 10);
    EXPECT_EQ(entry(0xE9), 0x100);
    EXPECT_EQ(entry(256), 0x101);
    for (const uint32_t c : {0u, 9u, 0x80u, 0xE8u, 0xFFu})
        EXPECT_EQ(entry(c), ' ') << c;
}

TEST(StringFiles, TableNamesFollowTheEnginesPattern)
{
    EXPECT_EQ(StringTableName(5, "", true), "strings/_strings.jp.utf8.indexed.ucs2.raw");
    EXPECT_EQ(StringTableName(11, ".commons", false), "strings/_strings.sv.commons.utf8.ucs2.raw");
}

SSoundDesc Tone(uint32_t rate, uint16_t bits, uint16_t channels, std::vector<SVoiceDesc> voices)
{
    SSoundDesc sound;
    sound.m_Name = "TONE";
    sound.m_File = "tone.wav";
    sound.m_dwRate = rate;
    sound.m_wBits = bits;
    sound.m_wChannels = channels;
    sound.m_Voices = std::move(voices);
    return sound;
}

SVoiceDesc Voice(EWave wave, float volume, float pan, std::vector<SNote> notes)
{
    SVoiceDesc voice;
    voice.m_Wave = wave;
    voice.m_fVolume = volume;
    voice.m_fPan = pan;
    voice.m_Notes = std::move(notes);
    return voice;
}

TEST(SoundFiles, ASoundIsAsLongAsItsNotesAtTheLevelOfItsVoices)
{
    // 22,050 Hz 8-bit mono: a 1 kHz sine at half level for 0.1 s, then a rest.
    const SSoundDesc mono = Tone(22050, 8, 1, {Voice(EWave::Sine, 0.5f, 0.0f, {{1000.0f, 0.1f}, {0.0f, 0.05f}})});
    const std::vector<uint8_t> pcm = SynthesiseSound(mono);
    ASSERT_EQ(pcm.size(), 3308u); // 0.15 s
    int peak = 0;
    for (size_t i = 0; i < 2205; ++i)
        peak = std::max(peak, std::abs(int(pcm[i]) - 128));
    EXPECT_NEAR(peak, 64, 2);
    // Notes fade in and out, so the sound starts and ends on silence; the rest is silence.
    EXPECT_EQ(pcm.front(), 128);
    EXPECT_EQ(pcm[2204], 128);
    for (size_t i = 2206; i < pcm.size(); ++i)
        ASSERT_EQ(pcm[i], 128) << i;

    // 44,100 Hz 16-bit stereo: a voice panned hard left is not heard on the right; two full voices clip.
    const SSoundDesc stereo = Tone(
        44100, 16, 2,
        {Voice(EWave::Square, 1.0f, -1.0f, {{441.0f, 0.02f}}), Voice(EWave::Square, 1.0f, -1.0f, {{441.0f, 0.02f}})});
    const std::vector<uint8_t> samples = SynthesiseSound(stereo);
    ASSERT_EQ(samples.size(), 882u * 4);
    int16_t maxLeft = 0;
    for (size_t frame = 0; frame < 882; ++frame)
    {
        maxLeft = std::max(maxLeft, int16_t(ReadLE16(&samples[frame * 4])));
        ASSERT_EQ(ReadLE16(&samples[frame * 4 + 2]), 0) << frame;
    }
    EXPECT_EQ(maxLeft, 32767);
}

TEST(SoundFiles, TheEnginesWaveReaderReadsTheWrittenFile)
{
    CTempFolder folder;
    for (const auto& [rate, bits, channels] : {std::tuple<uint32_t, uint16_t, uint16_t>{22050, 8, 1},
                                               std::tuple<uint32_t, uint16_t, uint16_t>{44100, 16, 2}})
    {
        std::vector<uint8_t> pcm(bits == 8 ? 301 : 1200); // an odd data size is padded
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = uint8_t(i * 7);
        const std::vector<uint8_t> bytes = WaveFileBytes(rate, bits, channels, pcm);
        EXPECT_EQ(bytes.size() % 2, 0u);
        folder.Write("tone.wav", bytes);
        CWaveFile wave(nullptr);
        ASSERT_EQ(wave.Open(folder.Engine("tone.wav").c_str()), eOK);
        const WAVEFORMATEX* format = wave.GetFormat();
        EXPECT_EQ(format->wFormatTag, 1);
        EXPECT_EQ(format->nChannels, channels);
        EXPECT_EQ(format->nSamplesPerSec, rate);
        EXPECT_EQ(format->wBitsPerSample, bits);
        EXPECT_EQ(format->nBlockAlign, channels * bits / 8);
        EXPECT_EQ(format->nAvgBytesPerSec, rate * channels * bits / 8);
        ASSERT_EQ(wave.GetSize(), pcm.size());
        std::vector<uint8_t> read(pcm.size() + 10);
        uint32_t n = 0;
        ASSERT_EQ(wave.Read(read.data(), uint32_t(read.size()), &n), eOK);
        read.resize(n);
        EXPECT_EQ(read, pcm);
        wave.Close();
    }
}

TEST(DataKitLooseFiles, ALooseFileMustLandInsideTheDataFolderOnce)
{
    CDataKit kit("sample", "data");
    for (const char* name : {"", "/etc/x.wav", "../x.wav", "a/../../x.wav", "a//b.wav", "a\\b.wav", "a/", "./a"})
        EXPECT_FALSE(kit.AddLooseFile(name, {1})) << name;
    EXPECT_TRUE(kit.AddLooseFile("sounds/a.wav", {1}));
    EXPECT_FALSE(kit.AddLooseFile("sounds/a.wav", {2}));
    EXPECT_EQ(kit.LooseFileCount(), 1u);
}

class SoundsRunTest : public ::testing::Test, protected CSampleCopy
{
};

TEST_F(SoundsRunTest, TheSampleWritesItsTablesListSoundsAndMusic)
{
    CDataKit kit(Sample(), Data());
    ASSERT_TRUE(kit.Run()) << (kit.Errors().empty() ? "" : kit.Errors()[0]);
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, Utf8ToUtf16(kit.PackerPath()).c_str()), eOK);
    for (uint32_t language = 0; language < kLanguageCount; ++language)
        for (const char* part : {"", ".commons"})
            for (const bool indexed : {true, false})
            {
                const std::string name = StringTableName(language, part, indexed);
                EXPECT_EQ(PackerFindEntry(Utf8ToUtf16(name).c_str(), &packer), eOK) << name;
            }
    ASSERT_EQ(PackerFindEntry(u"strings/_symbols.utf8.indexed.ucs2.raw", &packer), eOK);
    EXPECT_EQ(packer.m_dwSize, 10u + 2 * 257);

    // The sound list names every sound file, each written beside the packer.
    ASSERT_EQ(PackerFindEntry(u"strings/_sounds.ascii.ucs2.raw", &packer), eOK);
    CPackerStream stream(STREAM_READ, &packer);
    ASSERT_EQ(stream.Open(), eOK);
    SStringTable list;
    ASSERT_EQ(ReadStringTable(stream, list), eOK);
    stream.Close();
    PackerClose(&packer);
    ASSERT_GE(list.Count(), 10u);
    bool smallMono = false, fullStereo = false;
    for (const std::u16string& name : Strings(list))
    {
        CWaveFile wave(nullptr);
        ASSERT_EQ(wave.Open(Utf8ToUtf16(Data() + "/" + Utf16ToUtf8(name)).c_str()), eOK) << Utf16ToUtf8(name);
        const WAVEFORMATEX* f = wave.GetFormat();
        smallMono = smallMono || (f->nSamplesPerSec == 22050 && f->wBitsPerSample == 8 && f->nChannels == 1);
        fullStereo = fullStereo || (f->nSamplesPerSec == 44100 && f->wBitsPerSample == 16 && f->nChannels == 2);
    }
    EXPECT_TRUE(smallMono);
    EXPECT_TRUE(fullStereo);
    CWaveFile music(nullptr);
    ASSERT_EQ(music.Open(Utf8ToUtf16(Data() + "/sounds/music.wav").c_str()), eOK);
    EXPECT_EQ(music.GetFormat()->nChannels, 2);
    EXPECT_EQ(music.GetSize(), 8u * 44100 * 4); // eight seconds that loop
}

TEST(SoundsRun, ABrokenSoundsDescriptionWritesNothingAndNamesTheProblem)
{
    const struct
    {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"BITS = 8", "BITS = 12", "[CLICK] BITS: must be 8 or 16"}, // the first sound's
        {"FILE = sounds/find.wav", "FILE = ../find.wav", "[FIND] FILE: \"../find.wav\" must be a path inside"},
        {"VOICE_0_NOTES = 523.25 0.06", "VOICE_0_NOTES = 523.25 0.06 440", "[MOVE] VOICE_0_NOTES: must be pairs"},
        {"VOICE_0_NOTES = 1800 0.035", "VOICE_0_NOTES = 20000 0.035", "a frequency must lie in 0 .. 11025 Hz"},
        {"VOICE_0_WAVE = SAW", "VOICE_0_WAVE = SAWTOOTH", "[MISS] VOICE_0_WAVE: \"SAWTOOTH\" is not a known value"},
        {"FILE = sounds/music.wav", "FILE = sounds/theme.wav", "MUSIC: FILE must be \"sounds/music.wav\""},
        {"FILE = sounds/door.wav", "FILE = sounds/click.wav", "DOOR: FILE \"sounds/click.wav\" is the file of CLICK"},
        {"SOUND_4 = DOOR", "SOUND_4 = DORR", "[DORR] FILE: missing"},
    };
    for (const auto& c : cases)
    {
        CSampleCopy copy;
        copy.Edit("sounds/sounds.params", c.from, c.to);
        CDataKit kit(copy.Sample(), copy.Data());
        EXPECT_FALSE(kit.Run()) << c.to;
        std::string all;
        for (const std::string& e : kit.Errors())
            all += e + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.to << ": " << all;
        EXPECT_FALSE(fs::exists(kit.PackerPath()));
        EXPECT_FALSE(fs::exists(copy.Data() + "/sounds"));
    }
    CSampleCopy copy;
    copy.Edit("sample.params", "DESCRIPTION = sounds/sounds.params", "DESCRIPTION = sounds/none.params");
    CDataKit kit(copy.Sample(), copy.Data());
    EXPECT_FALSE(kit.Run());
    ASSERT_EQ(kit.Errors().size(), 1u);
    EXPECT_NE(kit.Errors()[0].find("none.params: cannot be read"), std::string::npos) << kit.Errors()[0];
}
} // namespace
