// The managed world's resources: streams by source kind with the external packer searched first, the raw-file
// header, the external parameter file, the font with its charset pages, the other loaders, the input devices
// and the order of Unload. Packers are built in the test with the packer writer.
#include "ManagedWorldSupport.h"

#include "engine/3d/3DObject.h"
#include "base/BinaryIO.h"
#include "engine/core/Stream.h"
#include "base/Text.h"
#include "engine/media/BrightnessManager.h"
#include "engine/media/CursorOverlay.h"
#include "engine/media/MusicManager.h"
#include "engine/media/Screenshot.h"
#include "engine/media/SoundsManager.h"
#include "engine/media/StringsManager.h"
#include "engine/media/VesperPagedFont.h"
#include "tests/support/TempFolder.h"
#include "tools/pak/PackerWriter.h"

#include <map>

namespace
{
using SEntries = std::map<std::string, std::string>;

// The range constructor copies by length, so zero bytes inside the header survive; building from a
// C string would stop at the first one.
std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A raw file: the 16-bit version, the 32-bit length, the build text bytes as given, then the body.
std::string RawFile(uint16_t version, uint32_t length, const std::string& text, const std::string& body = "BODY")
{
    CVectorSink sink;
    CBinaryWriter writer(sink);
    writer.U16(version);
    writer.U32(length);
    return Bytes(sink.m_Bytes) + text + body;
}

// A charset file of the given page and texture counts, every glyph empty.
std::string CharsetFile(uint32_t pages, uint32_t textures, uint16_t version = 6)
{
    // Two pages and two textures give 10 header bytes, 24 for the three values of each page, 8192
    // for 2 x 256 x 4 floats and 24 for the page sizes, 8250 in all. The counts at the front drive
    // the loops, so the fields must stay in this order.
    CVectorSink sink;
    CBinaryWriter writer(sink);
    writer.U16(version);
    writer.U32(pages);
    writer.U32(textures);
    for (uint32_t p = 0; p < pages; ++p)
        for (int field = 0; field < 3; ++field) // values A and B, no characters
            writer.U32(0);
    for (uint32_t i = 0; i < pages * 256 * 4; ++i)
        writer.F32(0.0f);
    for (uint32_t p = 0; p < pages; ++p)
    {
        writer.U32(16); // char size and padding
        writer.F32(1024.0f);
        writer.F32(256.0f);
    }
    return Bytes(sink.m_Bytes);
}

// Reads one byte at a time until Read reports nothing more, so the caller needs no size and sees
// only what lies behind the current position. A null stream gives an empty string, and closing is
// left to the caller.
std::string ReadAll(CStream* stream)
{
    std::string bytes;
    char c;
    while (stream && stream->Read(&c, 1, 1))
        bytes += c;
    return bytes;
}

// Builds packers in a temporary folder and opens them through the world. The base fixture loads
// the world and unloads it in TearDown.
class CResourcesTest : public CLoadedWorldTest
{
  protected:
    // The writer takes the host's form of the path and the world takes the engine's form, so the
    // file is written under one and returned under the other. The name is shared within a test: a
    // second packer of the same name goes to the same path.
    std::u16string Packer(const std::string& name, const SEntries& entries)
    {
        CPackerWriter writer;
        for (const auto& entry : entries)
            EXPECT_TRUE(writer.AddData(entry.first, entry.second.data(), entry.second.size())) << entry.first;
        EXPECT_TRUE(writer.Write(m_Folder.Host(name)));
        return m_Folder.Engine(name);
    }
    // The world on a main packer of these entries, reading resources from the packer.
    void LoadOnPacker(const SEntries& mainEntries, const std::string& gameText = "")
    {
        // A failed assertion here leaves only this helper, not the test that called it, so the
        // test's own expectations still run afterwards.
        ASSERT_EQ(LoadWorld(1024, 768, 1, gameText, Packer("main.pak", mainEntries)), eOK);
        m_World.SetResourceMode(0x2422, kClass, u"Grimholt", u"Data_full_Win32\\", 0);
    }
    void OpenExternal(const SEntries& entries)
    {
        EXPECT_EQ(m_World.LoadExternalPacker(Packer("external.pak", entries).c_str()), eOK);
        ASSERT_NE(m_World.m_ExternalPacker.m_pFile, nullptr);
    }
    // Other parameters for both files.
    void UseParameters(const std::string& text)
    {
        // The assignment destroys the earlier parameters while the shared infos still point at
        // them, so both pointers have to be redirected before the world reads anything.
        m_pParam = std::make_unique<CTestParam>(text);
        m_World.m_pSharedInfos->m_pEngineParam = m_World.m_pSharedInfos->m_pGameParam = m_pParam.get();
    }
    // Answers "(none)" when no stream was opened, which keeps a failed search apart from an entry
    // that opened but holds no bytes. A stream that did open is closed again here.
    std::string Open(const char16_t* name, uint32_t mode)
    {
        CStream* stream = m_World.OpenResource(name, mode);
        if (!stream)
            return "(none)";
        std::string bytes = ReadAll(stream);
        CloseStream(stream);
        return bytes;
    }

