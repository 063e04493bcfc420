#include "engine/media/WaveFile.h"

#include "AudioTestUtil.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace
{
Bytes ReadAll(CWaveFile& wave, uint32_t piece)
{
    Bytes got;
    std::vector<uint8_t> buffer(piece);
    for (;;)
    {
        uint32_t n = 0;
        EXPECT_EQ(wave.Read(buffer.data(), piece, &n), eOK);
        if (n == 0)
            break;
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    return got;
}

Bytes FmtTagged(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& extra)
{
    Bytes b = FmtPcm(channels, rate, bits);
    b[0] = uint8_t(tag);
    b[1] = uint8_t(tag >> 8);
    PutU16(b, uint16_t(extra.size())); // cbSize
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

struct ReadCase
{
    const char* name;
    Bytes file;
    uint16_t channels, bits;
    uint32_t rate;
    Bytes data;
};
} // namespace

TEST(WaveFile, ReadsFormatAndDataOfValidFiles)
{
    const Bytes mono8 = {0x80, 0xFF, 0x00, 0x7F, 0x10}; // odd: the data chunk carries a pad byte
    const Bytes stereo16 = Pcm16({1000, -1000, 32767, -32768});
    const Bytes big(20000, 0x5A); // crosses the I/O buffer twice
    const ReadCase cases[] = {
        {"8-bit mono", Wav(1, 22050, 8, mono8), 1, 8, 22050, mono8},
        {"16-bit stereo", Wav(2, 44100, 16, stereo16), 2, 16, 44100, stereo16},
        {"16-bit mono", Wav(1, 11025, 16, stereo16), 1, 16, 11025, stereo16},
        {"8-bit stereo", Wav(2, 8000, 8, mono8), 2, 8, 8000, mono8},
        {"odd chunks before and between",
         Riff("WAVE", {Chunk("junk", {1, 2, 3}), Chunk("fmt ", FmtPcm(1, 22050, 8)),
                       Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}), Chunk("data", mono8)}),
         1, 8, 22050, mono8},
        {"data before fmt", Riff("WAVE", {Chunk("data", stereo16), Chunk("fmt ", FmtPcm(2, 44100, 16))}), 2, 16, 44100,
         stereo16},
        {"huge declared data size",
         Riff("WAVE", {Chunk("fmt ", FmtPcm(1, 22050, 8)), Chunk("data", {0x80, 0x90, 0xA0, 0xB0}, 0xFFFFFFF0)}), 1, 8,
         22050, Bytes{0x80, 0x90, 0xA0, 0xB0}},
        {"large data", Wav(1, 44100, 8, big), 1, 8, 44100, big},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWaveFile wave(nullptr);
        ASSERT_EQ(wave.Open(WriteTemp("read.wav", c.file).c_str()), eOK);
        const WAVEFORMATEX* f = wave.GetFormat();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->wBitsPerSample, c.bits);
        EXPECT_EQ(f->nSamplesPerSec, c.rate);
        EXPECT_EQ(f->cbSize, 0);
        EXPECT_EQ(wave.GetSize(), c.data.size());
        EXPECT_EQ(ReadAll(wave, 3), c.data);
        // Reset goes back to the first sample byte.
        ASSERT_EQ(wave.ResetFile(), eOK);
        EXPECT_EQ(ReadAll(wave, 4096), c.data);
    }
}

TEST(WaveFile, RefusesBrokenFiles)
{
    const Bytes fmt = FmtPcm(1, 22050, 8);
    const Bytes data = {1, 2, 3, 4};
    Bytes shortFmt = fmt;
    shortFmt.resize(14);
    // A format other than PCM whose 32 declared extra bytes run past the end of the file.
    Bytes adpcm = FmtTagged(2, 1, 22050, 4, {1, 2, 3});
    adpcm[16] = 32;
    const Bytes cutExtra = Riff("WAVE", {Chunk("data", data), Chunk("fmt ", adpcm, 50)});

    const struct
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"missing data chunk", Riff("WAVE", {Chunk("fmt ", fmt)})},
        {"empty data chunk", Riff("WAVE", {Chunk("fmt ", fmt), Chunk("data", {})})},
        {"data declared but absent", Riff("WAVE", {Chunk("fmt ", fmt), Chunk("data", {}, 1000)})},
        {"missing fmt chunk", Riff("WAVE", {Chunk("data", data)})},
        {"fmt shorter than 16 bytes", Riff("WAVE", {Chunk("fmt ", shortFmt), Chunk("data", data)})},
        {"not RIFF",
         [&] {
             Bytes b = Wav(1, 22050, 8, data);
             b[3] = 'X';
             return b;
         }()},
        {"not WAVE", Riff("AVI ", {Chunk("fmt ", fmt), Chunk("data", data)})},
        {"extra format bytes cut off", cutExtra},
        {"empty file", {}},
        {"header only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWaveFile wave(nullptr);
        EXPECT_EQ(wave.Open(WriteTemp("broken.wav", c.file).c_str()), eFAILED);
        uint32_t n = 1;
        uint8_t byte;
        wave.Read(&byte, 1, &n);
        EXPECT_EQ(n, 0u);
    }
    CWaveFile wave(nullptr);
    EXPECT_EQ(wave.Open(Utf8ToUtf16(TempFolder() + "/absent.wav").c_str()), eFAILED);
    EXPECT_EQ(wave.GetFormat(), nullptr);
}

TEST(WaveFile, KeepsTheExtraBytesOfOtherFormats)
{
    const Bytes file = Riff("WAVE", {Chunk("fmt ", FmtTagged(0x11, 1, 22050, 4, {0xF9, 0x01})), Chunk("data", {1, 2})});
    CWaveFile wave(nullptr);
    ASSERT_EQ(wave.Open(WriteTemp("adpcm.wav", file).c_str()), eOK);
    ASSERT_NE(wave.GetFormat(), nullptr);
    EXPECT_EQ(wave.GetFormat()->wFormatTag, 0x11);
    EXPECT_EQ(wave.GetFormat()->cbSize, 2);
    EXPECT_EQ(wave.GetFormatExtra(), (Bytes{0xF9, 0x01}));
    EXPECT_EQ(wave.GetSize(), 2u);
    wave.Close();
    EXPECT_EQ(wave.GetFormat(), nullptr);
}

TEST(WaveFile, ServesMemoryBlocks)
{
    const Bytes block = {10, 20, 30, 40, 50};
    CWaveFile wave(nullptr);
    ASSERT_EQ(wave.OpenMemory(block.data(), uint32_t(block.size())), eOK);
    EXPECT_EQ(ReadAll(wave, 2), block);
    ASSERT_EQ(wave.ResetFile(), eOK);
    EXPECT_EQ(ReadAll(wave, 100), block);
    EXPECT_EQ(wave.OpenMemory(nullptr, 4), eFAILED);
}
