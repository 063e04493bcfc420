/*
 * Checks the pak writer and its command from two sides. Built bytes are decoded here by
 * StoredNames, which shows entry order and exact spelling, while written files are opened through
 * the engine's own reader and queried with Lookup, which shows that an entry can be found again.
 * Entries reach a writer from memory, single files, a folder or a list, and Build or Write then
 * emits them. The command test runs the same path through RunPakCommand and judges exit code,
 * output texts and the files left on disk.
 */
#include "engine/core/Packer.h"
#include "tests/core/ResourceTestSupport.h"
#include "tools/pak/PackerWriter.h"
#include "tools/pak/PakCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// The clear names of a packer's entries in file order, read field by field.
std::vector<std::string> StoredNames(const std::vector<uint8_t>& bytes)
{
    // The key repeats over the name and restarts with its first byte at each entry, because the
    // index counts from the start of the name. Entry data is skipped undecoded.
    static const uint8_t key[4] = {0x47, 0x79, 0x6C, 0x4D};
    std::vector<std::string> names;
    // Puts four bytes together lowest first, whatever the host's byte order; 05 00 00 00 gives 5.
    // Each byte is widened before the shift, so a high byte of 0x80 or more never reaches the sign
    // bit of an int.
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    // An entry is an 8-byte header, data size then name length, followed by the name and the data.
    // The lengths are taken as given, so the input must be complete entries as Build makes them.
    for (size_t at = 0; at + 8 <= bytes.size();)
    {
        uint32_t size = u32(at), length = u32(at + 4);
        std::string name;
        for (uint32_t i = 0; i < length; ++i)
            name += static_cast<char>(bytes[at + 8 + i] ^ key[i % 4]);
        names.push_back(name);
        // The entry "empty" with no data takes 8 + 5 + 0 = 13 bytes.
        at += 8 + length + size;
    }
    return names;
}

// The data of an entry through the engine's lookup, or "<failed>".
std::string Lookup(SPackerFile& packer, const char16_t* name)
{
    // A successful lookup leaves the entry's size in the packer and its file at the entry's data,
    // so the read must follow before another lookup moves both.
    if (Failed(PackerFindEntry(name, &packer)))
        return "<failed>";
    std::string data(packer.m_dwSize, '\0');
    if (!data.empty() && fread(data.data(), 1, data.size(), packer.m_pFile) != data.size())
        return "<short>";
    return data;
}
} // namespace

TEST(PackerWriter, RefusesNamesNoLookupCouldReach)
{
    CPackerWriter w;
    ASSERT_TRUE(w.AddData("textures/Frame.png", "f", 1));
    struct
    {
        std::string m_Name;
        bool m_bAccepted;
    } cases[] = {
        {"", false}, // the reader takes an empty name for damage
        {std::string(259, 'a'), true},
        {std::string(260, 'b'), false},
        {"tab\there", false},
        {"del\x7F", false},
        {"caf\xC3\xA9.png", false},
        {"textures/frame.png", false},    // equal, ignoring case
        {"TEXTURES/FR", false},           // a prefix of an earlier name
        {"textures/Frame.png.bak", true}, // longer than the earlier name: still reachable
        {"textures/frame.png.b", false},  // now a prefix of the one just added
        {"with space and symbols !#$%&'()=~", true},
    };
    // The rows go to one writer, so their order matters: "textures/frame.png.b" is refused because
    // the .bak row before it was accepted.
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(w.AddData(c.m_Name, "x", 1, &error), c.m_bAccepted) << c.m_Name;
        EXPECT_EQ(error.empty(), c.m_bAccepted) << c.m_Name << ": " << error;
    }
    // The entry added before the table plus three accepted rows; refused names leave nothing
    // behind.
    EXPECT_EQ(w.Count(), 4u);
}