    // As a member of the derived fixture it is destroyed before the base's world, but TearDown has
    // run by then and Unload has already let go of the packer files in the folder.
    CTempFolder m_Folder;
};

// ---- Streams ----

TEST_F(CResourcesTest, ExternalPackerIsSearchedFirstAndModeTwoStaysInIt)
{
    LoadOnPacker({{"both.txt", "main"}, {"main-only.txt", "main"}});
    EXPECT_EQ(Open(u"main-only.txt", RESOURCE_SEARCH_EXTERNAL_ONLY), "main"); // no external packer yet
    OpenExternal({{"both.txt", "external"}, {"external-only.txt", "external"}});
    // The two packers hold different bytes under the same name, so the content tells which one
    // answered.
    EXPECT_EQ(Open(u"both.txt", RESOURCE_SEARCH_ANY), "external");
    EXPECT_EQ(Open(u"main-only.txt", RESOURCE_SEARCH_ANY), "main");
    EXPECT_EQ(Open(u"main-only.txt", RESOURCE_SEARCH_EXTERNAL_ONLY), "(none)");
    EXPECT_EQ(Open(u"external-only.txt", RESOURCE_SEARCH_EXTERNAL_ONLY), "external");
    EXPECT_EQ(Open(u"absent.txt", RESOURCE_SEARCH_ANY), "(none)");

    // A missing external packer leaves it closed, and it is not an error.
    EXPECT_EQ(m_World.LoadExternalPacker(m_Folder.Engine("absent.pak").c_str()), eOK);
    EXPECT_EQ(m_World.m_ExternalPacker.m_pFile, nullptr);
    // The failed load also dropped the earlier external packer, so the external-only mode falls
    // back to the main packer as it did at the start of the test.
    EXPECT_EQ(Open(u"main-only.txt", RESOURCE_SEARCH_EXTERNAL_ONLY), "main");
}

// Gives three answers by name: "absent" fails, "empty" succeeds with a size of 0, and any other
// name gets the 12 characters of the block without its terminator. The block is static because the
// resource carries only its address, which must stay valid after the return.
RESULT StaticBlock(const char16_t* name, SStaticResource* resource)
{
    static const char block[] = "static bytes";
    if (WStrCompare(name, u"absent") == 0)
        return eFAILED;
    resource->m_pAddress = block;
    resource->m_dwSize = WStrCompare(name, u"empty") == 0 ? 0 : 12;
    return eOK;
}

// Sets the resource word directly and opens through the same call each time, so the word alone
// selects between the callback and the file system.
TEST_F(CResourcesTest, OtherSourceKindsOpenMemoryBlocksAndFiles)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    SSharedInfos& infos = *m_World.m_pSharedInfos;
    m_World.m_dwResourceWord = 0x1000;
    EXPECT_EQ(Open(u"blob", 0), "(none)"); // no static callback
    infos.pfGetResStatic = StaticBlock;
    // The callback accepts nearly any name, so getting these bytes proves that the static source
    // was asked.
    EXPECT_EQ(Open(u"blob", 0), "static bytes");
    EXPECT_EQ(Open(u"absent", 0), "(none)");
    EXPECT_EQ(Open(u"empty", 0), "(none)"); // a block that does not open is closed again

    m_World.m_dwResourceWord = 0x4000;
    m_Folder.Write("loose.txt", std::string("loose"));
    EXPECT_EQ(Open(m_Folder.Engine("loose.txt").c_str(), 0), "loose");
    EXPECT_EQ(Open(m_Folder.Engine("absent.txt").c_str(), 0), "(none)");

    // The file exists and the static callback is still set, so either source could answer. 0x3000
    // contains the bit of 0x1000, yet nothing opens: the kind must match as a whole, not by a
    // single bit.
    for (uint32_t word : {0x400u, 0x3000u, 0x8000u})
    {
        m_World.m_dwResourceWord = word;
        EXPECT_EQ(Open(m_Folder.Engine("loose.txt").c_str(), 0), "(none)") << word;
    }
}

// ---- Raw files ----

struct SRawCase
{
    const char* m_szName;
    std::string m_strFile;
    bool m_bOpens;
    const char16_t* m_szErrorText; // null: the text stays as it was
};

