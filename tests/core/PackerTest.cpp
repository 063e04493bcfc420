#include "engine/core/Packer.h"
#include "tests/core/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using FindFn = RESULT (*)(const char16_t*, SPackerFile*);

// A packer on disk, opened with its index; Find runs either lookup.
class CPackerFixture
{
  public:
    explicit CPackerFixture(const std::vector<uint8_t>& bytes, uint32_t base = 0)
    {
        m_Folder.Write("test.pak", bytes);
        m_Packer = SPackerFile{};
        m_Opened = PackerOpen(&m_Packer, m_Folder.Engine("test.pak").c_str(), base);
    }
    ~CPackerFixture()
    {
        PackerClose(&m_Packer);
    }
    // The data of the entry found (up to 64 bytes), or "<failed>".
    std::string Find(FindFn find, const char16_t* name)
    {
        if (Failed(find(name, &m_Packer)))
            return "<failed>";
        std::string data(std::min<uint32_t>(m_Packer.m_dwSize, 64), '\0');
        EXPECT_EQ(static_cast<uint64_t>(ftello(m_Packer.m_pFile)), m_Packer.m_nEntryOffset);
        if (!data.empty() && fread(data.data(), 1, data.size(), m_Packer.m_pFile) != data.size())
            return "<short>";
        EXPECT_EQ(std::u16string(m_Packer.m_szName), name);
        return data;
    }

    CTempFolder m_Folder;
    SPackerFile m_Packer;
    RESULT m_Opened;
};

const FindFn kLookups[] = {PackerFindEntry, PackerFindEntryScan};
const char* const kLookupNames[] = {"index", "scan"};

SPackerBytes Sample()
{
    SPackerBytes p;
    p.Entry("Data/Alpha.png", "alpha");
    p.Entry("data/beta.png.bak", "beta-backup"); // stored before the shorter name that begins it
    p.Entry("data/beta.png", "beta");
    p.Entry("sound/x1.wav", "x1");
    p.Entry("sound/x2.wav", "x2");
    p.Entry("empty.bin", "");
    return p;
}
} // namespace

TEST(Packer, LookupTable)
{
    CPackerFixture f(Sample().m_Bytes);
    ASSERT_EQ(f.m_Opened, eOK);
    struct
    {
        const char16_t* m_szRequest;
        const char* m_szData;
    } cases[] = {
        {u"Data/Alpha.png", "alpha"},
        {u"DATA/ALPHA.PNG", "alpha"},      // letter case is ignored
        {u"\u0164ata/alpha.png", "alpha"}, // requests are narrowed to their low bytes
        {u"sound/x", "x1"},                // a prefix of two names: the first stored
        {u"sound/x2.wav", "x2"},
        {u"data/beta.png", "beta-backup"}, // the earlier, longer entry that begins with it
        {u"data/beta.png.bak", "beta-backup"},
        {u"empty.bin", ""},
        {u"", "alpha"}, // every name begins with the empty one
        {u"absent.png", "<failed>"},
        {u"sound/x1.wav.more", "<failed>"}, // longer than every name that it begins with
        {u"data/b\u00e9ta.png", "<failed>"},
    };
    for (size_t l = 0; l < 2; ++l)
        for (const auto& c : cases)
            EXPECT_EQ(f.Find(kLookups[l], c.m_szRequest), c.m_szData)
                << kLookupNames[l] << ": " << Utf16ToUtf8(c.m_szRequest);
}

