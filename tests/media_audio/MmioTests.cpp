#include "platform/dsound/Mmio.h"

#include "AudioTestUtil.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace
{
struct MmioFile
{
    explicit MmioFile(const std::u16string& path) : h(mmioOpenW(path.c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF))
    {
    }
    ~MmioFile()
    {
        if (h)
            mmioClose(h, 0);
    }
    HMMIO h;
};
} // namespace

// RIFF "WAVE": an odd-sized "junk" chunk with its pad byte, "fmt ", a LIST "INFO", then "data".
TEST(Mmio, DescendFindsChunksPastOddSizesAndContainers)
{
    const Bytes bytes = Riff("WAVE", {Chunk("junk", {1, 2, 3}), Chunk("fmt ", FmtPcm(1, 22050, 8)),
                                      Chunk("LIST", {'I', 'N', 'F', 'O'}), Chunk("data", {9, 8, 7, 6})});
    const size_t listAt = 12 + (8 + 4) + (8 + 16);
    MmioFile f(WriteTemp("chunks.wav", bytes));
    ASSERT_NE(f.h, nullptr);

    MMCKINFO riff{};
    ASSERT_EQ(mmioDescend(f.h, &riff, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_EQ(riff.cksize, bytes.size() - 8);

    MMCKINFO list{};
    list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(mmioDescend(f.h, &list, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
    EXPECT_EQ(list.dwDataOffset, listAt + 8);
    EXPECT_EQ(mmioSeek(f.h, 0, SEEK_CUR), LONG(listAt + 12)); // after the form type

    ASSERT_EQ(mmioSeek(f.h, 12, SEEK_SET), 12);
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(f.h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(data.cksize, 4u);
    char got[4];
    ASSERT_EQ(mmioRead(f.h, got, 4), 4);
    EXPECT_EQ(got[0], 9);
    EXPECT_EQ(got[3], 6);

    // Ascending out of the odd-sized chunk lands on the next header, past the pad byte.
    ASSERT_EQ(mmioSeek(f.h, 12, SEEK_SET), 12);
    MMCKINFO junk{};
    ASSERT_EQ(mmioDescend(f.h, &junk, &riff, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(junk.cksize, 3u);
    ASSERT_EQ(mmioAscend(f.h, &junk, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(f.h, 0, SEEK_CUR), 12 + 8 + 4);
}

TEST(Mmio, SearchStopsAtTheEndOfTheParent)
{
    // The RIFF chunk declares only its "fmt " chunk; the "data" chunk lies after its end.
    Bytes inside = Riff("WAVE", {Chunk("fmt ", FmtPcm(1, 8000, 8))});
    const Bytes after = Chunk("data", {1, 2});
    inside.insert(inside.end(), after.begin(), after.end());
    MmioFile f(WriteTemp("outside.wav", inside));
    ASSERT_NE(f.h, nullptr);
    MMCKINFO riff{};
    ASSERT_EQ(mmioDescend(f.h, &riff, nullptr, 0), MMSYSERR_NOERROR);
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    EXPECT_EQ(mmioDescend(f.h, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    // Without the parent the file's end bounds the search.
    ASSERT_EQ(mmioSeek(f.h, 12, SEEK_SET), 12);
    EXPECT_EQ(mmioDescend(f.h, &data, nullptr, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
}

TEST(Mmio, HeadersCutByTheEndOfTheFileAreNotFound)
{
    for (size_t cut : {0, 3, 7, 10})
    {
        const Bytes whole = Riff("WAVE", {});
        const Bytes bytes(whole.begin(), whole.begin() + std::min(cut, whole.size()));
        MmioFile f(WriteTemp("cut.wav", bytes));
        ASSERT_NE(f.h, nullptr);
        MMCKINFO riff{};
        EXPECT_EQ(mmioDescend(f.h, &riff, nullptr, 0), MMIOERR_CHUNKNOTFOUND) << cut;
    }
}

TEST(Mmio, BufferedReadsAndDirectBufferAccessSeeTheSameBytes)
{
    Bytes bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + (i >> 8));
    const std::u16string path = WriteTemp("long.bin", bytes);

    {
        MmioFile f(path);
        ASSERT_NE(f.h, nullptr);
        Bytes got;
        char piece[3001];
        LONG n;
        while ((n = mmioRead(f.h, piece, sizeof piece)) > 0)
            got.insert(got.end(), piece, piece + n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(got, bytes);
    }
    {
        MmioFile f(path);
        ASSERT_NE(f.h, nullptr);
        ASSERT_EQ(mmioSeek(f.h, 100, SEEK_SET), 100);
        MMIOINFO info;
        ASSERT_EQ(mmioGetInfo(f.h, &info, 0), MMSYSERR_NOERROR);
        Bytes got;
        for (;;)
        {
            if (info.pchNext == info.pchEndRead)
            {
                ASSERT_EQ(mmioAdvance(f.h, &info, MMIO_READ), MMSYSERR_NOERROR);
                if (info.pchNext == info.pchEndRead)
                    break; // the end of the file
            }
            got.push_back(uint8_t(*info.pchNext++));
        }
        ASSERT_EQ(mmioSetInfo(f.h, &info, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(got, Bytes(bytes.begin() + 100, bytes.end()));
        EXPECT_EQ(mmioSeek(f.h, 0, SEEK_CUR), LONG(bytes.size()));
    }
}

TEST(Mmio, SeekAndOpenFailures)
{
    const std::u16string path = WriteTemp("seek.bin", Bytes(50, 0xAB));
    MmioFile f(path);
    ASSERT_NE(f.h, nullptr);
    EXPECT_EQ(mmioSeek(f.h, 0, SEEK_END), 50);
    EXPECT_EQ(mmioSeek(f.h, -10, SEEK_CUR), 40);
    EXPECT_EQ(mmioSeek(f.h, -1, SEEK_SET), -1);
    EXPECT_EQ(mmioSeek(f.h, 0, 7), -1);
    char c;
    EXPECT_EQ(mmioSeek(f.h, 49, SEEK_SET), 49);
    EXPECT_EQ(mmioRead(f.h, &c, 1), 1);
    EXPECT_EQ(mmioRead(f.h, &c, 1), 0);

    MMIOINFO info{};
    const std::u16string missing = Utf8ToUtf16(TempFolder() + "/no-such-file.wav");
    EXPECT_EQ(mmioOpenW(missing.c_str(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    EXPECT_EQ(mmioOpenW(path.c_str(), nullptr, MMIO_WRITE), nullptr);
    EXPECT_EQ(mmioOpenW(nullptr, nullptr, MMIO_READ), nullptr);
}