// GoogleTest finds this overload by argument type and uses it to print a failing case by name;
// without it the message would show the raw bytes of the struct.
void PrintTo(const SRawCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// 8 letters and 248 zeros fill exactly the longest text accepted. It has to stay above the case
// table, because objects in one file are initialised in the order of their definition and the
// table copies this one.
const std::string kLongText = std::string("Grimholt") + std::string(248, '\0'); // 256 bytes

// Most cases change one thing in the valid header. "Grimholt" with its terminator is 9 bytes, so a
// length of 8 leaves the text unterminated, and 257 is one past the limit. Cutting the file to 4
// bytes keeps the version and only half of the length. Only the wrong version writes an error
// text; the other refusals leave the old one alone.
const SRawCase kRawCases[] = {
    {"Valid", RawFile(259, 9, std::string("Grimholt", 9)), true, nullptr},
    {"TextOf256BytesWithItsNameFirst", RawFile(259, 256, kLongText), true, nullptr},
    {"OtherVersion", RawFile(258, 9, std::string("Grimholt", 9)), false,
     u"The raw version files changed,\na new construction must be made"},
    {"OtherApplication", RawFile(259, 6, std::string("Other", 6)), false, nullptr},
    {"ShorterName", RawFile(259, 5, std::string("Grim", 5)), false, nullptr},
    {"TextOver256Bytes", RawFile(259, 257, kLongText + '\0'), false, nullptr},
    {"HugeLength", RawFile(259, 0xFFFFFFFF, std::string("Grimholt", 9)), false, nullptr},
    {"Unterminated", RawFile(259, 8, "Grimholt", ""), false, nullptr},
    {"NoText", RawFile(259, 0, "", ""), false, nullptr},
    {"TruncatedVersion", std::string(1, '\x03'), false, nullptr},
    {"TruncatedLength", RawFile(259, 9, "").substr(0, 4), false, nullptr},
    {"TruncatedText", RawFile(259, 9, "Grim", ""), false, nullptr},
};

// Joins the packer fixture to the case table. GoogleTest builds a new fixture for each case, so no
// world, folder or packer is carried from one case to the next.
class CRawFileTest : public CResourcesTest, public ::testing::WithParamInterface<SRawCase>
{
};

TEST_P(CRawFileTest, HeaderIsCheckedBeforeTheBody)
{
    const SRawCase& c = GetParam();
    LoadOnPacker({{"_raw.full.Win32/_level_1.raw", c.m_strFile}});
    // A known text is put in first, so that a refusal which writes nothing can be told from one
    // which clears or replaces the message.
    WStrCopy(m_World.m_pSharedInfos->m_szErrorText, u"previous");
    CStream* stream = m_World.OpenRawFile(u"_raw.full.Win32/_level_1.raw", kRawFileVersion, "Grimholt", 0);
    EXPECT_EQ(stream != nullptr, c.m_bOpens);
    if (stream)
    {
        // The body follows the header without a gap, so reading exactly "BODY" shows that the
        // header and the whole claimed text were consumed and nothing more.
        EXPECT_EQ(ReadAll(stream), "BODY"); // the stream stands on the body
    }
    // Refused cases arrive here with a null stream, so this call relies on CloseStream accepting
    // one.
    CloseStream(stream);
    EXPECT_EQ(std::u16string(m_World.m_pSharedInfos->m_szErrorText), c.m_szErrorText ? c.m_szErrorText : u"previous");
}

// GoogleTest needs case names that are unique and made of letters, digits or underscores, which is
// why the names in the table contain no spaces.
INSTANTIATE_TEST_SUITE_P(ManagedWorld, CRawFileTest, ::testing::ValuesIn(kRawCases),
                         [](const ::testing::TestParamInfo<SRawCase>& info) { return info.param.m_szName; });

TEST_F(CResourcesTest, MissingRawFileAsksForANewConstruction)
{
    // The packer is valid and open but lacks the requested entry, so the message comes from the
    // missing file and not from a missing packer.
    LoadOnPacker({{"other.raw", "x"}});
    EXPECT_EQ(m_World.OpenRawFile(u"_raw.full.Win32/_construct.raw", kRawFileVersion, "Grimholt", 0), nullptr);
    EXPECT_EQ(std::u16string(m_World.m_pSharedInfos->m_szErrorText),
              u"Invalid construction,\na new construction must be made");
}

// ---- External parameters ----

constexpr const char16_t* kExternalParam = u"HiddenObjects.External.Desktop.ini";

// Separates two kinds of absence: -2 means that no parameter object exists, -1 that there is one
// but it lacks the key. Other values come from the file.
int32_t ExternalBorder(const CManagedWorld& world)
{
    return world.m_pExternalParam ? world.m_pExternalParam->GetInt(u"MAIN_FONT", u"POPUP_TEXT_SIZE_BORDER", -1) : -2;
}

TEST_F(CResourcesTest, ExternalParametersComeFromTheExternalPackerWhenItIsOpen)
{
    LoadOnPacker({{"HiddenObjects.External.Desktop.ini", "[MAIN_FONT]\nPOPUP_TEXT_SIZE_BORDER = 100\n"}});
    EXPECT_EQ(m_World.LoadExternalParam_FromPacker(kExternalParam), eOK);
    EXPECT_EQ(ExternalBorder(m_World), 100);

    OpenExternal({{"HiddenObjects.External.Desktop.ini", "[MAIN_FONT]\nPOPUP_TEXT_SIZE_BORDER = 150\n"}});
    // The same name now gives 150 instead of 100, so the second load both chose the external
    // packer and replaced the parameters loaded before.
    EXPECT_EQ(m_World.LoadExternalParam_FromPacker(kExternalParam), eOK);
    EXPECT_EQ(ExternalBorder(m_World), 150);

    // Once there is an external packer, the file must be in it.
    OpenExternal({{"other.ini", "[MAIN_FONT]\n"}});
    EXPECT_EQ(m_World.LoadExternalParam_FromPacker(kExternalParam), eFAILED);
    EXPECT_EQ(ExternalBorder(m_World), 150); // the one loaded before stays

    // The word now names loose files, and the packer loader refuses before its packers matter.
    m_World.m_dwResourceWord = 0x4000;
    EXPECT_EQ(m_World.LoadExternalParam_FromPacker(kExternalParam), eFAILED);
}

TEST_F(CResourcesTest, ExternalParametersFromAMemoryBlockOrAFile)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    SSharedInfos& infos = *m_World.m_pSharedInfos;
    m_World.m_dwResourceWord = 0x2000;
    // Each loader checks the source kind first; the callback is not set yet, so the next two steps
    // tell a wrong kind from a missing callback only by their setup, and both must fail.
    EXPECT_EQ(m_World.LoadExternalParam_FromStatic(kExternalParam), eFAILED); // not the source kind
    m_World.m_dwResourceWord = 0x1000;
    EXPECT_EQ(m_World.LoadExternalParam_FromStatic(kExternalParam), eFAILED); // no callback
    infos.pfGetResStatic = [](const char16_t* name, SStaticResource* resource) -> RESULT {
        static const char text[] = "[MAIN_FONT]\nPOPUP_TEXT_SIZE_BORDER = 120\n";
        if (WStrCompare(name, kExternalParam) != 0)
            return eFAILED;
        resource->m_pAddress = text;
        // The array's size includes the terminator, which is not part of the text and is left out.
        resource->m_dwSize = sizeof text - 1;
        return eOK;
    };
    EXPECT_EQ(m_World.LoadExternalParam_FromStatic(u"absent.ini"), eFAILED);
    EXPECT_EQ(m_World.LoadExternalParam_FromStatic(kExternalParam), eOK);
    EXPECT_EQ(ExternalBorder(m_World), 120);

    // A missing file gives parameters that answer their defaults.
    EXPECT_EQ(m_World.LoadExternalParam_FromFile(m_Folder.Engine("absent.ini").c_str()), eOK);
    EXPECT_EQ(ExternalBorder(m_World), -1);
    m_Folder.Write("external.ini", std::string("[MAIN_FONT]\nPOPUP_TEXT_SIZE_BORDER = 130\n"));
    EXPECT_EQ(m_World.LoadExternalParam_FromFile(m_Folder.Engine("external.ini").c_str()), eOK);
    EXPECT_EQ(ExternalBorder(m_World), 130);
}