TEST(PackerWriter, OutputReadsBackThroughTheEngine)
{
    CTempFolder folder;
    CPackerWriter w;
    ASSERT_TRUE(w.AddData("strings/_strings.en.utf8.ucs2.raw", "hello", 5));
    ASSERT_TRUE(w.AddData("empty", "", 0));
    folder.Write("loose/picture.png", std::string(100000, 'p'));
    ASSERT_TRUE(w.AddFile("textures/picture.png", folder.Host("loose/picture.png")));
    EXPECT_FALSE(w.AddFile("absent", folder.Host("loose/absent.png")));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(w.Build(bytes));
    EXPECT_EQ(StoredNames(bytes),
              (std::vector<std::string>{"strings/_strings.en.utf8.ucs2.raw", "empty", "textures/picture.png"}));
    // Build does not use up the entries: Write still puts all three in the file, as the lookups
    // show.
    ASSERT_TRUE(w.Write(folder.Host("out.pak")));

    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, folder.Engine("out.pak").c_str()), eOK);
    // Lookup ignores case, though the spelling given to AddData is what gets stored.
    EXPECT_EQ(Lookup(packer, u"Strings/_STRINGS.en.utf8.ucs2.raw"), "hello");
    EXPECT_EQ(Lookup(packer, u"empty"), "");
    EXPECT_EQ(Lookup(packer, u"textures/picture.png"), std::string(100000, 'p'));
    EXPECT_EQ(Lookup(packer, u"absent"), "<failed>");
    PackerClose(&packer);
}

TEST(PackerWriter, FolderInSortedOrderWithRelativeNames)
{
    CTempFolder folder;
    folder.Write("in/b.txt", "b");
    folder.Write("in/Sub/Alpha.txt", "alpha");
    folder.Write("in/Sub/Alpha.txt.bak", "backup");
    folder.Write("in/sub2/z.txt", "z");
    CPackerWriter w;
    std::string error;
    // Names are relative to the folder given, with forward slashes. The sort ignores case: by byte
    // value "Sub" (S is 0x53) would come before "b.txt" (b is 0x62).
    ASSERT_TRUE(AddFolderToPacker(w, folder.Host("in"), &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(w.Build(bytes));
    // A name comes before the longer names that begin with it, so each stays reachable.
    EXPECT_EQ(StoredNames(bytes),
              (std::vector<std::string>{"b.txt", "Sub/Alpha.txt", "Sub/Alpha.txt.bak", "sub2/z.txt"}));
    ASSERT_TRUE(w.Write(folder.Host("out.pak")));
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, folder.Engine("out.pak").c_str()), eOK);
    EXPECT_EQ(Lookup(packer, u"sub/alpha.txt"), "alpha");
    EXPECT_EQ(Lookup(packer, u"Sub/Alpha.txt.bak"), "backup");
    PackerClose(&packer);

    // Two files whose names differ only in case cannot both be found.
    folder.Write("clash/x.png", "1");
    // Needs a file system that tells case apart, or this would overwrite x.png and leave no clash.
    folder.Write("clash/X.PNG", "2");
    CPackerWriter clash;
    EXPECT_FALSE(AddFolderToPacker(clash, folder.Host("clash"), &error));
    EXPECT_NE(error.find("x.png"), std::string::npos) << error;
    EXPECT_FALSE(AddFolderToPacker(clash, folder.Host("absent"), &error));
}

TEST(PackerWriter, ListOfPairsKeepsItsOrder)
{
    CTempFolder folder;
    folder.Write("files/one.bin", "1");
    folder.Write("files/two.bin", "22");
    // The names a list's packer stores, in file order.
    auto listed = [&](const std::string& list) {
        // A fresh writer per list keeps entries from carrying over. The checks are EXPECT because
        // a failing ASSERT returns without a value, which a lambda with a result does not allow.
        CPackerWriter w;
        std::string error;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(AddListToPacker(w, folder.Host(list), &error)) << error;
        EXPECT_TRUE(w.Build(bytes));
        return StoredNames(bytes);
    };
    folder.Write("list.txt", "# entries\r\n"
                             "z/second=files/two.bin\r\n"
                             "\r\n"
                             "a/first=" +
                                 folder.Host("files/one.bin") + "\n");
    EXPECT_EQ(listed("list.txt"), (std::vector<std::string>{"z/second", "a/first"}));
    // As editors write them: a byte-order mark, blanks around the names and files, an indented comment.
    folder.Write("edited.txt", "\xEF\xBB\xBF"
                               "first = files/one.bin\r\n"
                               "  # indented comment\n"
                               "\tsecond\t=\tfiles/two.bin \n");
    EXPECT_EQ(listed("edited.txt"), (std::vector<std::string>{"first", "second"}));

    std::string error;
    folder.Write("bad.txt", "fine=files/one.bin\nno pair here\n");
    CPackerWriter bad;
    EXPECT_FALSE(AddListToPacker(bad, folder.Host("bad.txt"), &error));
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    folder.Write("missing.txt", "m=files/absent.bin\n");
    // The writer already went through a failed list, so this one uses another name and cannot be
    // refused as a duplicate of "fine".
    EXPECT_FALSE(AddListToPacker(bad, folder.Host("missing.txt"), &error));
    folder.Write("nameless.txt", " = files/one.bin\n");
    EXPECT_FALSE(AddListToPacker(bad, folder.Host("nameless.txt"), &error));
    EXPECT_NE(error.find(":1:"), std::string::npos) << error;
}

