// The options file: its 326 bytes against a file written by hand, the round trip, the clamps, the account
// texts' inversion, and the password, which lives in the credential store and never in the file or the log,
// including the move of an older file's password into the store.
#include "GameFakes.h"
#include "SaveTestSupport.h"

#include "base/AtomicFileTestHooks.h"
#include "engine/media/BrightnessManager.h"
#include "engine/media/StringsManager.h"
#include "platform/win32/CredentialTestHooks.h"
#include "platform/win32/WinCred.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

using namespace game_tests;

namespace
{
// Complements each unit, so 'a' (0x0061) becomes 0xFF9E, and a second pass restores it. Written
// apart from ScrambleText, so the expected bytes don't depend on the function under test. The
// terminator is not part of the string's length and stays 0.
std::u16string Inverted(std::u16string text)
{
    for (char16_t& c : text)
        c = static_cast<char16_t>(~c);
    return text;
}

// The fields of "options.sav", as a test writes them.
struct SOptionFields
{
    uint16_t m_wVersion = 12;
    uint8_t m_nCharacterSize = 2;
    uint8_t m_bFullscreen = 1;
    int32_t m_nLanguage = 3;
    uint8_t m_nSlot = 1;
    float m_fMusic = 0.25f, m_fSound = 0.75f;
    uint8_t m_nBrightness = 99;
    std::u16string m_Names[3] = {u"Ada", u"", u"Bea"};
    // Each name has a size byte in front of it. The reading takes 2 and gives up at 1, as
    // ABadHeadOrNameEndsTheReading shows.
    uint8_t m_NameSizes[3] = {2, 2, 2};
    uint8_t m_bLoggedIn = 1;
    std::u16string m_Login = u"alice";
    std::u16string m_PasswordField; // what the file holds there (an older version's inverted password)
    std::u16string m_Email = u"alice@example.invalid";

    // Writes the fields in file order at fixed widths: 18 bytes up to the brightness, three names
    // of 1 + 64 bytes, the login flag, then 24 bytes of login, 24 of password and 64 of e-mail.
    // That is 18 + 195 + 1 + 24 + 24 + 64 = 326.
    std::vector<uint8_t> Bytes() const
    {
        SFields f;
        f.U16(m_wVersion).U8(m_nCharacterSize).U8(m_bFullscreen).I32(m_nLanguage).U8(m_nSlot);
        f.F32(m_fMusic).F32(m_fSound).U8(m_nBrightness);
        for (int i = 0; i < 3; ++i)
            f.U8(m_NameSizes[i]).Text(m_Names[i], 32);
        // Login and e-mail are inverted here, but the password field is written as given, so a
        // test that wants an older file's password has to invert it itself.
        f.U8(m_bLoggedIn).Text(Inverted(m_Login), 12).Text(m_PasswordField, 12).Text(Inverted(m_Email), 32);
        return f.m_Bytes;
    }
};

class COptionsTest : public CStateTest
{
  protected:
    void SetUp() override
    {
        CStateTest::SetUp();
        // Sends the game's data folder to the temporary one, so neither reads nor writes reach the
        // real options of whoever runs the tests.
        m_Env.Set("XDG_DATA_HOME", m_Home.Host("").c_str());
        // Passwords go to a store in memory instead of the user's own credential store.
        cred_test::UseMemoryStore();
        // SaveOptions takes the language and the brightness from these two managers and fails
        // without them.
        ASSERT_EQ(m_World.LoadStringsManager(), eOK);
        ASSERT_EQ(m_World.LoadBrightnessManager(), eOK);
        // The two names form both the folder of the options file and the prefix of the
        // credential's target, "Vyx Adventure/Grimholt/" plus the login. OptionsPath() and
        // Stored() repeat them and must change along with them.
        m_World.SetResourceMode(0x2422, u"Vyx Adventure", u"Grimholt", u"", 0);
    }
    void TearDown() override
    {
        // A failure that was armed but never reached must not strike a write in a later test.
        atomic_file_test::Reset();
        CStateTest::TearDown();
        cred_test::Reset();
    }
    std::string OptionsPath() const
    {
        return m_Home.Host("Vyx Adventure/Grimholt/Grimholt.v2.options.sav");
    }
    // The default is the current file name; the test of the older file passes the former one.
    void WriteOptions(const std::vector<uint8_t>& bytes, const std::string& name = "v2.options.sav")
    {
        m_Home.Write("Vyx Adventure/Grimholt/Grimholt." + name, bytes);
    }
    SGameState& State()
    {
        return *m_World.GameState();
    }
    // The password stored for a login, as UTF-16 units; "none" when the store has nothing.
    static std::string Stored(const std::string& login)
    {
        for (const auto& [target, blob] : cred_test::MemoryCredentials())
            if (target == "Vyx Adventure/Grimholt/" + login)
            {
                std::u16string units;
                // The blob holds UTF-16 with the low byte first and without a terminator: 'p', 0
                // gives 0x0070. An odd byte at the end is left out.
                for (size_t i = 0; i + 1 < blob.size(); i += 2)
                    units += static_cast<char16_t>(blob[i] | blob[i + 1] << 8);
                return Utf16ToUtf8(units);
            }
        // Differs from an empty string, which would mean that an entry exists but holds no
        // password.
        return "none";
    }