// ---- The font ----

// The page names do not begin with the charset's name, which a packer lookup would take for it.
const std::string kFontText = "[MAIN_FONT]\nMAIN_FONT_CHARSET_FILE_PATH = fonts/main.charset\n"
                              "MAIN_FONT_CHARSET_TEXTURE_PATH = fonts/page.%d.png\n";

// One font load: the contents of the two packers, the expected result and the exact error output.
// An empty external map means that no external packer is opened at all, which is different from
// opening one without entries.
struct SFontCase
{
    const char* m_szName;
    SEntries m_Main, m_External; // no external packer when empty
    RESULT m_Expected;
    std::string m_strLog; // what is written (the other lines are off)
};

void PrintTo(const SFontCase& c, std::ostream* os)
{
    *os << c.m_szName;
}

// These are the texture path pattern with 0 and 1 put in for %d. They must be defined before the
// case table, which copies them while it is being initialised.
const std::string kPage0 = "fonts/page.0.png", kPage1 = "fonts/page.1.png";

// Charset and pages choose their source separately. The charset comes from the external packer if
// it is there, and a bad one (version 5 where 6 is read) fails without trying the main packer's
// good copy. For the pages, finding page 0 in the external packer commits all of them to it.
const SFontCase kFontCases[] = {
    {"FromTheMainPacker", {{"fonts/main.charset", CharsetFile(2, 2)}, {kPage0, "p"}, {kPage1, "p"}}, {}, eOK, ""},
    {"CharsetOnlyInTheExternalPacker",
     {{kPage0, "p"}, {kPage1, "p"}},
     {{"fonts/main.charset", CharsetFile(2, 2)}},
     eOK,
     ""},
    {"ExternalPagesWhenPageZeroIsThere",
     {{"fonts/main.charset", CharsetFile(2, 2)}},
     {{kPage0, "p"}, {kPage1, "p"}},
     eOK,
     ""},
    // Page 0 in the external packer: every page must be there, though the main packer has page 1.
    {"PageZeroDecidesTheSource",
     {{"fonts/main.charset", CharsetFile(2, 2)}, {kPage0, "p"}, {kPage1, "p"}},
     {{kPage0, "p"}},
     eFAILED,
     ""},
    {"MissingPage", {{"fonts/main.charset", CharsetFile(2, 2)}, {kPage0, "p"}}, {}, eFAILED, ""},
    {"UnreadableExternalCharset",
     {{"fonts/main.charset", CharsetFile(2, 2)}, {kPage0, "p"}, {kPage1, "p"}},
     {{"fonts/main.charset", CharsetFile(2, 2, 5)}},
     eFAILED,
     "# CManagedWorld::LoadFont LoadFontCharsetFromPacker external failed! (\"fonts/main.charset\")\n"},
    {"MissingCharset",
     {{kPage0, "p"}},
     {},
     eFAILED,
     "# CManagedWorld::LoadFont LoadFontCharsetFromPacker failed! (\"fonts/main.charset\")\n"},
};