TEST(PakCommand, OptionsAndRefusals)
{
    CTempFolder folder;
    folder.Write("in/a.txt", "a");
    folder.Write("in/sub/b.txt", "b");
    folder.Write("list.txt", "a=in/a.txt\n");
    folder.Write("empty.txt", "# nothing\n");
    std::filesystem::create_directory(folder.Host("none"));
    const std::string out = folder.Host("out.pak"), in = folder.Host("in");
    // Exit codes follow one split: 0 for help or success, 2 for a command line that makes no
    // sense, 1 for a proper command that fails when carried out. An option in the place of the
    // LIST is not taken for a file name, not even --help.
    struct
    {
        std::vector<std::string> m_Args;
        int m_nCode;
        const char* m_szOut; // a text the standard output holds
        const char* m_szErr; // a text the error output holds
    } cases[] = {
        {{"--help"}, 0, "NAME=FILE", ""},
        {{out, in, "-h"}, 0, "usage: pak OUTPUT.pak FOLDER", ""},
        {{"-o.pak", in}, 2, "", "unknown option -o.pak"}, // never a packer named "-o.pak"
        {{out, "--lsit", "list.txt"}, 2, "", "unknown option --lsit"},
        {{out, "--list"}, 2, "", "--list needs one LIST"},
        {{out, "--list", "--help"}, 2, "", "--list needs one LIST"},
        {{out}, 2, "", "usage:"},
        {{out, in, "extra"}, 2, "", "usage:"},
        {{folder.Host("in/sub/../x.pak"), in}, 1, "", "lies inside the folder"},
        {{folder.Host("x.pak"), folder.Host("none")}, 1, "", "holds no files"},
        {{folder.Host("x.pak"), "--list", folder.Host("empty.txt")}, 1, "", "names no entries"},
        {{folder.Host("absent/x.pak"), in}, 1, "", "cannot create"},
        {{folder.Host("x.pak"), "--list", folder.Host("absent.txt")}, 1, "", "No such file or directory"},
        {{out, in}, 0, "2 entries written", ""},
        {{folder.Host("list.pak"), "--list", folder.Host("list.txt")}, 0, "1 entries written", ""},
    };
    // The mask is process-wide, so it is fixed for the runs and put back after them; with 022 a
    // file created as 0666 ends up 0644, the mode checked below.
    const mode_t oldMask = umask(022);
    for (const auto& c : cases)
    {
        std::string stdOut, stdErr;
        EXPECT_EQ(RunPakCommand(c.m_Args, stdOut, stdErr), c.m_nCode) << c.m_Args[0] << " " << stdErr;
        EXPECT_NE(stdOut.find(c.m_szOut), std::string::npos) << stdOut;
        EXPECT_NE(stdErr.find(c.m_szErr), std::string::npos) << stdErr;
    }
    umask(oldMask);
    // The system's reason when the packer cannot be created.
    std::string stdOut, stdErr;
    RunPakCommand({folder.Host("absent/x.pak"), in}, stdOut, stdErr);
    EXPECT_NE(stdErr.find("No such file or directory"), std::string::npos) << stdErr;
    // Only the two good runs wrote packers, readable by every user.
    EXPECT_FALSE(std::filesystem::exists(folder.Host("x.pak")));
    // in/sub/../x.pak comes down to this path, inside the folder being packed.
    EXPECT_FALSE(std::filesystem::exists(folder.Host("in/x.pak")));
    struct stat st
    {
    };
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    SPackerFile packer{};
    ASSERT_EQ(PackerOpen(&packer, folder.Engine("out.pak").c_str()), eOK);
    EXPECT_EQ(Lookup(packer, u"sub/b.txt"), "b");
    PackerClose(&packer);
}