TEST(Packer, DamageEndsThePacker)
{
    const SPackerBytes whole = Sample();
    // Offsets inside the third entry ("data/beta.png"): its header, its name and its data.
    const size_t third = 8 + 14 + 5 + 8 + 17 + 11;
    struct
    {
        const char* m_szWhat;
        size_t m_nKeep;
    } cuts[] = {
        {"in the size field", third + 2},
        {"in the name length", third + 6},
        {"in the name", third + 8 + 5},
        {"in the data", third + 8 + 13 + 2},
    };
    for (const auto& cut : cuts)
    {
        std::vector<uint8_t> bytes(whole.m_Bytes.begin(), whole.m_Bytes.begin() + cut.m_nKeep);
        CPackerFixture f(bytes);
        ASSERT_EQ(f.m_Opened, eOK) << cut.m_szWhat;
        for (size_t l = 0; l < 2; ++l)
        {
            EXPECT_EQ(f.Find(kLookups[l], u"data/alpha.png"), "alpha") << cut.m_szWhat << " " << kLookupNames[l];
            EXPECT_EQ(f.Find(kLookups[l], u"data/beta.png.bak"), "beta-backup") << cut.m_szWhat;
            EXPECT_EQ(f.Find(kLookups[l], u"sound/x1.wav"), "<failed>") << cut.m_szWhat << " " << kLookupNames[l];
            EXPECT_EQ(f.Find(kLookups[l], u"empty.bin"), "<failed>") << cut.m_szWhat << " " << kLookupNames[l];
        }
    }
}

TEST(Packer, BadLengthsAreRefused)
{
    struct
    {
        const char* m_szWhat;
        uint32_t m_dwSize;
        uint32_t m_dwNameLength;
        bool m_bReadable;
    } cases[] = {
        {"name of 259 bytes", 3, 259, true},
        {"name of 260 bytes", 3, 260, false},
        {"empty name", 3, 0, false},
        {"name length beyond the file", 3, 0xFFFFFFF0u, false},
        {"data size beyond the file", 0xFFFFFFF0u, 4, false},
    };
    for (const auto& c : cases)
    {
        SPackerBytes p;
        p.Entry("first", "1");
        p.U32(c.m_dwSize);
        p.U32(c.m_dwNameLength);
        const std::string name = c.m_dwNameLength <= 260 ? std::string(c.m_dwNameLength, 'n') : "nnnn";
        p.Name(name);
        p.Raw("abc");
        p.Entry("last", "L");
        CPackerFixture f(p.m_Bytes);
        for (size_t l = 0; l < 2; ++l)
        {
            EXPECT_EQ(f.Find(kLookups[l], u"first"), "1") << c.m_szWhat;
            // The bad entry and every one after it are gone.
            EXPECT_EQ(f.Find(kLookups[l], u"n") == "<failed>", !c.m_bReadable) << c.m_szWhat << " " << kLookupNames[l];
            EXPECT_EQ(f.Find(kLookups[l], u"last") == "<failed>", !c.m_bReadable) << c.m_szWhat;
        }
    }
    // A request no stored name can be as long as.
    SPackerBytes p;
    p.Entry(std::string(259, 'n'), "x");
    CPackerFixture f(p.m_Bytes);
    const std::u16string longest(259, u'n'), tooLong(260, u'n');
    for (size_t l = 0; l < 2; ++l)
    {
        EXPECT_EQ(f.Find(kLookups[l], longest.c_str()), "x");
        EXPECT_EQ(f.Find(kLookups[l], tooLong.c_str()), "<failed>");
    }
}

TEST(Packer, AZeroFilledPackerEndsAtItsFirstEntryAndIsLogged)
{
    // 256 MB of zeros, sparse: every 8 bytes would otherwise be an entry with an empty name and no data.
    CTempFolder folder;
    const std::string path = folder.Host("zeros.pak");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(256) << 20), 0);
    close(fd);

    SPackerFile packer{};
    const std::u16string log = folder.Engine("grim.log");
    ASSERT_EQ(PackerOpen(&packer, Utf8ToUtf16(path).c_str(), 0, log.c_str()), eOK);
    EXPECT_EQ(PackerFindEntry(u"", &packer), eFAILED);
    EXPECT_EQ(PackerFindEntryScan(u"", &packer), eFAILED);
    PackerClose(&packer);
    std::ifstream in(folder.Host("grim.log"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("zeros.pak\" is damaged at byte 0"), std::string::npos) << text;

    // An undamaged packer logs nothing.
    folder.Write("good.pak", Sample().m_Bytes);
    ASSERT_EQ(PackerOpen(&packer, folder.Engine("good.pak").c_str(), 0, log.c_str()), eOK);
    PackerClose(&packer);
    std::ifstream again(folder.Host("grim.log"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), text);
}