class CFontTest : public CResourcesTest, public ::testing::WithParamInterface<SFontCase>
{
};

TEST_P(CFontTest, CharsetAndPagesComeFromTheirPackers)
{
    const SFontCase& c = GetParam();
    LoadOnPacker(c.m_Main, kFontText);
    if (!c.m_External.empty())
        OpenExternal(c.m_External);
    // The fake renderer makes a texture only for names listed here, and the one-byte entries are
    // never real pictures. Both pages are listed in every case, so a missing page can fail only
    // through the packers.
    Engine()->m_KnownPictures = {Utf8ToUtf16(kPage0), Utf8ToUtf16(kPage1)};
    testing::internal::CaptureStderr();
    // The argument 1 forces the charset font. It does not follow the numbering of the
    // LOAD_FONT_TYPE parameter, where 1 selects the glyph font.
    EXPECT_EQ(m_World.LoadFont(1), c.m_Expected);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.m_strLog);
    EXPECT_EQ(m_World.m_nFontType, FONT_TYPE_CHARSET);
    // The font object and its type are set even when loading fails, so these checks come before
    // the branch on the expected result.
    auto* font = dynamic_cast<CVesperPagedFont*>(m_World.m_pFont);
    ASSERT_NE(font, nullptr);
    if (c.m_Expected != eOK)
    {
        EXPECT_EQ(Engine()->m_nTexturesAlive, 0); // the pages made before the failure went again
        return;
    }
    // Each page's group holds the one reference to its texture.
    for (uint32_t page = 0; page < 2; ++page)
    {
        C3DTexture* texture = font->GetMesh()->GetGroupTexture(page, 0);
        ASSERT_NE(texture, nullptr) << page;
        // A count of 1 means that the loader gave up its own reference after handing the texture
        // to the mesh. With 2, the texture would outlive its release by the page.
        EXPECT_EQ(Engine()->GetTextureRefCount(texture), 1) << page;
    }
    EXPECT_EQ(Engine()->m_nTexturesAlive, 2);
}

INSTANTIATE_TEST_SUITE_P(ManagedWorld, CFontTest, ::testing::ValuesIn(kFontCases),
                         [](const ::testing::TestParamInfo<SFontCase>& info) { return info.param.m_szName; });

// The language reload's steps: one page let go of and loaded again, from where LoadFont took the pages.
TEST_F(CResourcesTest, FontPagesAreReleasedAndLoadedOneByOne)
{
    // Both pages are in the main packer and no external one is open, so reloads have to come from
    // the main packer too.
    LoadOnPacker({{"fonts/main.charset", CharsetFile(2, 2)}, {kPage0, "p"}, {kPage1, "p"}}, kFontText);
    Engine()->m_KnownPictures = {Utf8ToUtf16(kPage0), Utf8ToUtf16(kPage1)};
    ASSERT_EQ(m_World.LoadFont(1), eOK);
    C3DObject* mesh = m_World.m_pFont->GetMesh();
    ASSERT_EQ(m_World.ReleaseFontPage(1), eOK);
    EXPECT_EQ(mesh->GetGroupTexture(1, 0), nullptr);
    EXPECT_NE(mesh->GetGroupTexture(0, 0), nullptr);
    // Only page 1 lost its texture, and as its group held the last reference, the texture itself
    // is gone as well.
    EXPECT_EQ(Engine()->m_nTexturesAlive, 1);
    EXPECT_EQ(m_World.ReleaseFontPage(1), eOK); // nothing left to let go of

    ASSERT_EQ(m_World.LoadFontPage(1), eOK);
    C3DTexture* page1 = mesh->GetGroupTexture(1, 0);
    ASSERT_NE(page1, nullptr);
    // The path is built again from the pattern and the page number, so the name proves that the
    // right page was loaded and not page 0 a second time.
    EXPECT_EQ(std::u16string(page1->GetName()), Utf8ToUtf16(kPage1));
    EXPECT_EQ(Engine()->GetTextureRefCount(page1), 1);
    // Loading a page that has its texture replaces it.
    ASSERT_EQ(m_World.LoadFontPage(0), eOK);
    // Still two: the texture that page 0 had before was released when the new one took its place.
    // A leaked one would make three.
    EXPECT_EQ(Engine()->m_nTexturesAlive, 2);

    // A picture that does not load leaves the page as it was; pages beyond the charset's do not exist.
    Engine()->m_KnownPictures.erase(Utf8ToUtf16(kPage1));
    EXPECT_EQ(m_World.LoadFontPage(1), eFAILED);
    // The same pointer as before shows that the new texture is made first and the old one is let
    // go of only on success.
    EXPECT_EQ(mesh->GetGroupTexture(1, 0), page1);
    EXPECT_EQ(Engine()->m_nTexturesAlive, 2);
    // The charset has 2 pages, so valid indices are 0 and 1, and 2 is the first one refused, both
    // for loading and for releasing.
    EXPECT_EQ(m_World.LoadFontPage(2), eFAILED);
    EXPECT_EQ(m_World.ReleaseFontPage(2), eFAILED);

    // Another font type has no pages.
    UseParameters("[MAIN_FONT]\nLOAD_FONT_TYPE = 3\n");
    ASSERT_EQ(m_World.LoadFont(0), eOK);
    EXPECT_EQ(m_World.LoadFontPage(0), eFAILED);
    EXPECT_EQ(m_World.ReleaseFontPage(0), eFAILED);
}