    // Declared before the environment scope and so destroyed after it: the variable is restored
    // while the folder still exists.
    CTempFolder m_Home;
    CScopedEnv m_Env;
};

TEST_F(COptionsTest, AHandMadeFileReadsFieldByField)
{
    SOptionFields fields;
    fields.m_Names[1] = u"abcdefghijklmnopqrstuvwxyz012345"; // 32 units: no terminator in the file
    // Exactly 12 units, so the login fills its field as well and the reading has to add the
    // terminator itself; the check of m_szLogin[12] covers that.
    fields.m_Login = u"twelve_chars";
    WriteOptions(fields.Bytes());
    ASSERT_EQ(fields.Bytes().size(), 326u);
    // The login's password, as an earlier run stored it.
    const uint8_t blob[4] = {'p', 0, 'w', 0};
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    // A writable array, because TargetName is a pointer to non-const characters.
    char16_t target[] = u"Vyx Adventure/Grimholt/twelve_chars";
    credential.TargetName = target;
    // Counted in bytes: two UTF-16 units and no terminator.
    credential.CredentialBlobSize = 4;
    credential.CredentialBlob = const_cast<uint8_t*>(blob);
    ASSERT_TRUE(CredWriteW(&credential, 0));

    ASSERT_EQ(m_World.LoadOptions(u"Grimholt"), eOK);
    EXPECT_EQ(m_World.m_pSharedInfos->m_bFullscreen, 1);
    EXPECT_EQ(m_World.m_nSavedLanguage, 3);
    EXPECT_EQ(State().m_nPlayerSlot, 1);
    EXPECT_EQ(m_World.m_fSavedMusicVolume, 0.25f);
    EXPECT_EQ(m_World.m_fSavedSoundVolume, 0.75f);
    EXPECT_EQ(m_World.m_wSavedBrightness, 99);
    EXPECT_EQ(Utf16ToUtf8(State().m_szPlayerNames[0]), "Ada");
    EXPECT_EQ(Utf16ToUtf8(State().m_szPlayerNames[1]), "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ(Utf16ToUtf8(State().m_szPlayerNames[2]), "Bea");
    EXPECT_EQ(Utf16ToUtf8(State().m_szLogin), "twelve_chars");
    EXPECT_EQ(State().m_szLogin[12], 0);
    EXPECT_EQ(Utf16ToUtf8(State().m_szEmail), "alice@example.invalid");
    EXPECT_EQ(State().m_bLoggedIn, 1);
    // The file's password field is empty in this test, so the text can't have come from there.
    EXPECT_EQ(Utf16ToUtf8(State().m_szPassword), "pw") << "from the store";
}

TEST_F(COptionsTest, ValuesOutOfRangeAreClamped)
{
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through.
    // The reading is expected to turn it into full volume, 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first three members are written to the file, the last three are what must be read.
    // Languages end up in 0 to 11, slots in 0 to 2 and volumes in 0 to 1: 20 becomes 11, -3
    // becomes 0, slot 7 becomes 2.
    const struct
    {
        int32_t m_nLanguage;
        uint8_t m_nSlot;
        float m_fMusic;
        int32_t m_nLanguageRead;
        uint8_t m_nSlotRead;
        float m_fMusicRead;
    } cases[] = {
        {20, 7, 1.5f, 11, 2, 1.0f}, {-3, 2, -0.2f, 0, 2, 0.0f},   {11, 0, 0.5f, 11, 0, 0.5f},
        {0, 3, nan, 0, 2, 1.0f},    {12, 255, 1.0f, 11, 2, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_nLanguage);
        SOptionFields fields;
        fields.m_nLanguage = c.m_nLanguage;
        fields.m_nSlot = c.m_nSlot;
        // One value for both volumes, so each case tests the two clamps together.
        fields.m_fMusic = fields.m_fSound = c.m_fMusic;
        WriteOptions(fields.Bytes());
        ASSERT_EQ(m_World.LoadOptions(u"Grimholt"), eOK);
        EXPECT_EQ(m_World.m_nSavedLanguage, c.m_nLanguageRead);
        EXPECT_EQ(State().m_nPlayerSlot, c.m_nSlotRead);
        EXPECT_EQ(m_World.m_fSavedMusicVolume, c.m_fMusicRead);
        EXPECT_EQ(m_World.m_fSavedSoundVolume, c.m_fMusicRead);
    }
}

TEST_F(COptionsTest, ABadHeadOrNameEndsTheReading)
{
    const struct
    {
        const char* m_szName;
        // Damages one field of a file that is otherwise valid. Lambdas without captures convert to
        // this plain function pointer.
        void (*m_pfChange)(SOptionFields&);
        // Shows how far the reading came. Version and character size stand before the language, so
        // it keeps kNoLanguage; the name sizes stand after it, so the 3 has already been taken
        // over.
        int32_t m_nLanguage; // what the reading kept
    } cases[] = {
        {"version", [](SOptionFields& f) { f.m_wVersion = 11; }, kNoLanguage},
        {"character size", [](SOptionFields& f) { f.m_nCharacterSize = 1; }, kNoLanguage},
        {"name size", [](SOptionFields& f) { f.m_NameSizes[1] = 1; }, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        // The world is shared by the cases, so the language must be reset or a value from an
        // earlier reading could pass for this one's.
        m_World.m_nSavedLanguage = kNoLanguage;
        SOptionFields fields;
        c.m_pfChange(fields);
        WriteOptions(fields.Bytes());
        EXPECT_EQ(m_World.LoadOptions(u"Grimholt"), eFAILED);
        EXPECT_EQ(m_World.m_nSavedLanguage, c.m_nLanguage);
    }
    // Cut short: what was read stays.
    std::vector<uint8_t> cut = SOptionFields().Bytes();
    // Byte 100 lies within the second name: the head takes 18 bytes and the first name 65, so the
    // second starts at 83. Language and first name are complete by then.
    cut.resize(100);
    WriteOptions(cut);
    EXPECT_EQ(m_World.LoadOptions(u"Grimholt"), eFAILED);
    EXPECT_EQ(m_World.m_nSavedLanguage, 3);
    EXPECT_EQ(Utf16ToUtf8(State().m_szPlayerNames[0]), "Ada");
}

TEST_F(COptionsTest, ARoundTripKeepsEverythingAndThePasswordOnlyInTheStore)
{
    SGameState& gs = State();
    // Saved from the managers' live values but loaded into m_nSavedLanguage and
    // m_wSavedBrightness, so the checks after loading look at different fields from the ones set
    // here.
    m_World.m_pStringsManager->m_nLanguage = 6;
    m_World.m_pBrightnessManager->m_wLevel = 200;
    m_World.m_pSharedInfos->m_bFullscreen = 1;
    gs.m_nPlayerSlot = 2;
    WStrCopy(gs.m_szPlayerNames[2], u"Zoë");
    gs.m_bLoggedIn = 1;
    WStrCopy(gs.m_szLogin, u"bob");
    WStrCopy(gs.m_szPassword, u"hunter2pass");
    WStrCopy(gs.m_szEmail, u"bob@example.invalid");
    ASSERT_EQ(m_World.SaveOptions(), eOK);

    const std::string file = HostFileText(OptionsPath());
    ASSERT_EQ(file.size(), 326u);
    // The password field starts at 18 + 3 x 65 + 1 + 24 = 238 and has 12 units of 2 bytes. It must
    // be there, so that the e-mail keeps its place, but hold nothing but zeros.
    EXPECT_EQ(file.substr(238, 24), std::string(24, '\0'));
    // Looks for the password as UTF-16, plain and inverted. Searching for the first 6 bytes, which
    // are three units, also finds a copy that was cut short. The check after the loop covers 8-bit
    // text.
    for (const std::u16string& secret : {std::u16string(u"hunter2pass"), Inverted(u"hunter2pass")})
    {
        const std::string bytes(reinterpret_cast<const char*>(secret.data()), secret.size() * 2);
        EXPECT_EQ(file.find(bytes.substr(0, 6)), std::string::npos);
    }
    EXPECT_EQ(file.find("hunter2"), std::string::npos);
    EXPECT_EQ(Stored("bob"), "hunter2pass");

    // Cleared so that the values checked below must come from the file and the store, not from
    // what was still in memory.
    memset(gs.m_szPassword, 0, sizeof gs.m_szPassword);
    memset(gs.m_szPlayerNames, 0, sizeof gs.m_szPlayerNames);
    gs.m_nPlayerSlot = 0;
    m_World.m_pSharedInfos->m_bFullscreen = 0;
    ASSERT_EQ(m_World.LoadOptions(u"Grimholt"), eOK);
    EXPECT_EQ(m_World.m_nSavedLanguage, 6);
    EXPECT_EQ(m_World.m_wSavedBrightness, 200);
    EXPECT_EQ(m_World.m_pSharedInfos->m_bFullscreen, 1);
    EXPECT_EQ(gs.m_nPlayerSlot, 2);
    EXPECT_EQ(Utf16ToUtf8(gs.m_szPlayerNames[2]), "Zoë");
    EXPECT_EQ(Utf16ToUtf8(gs.m_szLogin), "bob");
    EXPECT_EQ(Utf16ToUtf8(gs.m_szPassword), "hunter2pass");
    EXPECT_EQ(gs.m_bLoggedIn, 1);

    // Logging out forgets it.
    EXPECT_EQ(m_World.DeleteStoredPassword(), eOK);
    EXPECT_EQ(Stored("bob"), "none");
    // Covers saving, loading and deleting, as the log is checked once at the end.
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

TEST_F(COptionsTest, WithoutAStoredPasswordTheAccountIsLoggedOut)
{
    for (bool noService : {false, true})
    {
        SCOPED_TRACE(noService ? "no service" : "nothing stored");
        // Drops what the previous pass set up before the store is made anew, here without its
        // service in the second pass.
        cred_test::Reset();
        cred_test::UseMemoryStore(noService);
        WriteOptions(SOptionFields().Bytes());
        ASSERT_EQ(m_World.LoadOptions(u"Grimholt"), eOK);
        // The file says logged in, as that is the default of SOptionFields. Without a password the
        // flag is taken back while login and e-mail stay. Loading still succeeds, since a missing
        // password is no error in the file.
        EXPECT_EQ(State().m_bLoggedIn, 0);
        EXPECT_EQ(Utf16ToUtf8(State().m_szLogin), "alice");
        EXPECT_EQ(Utf16ToUtf8(State().m_szEmail), "alice@example.invalid");
        EXPECT_EQ(State().m_szPassword[0], 0);
    }
}

TEST_F(COptionsTest, AnOlderFilesPasswordMovesToTheStore)
{
    for (bool refused : {false, true})
    {
        SCOPED_TRACE(refused ? "the store refuses" : "the store takes it");
        cred_test::Reset();
        cred_test::UseMemoryStore(false, refused);
        memset(State().m_szPassword, 0, sizeof State().m_szPassword);
        // Removes the file the previous pass left under the new name, so that each pass starts
        // with nothing but the old one.
        std::filesystem::remove(OptionsPath());
        SOptionFields fields;
        fields.m_PasswordField = Inverted(u"oldsecret");
        // Under the old name, which moves to the new one first.
        WriteOptions(fields.Bytes(), "options.sav");
        // Limits the search at the end to lines of this pass.
        LogLines().clear();
        ASSERT_EQ(m_World.LoadOptions(u"Grimholt"), eOK);
        EXPECT_FALSE(std::filesystem::exists(m_Home.Host("Vyx Adventure/Grimholt/Grimholt.options.sav")));
        // The expected file is the old one with the password field emptied and nothing else
        // changed. That includes the login flag: when the store refuses, the file still holds 1
        // although the state in memory is logged out.
        fields.m_PasswordField.clear();
        const std::vector<uint8_t> zeroed = fields.Bytes();
        EXPECT_EQ(HostFileText(OptionsPath()), std::string(zeroed.begin(), zeroed.end())) << "rewritten at once";
        // A refused password is lost for good, because the file is cleared in both cases; the
        // player has to log in again.
        EXPECT_EQ(Stored("alice"), refused ? "none" : "oldsecret");
        EXPECT_EQ(Utf16ToUtf8(State().m_szPassword), refused ? "" : "oldsecret");
        EXPECT_EQ(State().m_bLoggedIn, refused ? 0 : 1);
        for (const std::string& line : LogLines())
            EXPECT_EQ(line.find("oldsecret"), std::string::npos) << line;
    }
}

TEST_F(COptionsTest, AWriteThatCannotBeMadeIsAFailureAndKeepsTheOldFile)
{
    WriteOptions(SOptionFields().Bytes());
    const std::string old = HostFileText(OptionsPath());
    // Makes the new content differ from the old, so a write that got through would show in the
    // comparison below.
    m_World.m_pStringsManager->m_nLanguage = 9;
    // The two failures stand at either end of an atomic write: first the new file can't be
    // created, then it can't be renamed over the old one. In both cases the old file must remain
    // byte for byte.
    atomic_file_test::FailNext(atomic_file_test::EStep::Create, EACCES);
    EXPECT_EQ(m_World.SaveOptions(), eFAILED);
    atomic_file_test::FailNext(atomic_file_test::EStep::Rename, EIO);
    EXPECT_EQ(m_World.SaveOptions(), eFAILED);
    EXPECT_EQ(HostFileText(OptionsPath()), old);

    // Without the managers it needs nothing is written.
    delete m_World.m_pBrightnessManager;
    // Keeps the deleted manager from being used or deleted a second time.
    m_World.m_pBrightnessManager = nullptr;
    // With the old file gone, a file at this path could come from nothing but the call below.
    std::filesystem::remove(OptionsPath());
    EXPECT_EQ(m_World.SaveOptions(), eFAILED);
    EXPECT_FALSE(std::filesystem::exists(OptionsPath()));
}

TEST(ScrambleText, ComplementsEachUnitAndTwiceGivesTheTextBack)
{
    char16_t text[] = u"abc";
    ScrambleText(text);
    // 0x0061 complemented is 0xFF9E. The terminator is left at 0, so the scrambled text still ends
    // where the plain one did.
    EXPECT_EQ(text[0], 0xFF9E);
    EXPECT_EQ(text[1], 0xFF9D);
    EXPECT_EQ(text[2], 0xFF9C);
    EXPECT_EQ(text[3], 0);
    ScrambleText(text);
    EXPECT_EQ(Utf16ToUtf8(text), "abc");
    // There is nothing to compare: a null text has to be accepted, and the test passes if the call
    // returns.
    ScrambleText(nullptr);
}
} // namespace