TEST(Packer, OnlyARegularFileOpensAsAPacker)
{
    CTempFolder folder;
    ASSERT_EQ(mkdir(folder.Host("folder.pak").c_str(), 0700), 0);
    // Opening a FIFO for reading would wait for a writer that never comes.
    ASSERT_EQ(mkfifo(folder.Host("fifo.pak").c_str(), 0600), 0);
    for (const char* name : {"folder.pak", "fifo.pak"})
    {
        SPackerFile packer{};
        EXPECT_EQ(PackerOpen(&packer, folder.Engine(name).c_str()), eFAILED) << name;
        EXPECT_EQ(packer.m_pFile, nullptr) << name;
        PackerClose(&packer);
    }
}

TEST(Packer, BaseOffsetOpenAndClose)
{
    SPackerBytes p;
    p.Raw("HEAD!");
    p.Entry("a", "A");
    CPackerFixture f(p.m_Bytes, 5);
    EXPECT_EQ(f.Find(PackerFindEntry, u"a"), "A");
    EXPECT_EQ(f.Find(PackerFindEntryScan, u"a"), "A");
    EXPECT_EQ(f.m_Packer.m_dwBaseOffset, 5u);

    SPackerFile missing{};
    EXPECT_EQ(PackerOpen(&missing, f.m_Folder.Engine("absent.pak").c_str()), eFAILED);
    EXPECT_EQ(missing.m_pFile, nullptr);
    EXPECT_EQ(PackerFindEntry(u"a", &missing), eFAILED);
    PackerClose(&missing);
    PackerClose(&f.m_Packer);
    PackerClose(&f.m_Packer);
    EXPECT_EQ(PackerFindEntry(u"a", &f.m_Packer), eFAILED);
    EXPECT_EQ(PackerFindEntry(nullptr, &f.m_Packer), eFAILED);

    CPackerFixture empty({});
    EXPECT_EQ(empty.m_Opened, eOK);
    EXPECT_EQ(empty.Find(PackerFindEntry, u""), "<failed>");
    EXPECT_EQ(empty.Find(PackerFindEntryScan, u""), "<failed>");
}

TEST(Packer, IndexGivesTheResultsOfTheScan)
{
    // Names from a small alphabet, so that prefixes, case variants and repeats are common.
    std::mt19937 random(12345);
    // Stored names have at least one character (an empty one is damage); requests may be empty.
    auto randomName = [&](size_t minLength, size_t maxLength) {
        static const char letters[] = "aAbB/.";
        std::string s(minLength + random() % (maxLength - minLength + 1), ' ');
        for (char& c : s)
            c = letters[random() % 6];
        return s;
    };
    SPackerBytes p;
    for (int i = 0; i < 300; ++i)
        p.Entry(randomName(1, 6), std::to_string(i));
    CPackerFixture f(p.m_Bytes);
    for (int i = 0; i < 2000; ++i)
    {
        std::u16string request = Utf8ToUtf16(randomName(0, 7));
        RESULT a = PackerFindEntry(request.c_str(), &f.m_Packer);
        uint64_t offsetA = f.m_Packer.m_nEntryOffset;
        uint32_t sizeA = f.m_Packer.m_dwSize;
        RESULT b = PackerFindEntryScan(request.c_str(), &f.m_Packer);
        ASSERT_EQ(a, b) << Utf16ToUtf8(request);
        if (Succeeded(a))
        {
            ASSERT_EQ(offsetA, f.m_Packer.m_nEntryOffset) << Utf16ToUtf8(request);
            ASSERT_EQ(sizeA, f.m_Packer.m_dwSize);
        }
    }
}