TEST_F(CResourcesTest, AReloadedPageComesFromTheExternalPackerWhenPageZeroIsThere)
{
    // The main packer lacks page 1, the external one has both pages.
    LoadOnPacker({{"fonts/main.charset", CharsetFile(2, 2)}, {kPage0, "p"}}, kFontText);
    // Page 0 is in both packers but page 1 only in this one. The reload of page 1 can therefore
    // succeed only if it repeats the choice made by page 0.
    OpenExternal({{kPage0, "p"}, {kPage1, "p"}});
    Engine()->m_KnownPictures = {Utf8ToUtf16(kPage0), Utf8ToUtf16(kPage1)};
    ASSERT_EQ(m_World.LoadFont(1), eOK);
    ASSERT_EQ(m_World.ReleaseFontPage(1), eOK);
    ASSERT_EQ(m_World.LoadFontPage(1), eOK);
    EXPECT_NE(m_World.m_pFont->GetMesh()->GetGroupTexture(1, 0), nullptr);
}

TEST_F(CResourcesTest, FontTypeComesFromTheParametersUnlessForced)
{
    // The parameters select a type but give no path for it, so each load gets as far as its own
    // loader and fails there; the log line shows which loader was chosen.
    LoadOnPacker({{"other", "x"}}, "[MAIN_FONT]\nLOAD_FONT_TYPE = 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_World.LoadFont(0), eFAILED);
    // A missing key names the key itself.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# AutoLoadFontGlyphFromParam::LoadFontGlyphFromPacker failed! (\"MAIN_FONT_GLYPH_TEXTURE_PATH\")\n");
    EXPECT_EQ(m_World.m_nFontType, FONT_TYPE_GLYPH);
    EXPECT_EQ(dynamic_cast<CVesperPagedFont*>(m_World.m_pFont), nullptr);

    UseParameters("[MAIN_FONT]\nLOAD_FONT_TYPE = 0\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_World.LoadFont(0), eFAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# AutoLoadFontTTFFromParam::LoadFontTTFFromPacker failed! (\"MAIN_FONT_TTF_FILE_PATH\")\n");
    EXPECT_EQ(m_World.m_nFontType, FONT_TYPE_TRUETYPE);

    UseParameters("[MAIN_FONT]\nLOAD_FONT_TYPE = 3\n");
    // Having nothing to load counts as success, and a font object is still made, so callers can
    // use the pointer without a null check.
    EXPECT_EQ(m_World.LoadFont(0), eOK); // no font to load
    ASSERT_NE(m_World.m_pFont, nullptr);
    EXPECT_EQ(m_World.m_nFontType, FONT_TYPE_NONE);
}

// ---- The other loaders, the devices and Unload ----

class CJournalScreenshot : public CScreenshot
{
  public:
    using CScreenshot::CScreenshot;
    // Notes the call and does not go on to the base class, so the journal shows only that the
    // world made the call.
    RESULT Unload() override
    {
        Note("screenshot Unload");
        return eOK;
    }
};
class CJournalBrightness : public CBrightnessManager
{
  public:
    using CBrightnessManager::CBrightnessManager;
    RESULT Restore() override
    {
        Note("brightness Restore");
        return eOK;
    }
};
class CJournalStrings : public CStringsManager
{
  public:
    using CStringsManager::CStringsManager;
    RESULT Unload() override
    {
        Note("strings Unload");
        // Passes on to the base after the note, so the real release runs too and the order is
        // recorded before any of its effects.
        return CStringsManager::Unload();
    }
};
class CJournalSounds : public CSoundsManager
{
  public:
    using CSoundsManager::CSoundsManager;
    RESULT Unload() override
    {
        Note("sounds Unload");
        return CSoundsManager::Unload();
    }
};
class CJournalMusic : public CMusicManager
{
  public:
    using CMusicManager::CMusicManager;
    RESULT Unload() override
    {
        Note("music Unload");
        return eOK;
    }
};
class CJournalOverlay : public CCursorOverlay
{
  public:
    using CCursorOverlay::CCursorOverlay;
    RESULT Unload() override
    {
        Note("overlay Unload");
        return eOK;
    }
    void Update() override
    {
        Note("overlay Update");
    }
    void Render() override
    {
        Note("overlay Render");
    }
};
class CJournalFont : public CVesperFont
{
  public:
    using CVesperFont::CVesperFont;
    RESULT Release() override
    {
        Note("font Release");
        return CVesperFont::Release();
    }
};
class CJournalParam : public CTestParam
{
  public:
    using CTestParam::CTestParam;
    // The world deletes its parameters through a base pointer; the virtual destructor is what lets
    // this note appear.
    ~CJournalParam() override
    {
        Note("external param deleted");
    }
};

// An input module with a pointer and a key device; the pointer device presses, holds, then releases.
class CDevice : public CInputDevice
{
  public:
    // Keeps the name pointer without copying it, so the name must outlive the device; the callers
    // pass literals.
    CDevice(SSharedInfos* infos, const char* name) : m_pInfos(infos), m_szName(name)
    {
    }
    RESULT Poll() override
    {
        Note(std::string("poll ") + m_szName);
        if (std::string(m_szName) == "pointer")
        {
            // The x position shows the frame: 30, 31 and 32 for the first three polls. The press
            // flag is set only in the first and the release flag only in the third, so the second
            // is a plain move. The key device leaves the mouse state alone.
            m_pInfos->m_fMouseX = 30.0f + static_cast<float>(m_nPolls);
            m_pInfos->m_fMouseY = 40.0f;
            m_pInfos->m_MousePressed[0] = m_nPolls == 0;
            m_pInfos->m_MouseReleased[0] = m_nPolls == 2;
        }
        ++m_nPolls;
        return eOK;
    }
    SSharedInfos* m_pInfos;
    const char* m_szName;
    int m_nPolls = 0;
};

// Lends out its two devices as members. They live as long as the module, so the world must hand
// them back before the module is destroyed.
class CDeviceInput : public CInputEngine
{
  public:
    explicit CDeviceInput(SSharedInfos* infos) : CInputEngine(infos), m_Pointer(infos, "pointer"), m_Keys(infos, "keys")
    {
    }
    CInputDevice* AcquirePointerDevice() override
    {
        return &m_Pointer;
    }
    CInputDevice* AcquireKeyDevice() override
    {
        return &m_Keys;
    }
    // Only notes the return, since the devices are members and must not be deleted. The cast holds
    // because both acquire methods hand out a CDevice.
    void ReleaseDevice(CInputDevice* device) override
    {
        Note(std::string("input ReleaseDevice ") + static_cast<CDevice*>(device)->m_szName);
    }
    CDevice m_Pointer, m_Keys;
};

TEST_F(CResourcesTest, DevicesComeOnlyFromAnInputModuleAndArePolledEachUpdate)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    EXPECT_EQ(m_World.AcquirePointerDevice(), eFAILED); // no input module
    EXPECT_EQ(m_World.AcquireKeyDevice(), eFAILED);
    // This module lives on the stack, so the world must not still hold it when it unloads; the
    // allocated one below takes its place first.
    CInputEngine plain(m_World.m_pSharedInfos);
    m_World.m_pInputEngine = &plain; // one without devices
    EXPECT_EQ(m_World.AcquirePointerDevice(), eFAILED);

    m_World.m_pInputEngine = new CDeviceInput(m_World.m_pSharedInfos); // the world's from here on
    EXPECT_EQ(m_World.AcquirePointerDevice(), eOK);
    EXPECT_EQ(m_World.AcquireKeyDevice(), eOK);
    // Clears what loading and acquiring may have noted, because the comparison below covers the
    // whole journal.
    Journal().clear();
    for (int frame = 0; frame < 3; ++frame)
        m_World.Update();
    // The mouse calls of a frame come between the two polls, so the pointer state is used before
    // the keys are read. A press is reported before the move of its frame and a release after it,
    // and a move is sent in every frame, pressed or not.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"poll pointer", "down 30 40", "move 30 40", "poll keys",
                                                   "poll pointer", "move 31 40", "poll keys", "poll pointer",
                                                   "move 32 40", "up 32 40", "poll keys"}));
    Journal().clear();
    m_World.Unload();
    // Both devices go back through the module, the pointer first, which also means that the module
    // is still alive at that moment.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"input ReleaseDevice pointer", "input ReleaseDevice keys"}));
}

TEST_F(CResourcesTest, LoadersMakeTheirObjectsWhenTheyMay)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    m_World.SetResourceMode(0x2422, kClass, u"Grimholt", u"", 0);
    EXPECT_EQ(m_World.LoadScreenshot(), eOK);
    ASSERT_NE(m_World.m_pScreenshot, nullptr);
    // The screenshot receives the whole resource word given to SetResourceMode, not only the part
    // that names the source kind.
    EXPECT_EQ(m_World.m_pScreenshot->m_dwLoadArgument, 0x2422u);
    EXPECT_EQ(m_World.LoadBrightnessManager(), eOK);
    EXPECT_NE(m_World.m_pBrightnessManager, nullptr);

    EXPECT_EQ(m_World.LoadStringsManager(), eOK);
    CStringsManager* strings = m_World.m_pStringsManager;
    EXPECT_EQ(m_World.LoadStringsManager(), eOK);
    EXPECT_EQ(m_World.m_pStringsManager, strings); // one is enough

    // No audio module: no sounds, no music.
    EXPECT_EQ(m_World.LoadSoundsManager(), eOK);
    EXPECT_EQ(m_World.LoadMusicManager(), eOK);
    EXPECT_EQ(m_World.m_pSoundsManager, nullptr);
    EXPECT_EQ(m_World.m_pMusicManager, nullptr);
    m_World.m_pAudioEngine = new CFakeAudio(m_World.m_pSharedInfos); // the world's from here on
    EXPECT_EQ(m_World.LoadSoundsManager(), eOK);
    CSoundsManager* sounds = m_World.m_pSoundsManager;
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(m_World.LoadSoundsManager(), eOK);
    EXPECT_EQ(m_World.m_pSoundsManager, sounds);
    // The music manager is made, and its Load fails for want of the music file in this data folder.
    EXPECT_EQ(m_World.LoadMusicManager(), eFAILED);
    // The failed Load does not take the manager away again, so a result of eFAILED here does not
    // mean a null pointer.
    EXPECT_NE(m_World.m_pMusicManager, nullptr);
    // The overlay's two pictures, found by name.
    m_World.m_pSharedInfos->pfGetResPacker = [](const char16_t* name, SPackerFile* packer) {
        // Reports an entry for whatever name is asked, which leaves the decision to the renderer's
        // list of known pictures.
        WStrCopy(packer->m_szName, name);
        return eOK;
    };
    Engine()->m_KnownPictures = {u"mouse.png", u"corner.png"};
    EXPECT_EQ(m_World.LoadMouseCursor(CURSOR_OVERLAY_CURSOR | CURSOR_OVERLAY_CORNER), eOK);
    ASSERT_NE(m_World.m_pCursorOverlay, nullptr);
    // The two requested flags arrive combined, 1 and 2 making 3.
    EXPECT_EQ(m_World.m_pCursorOverlay->m_dwFlags, 3u);
}

TEST_F(CResourcesTest, UnloadReleasesInItsOrderBeforeTheModules)
{
    LoadOnPacker({{"x", "x"}});
    OpenExternal({{"x", "x"}});
    // Kept aside because it is read again after Unload: the shared infos outlive the resources and
    // the modules.
    SSharedInfos* infos = m_World.m_pSharedInfos;
    // The objects are put straight into the world's fields, which own them from here on; Unload
    // has to release and clear each one.
    m_World.m_pFont = new CJournalFont(infos, m_World.m_p3DEngine);
    m_World.m_pScreenshot = new CJournalScreenshot(infos);
    m_World.m_pBrightnessManager = new CJournalBrightness(infos);
    m_World.m_pStringsManager = new CJournalStrings(infos);
    m_World.m_pSoundsManager = new CJournalSounds(infos);
    m_World.m_pMusicManager = new CJournalMusic(infos);
    m_World.m_pCursorOverlay = new CJournalOverlay(infos);
    m_World.m_pExternalParam = new CJournalParam("");
    // Making the objects and loading the world may have left notes, and the expected list is
    // compared as a whole.
    Journal().clear();
    EXPECT_EQ(m_World.Unload(), eOK);
    // The list fixes the order in which the world lets go of things. The parameters come last,
    // after all that might still read them.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"font Release", "screenshot Unload", "brightness Restore", "strings Unload",
                                        "sounds Unload", "music Unload", "overlay Unload", "external param deleted"}));
    EXPECT_EQ(m_World.m_pFont, nullptr);
    EXPECT_EQ(m_World.m_pCursorOverlay, nullptr);
    EXPECT_EQ(m_World.m_ExternalPacker.m_pFile, nullptr);
    EXPECT_EQ(m_World.m_p3DEngine, nullptr); // and then the world's own Unload
    EXPECT_EQ(infos->m_MainPacker.m_pFile, nullptr);
}

TEST_F(CResourcesTest, CursorOverlayFollowsTheFrames)
{
    ASSERT_EQ(LoadWorld(1024, 768), eOK);
    // The overlay is set directly, without its loader or pictures; the world needs only the
    // pointer to call it.
    m_World.m_pCursorOverlay = new CJournalOverlay(m_World.m_pSharedInfos);
    Journal().clear();
    m_World.Update();
    m_World.Render();
    // With no input devices there are no other notes, so exactly one update and one draw call
    // reach the overlay in a frame.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"overlay Update", "overlay Render"}));
}
} // namespace
