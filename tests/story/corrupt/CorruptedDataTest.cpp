// The corrupted-data table: one row per kind of file of the sample data set, each damaged in a copied data
// folder (cut in its header and in its middle, bytes of its body flipped, a count made huge) and the real
// game started on it through the game fixture. A file read at start stops the start with its load step's
// box and a clean shutdown; a file read later gives the outcome its screen promises; an altered file that
// is still valid plays on. The sanitizers and the leak checker of the test build watch every row.
#include "tests/story/corrupt/CorruptedDataSupport.h"

#include "base/Text.h"
#include "engine/3d/Container.h"
#include "engine/media/MusicManager.h"
#include "engine/media/Screenshot.h"
#include "engine/media/SoundsManager.h"
#include "game/Level.h"
#include "game/interface/Menus.h"
#include "tests/game/SampleLevelSupport.h"
#include "tests/game_interface/MenusRunSupport.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace corrupt_test;

namespace
{
// Where the damaged file lives.
enum class EWhere
{
    Packer,   // an entry of the main packer, which is written again with the packer writer
    Pak,      // the main packer's own bytes
    Data,     // a loose file of the data folder
    DataHome, // a file the game writes into the player's data folder, made by a first run
};

// What the run does once the game is up.
enum class EPlay
{
    Start,     // the main menu, then its options page (a menu click sound)
    NewGame,   // New Game in normal mode
    Continue,  // Continue in normal mode, over a saved game a first run left
    Credits,   // the credits, from the options page
    Legals,    // the legal pages, from the options page
    MoreGames, // the more-games screen, from the main menu
};

enum class EOutcome
{
    LoadBox,       // the start stops with its load step's box
    PlaysOn,       // the play reaches its end as with the whole data set
    LevelFails,    // New Game leaves the menus and comes back to the main menu; no saved game changes
    Refused,       // New Game or Continue is refused: the menus stay, the saved game is untouched
    BackToMenu,    // the credits or legal pages cannot be shown: back to the main menu
    English,       // the credits or legal pages of the language fail: those in English show
    SoundSilent,   // the start plays on; the sound of the file is not loaded
    NotApplicable, // the variant does not exist for the format
};

struct SRow
{
    const char* m_szName;
    EWhere m_Where;
    const char* m_szFile; // the entry name, or the path relative to its folder
    size_t m_nHeader;     // the format's fixed head
    ECount m_Count;
    size_t m_nCountAt;
    EPlay m_Play;
    // Per damage: cut in the header, cut in the middle, flipped body, huge count.
    EOutcome m_Outcomes[4];
    int32_t m_nLanguage = -1; // the language the run changes to at the main menu, or none
    // A second file damaged the same way (the indexed twin of a string table), or none.
    const char* m_szTwin = nullptr;
};

constexpr EOutcome B = EOutcome::LoadBox, P = EOutcome::PlaysOn, L = EOutcome::LevelFails, R = EOutcome::Refused,
                   M = EOutcome::BackToMenu, E = EOutcome::English, S = EOutcome::SoundSilent,
                   X = EOutcome::NotApplicable;
constexpr size_t kRawHeader = 15;   // version, length and the application name
constexpr size_t kTableHeader = 10; // kind, characters, kind, strings
constexpr size_t kPngHeader = 33;   // signature and the header chunk

// clang-format off
const SRow kRows[] = {
    {"Packer", EWhere::Pak, "Grimholt_full_Win32.pak", 8, ECount::U32LE, 0, EPlay::Start, {B, B, B, B}},
    {"ExternalParams", EWhere::Packer, "HiddenObjects.External.Desktop.ini", 0, ECount::None, 0, EPlay::Start,
     {P, P, P, X}},
    {"MoreGames", EWhere::Packer, "HiddenObjects.MoreGames.Win32.ini", 0, ECount::None, 0, EPlay::MoreGames,
     {M, P, P, X}},
    {"Construct", EWhere::Packer, "_raw.full.Win32/_construct.raw", kRawHeader, ECount::U32LE, 19, EPlay::Start,
     {B, B, B, B}},
    {"Tutorial", EWhere::Packer, "_raw.full.Win32/_menu_tuto.raw", kRawHeader, ECount::None, 0, EPlay::Start,
     {B, B, P, X}},
    {"Menu", EWhere::Packer, "_raw.full.Win32/_menu_dialog.raw", kRawHeader, ECount::None, 0, EPlay::Start,
     {B, B, P, X}},
    {"Hint", EWhere::Packer, "_raw.full.Win32/_menu_hint.raw", kRawHeader, ECount::None, 0, EPlay::Start, {B, B, P, X}},
    {"Stars", EWhere::Packer, "_raw.full.Win32/_menu_stars.raw", kRawHeader, ECount::None, 0, EPlay::Start,
     {B, B, P, X}},
    {"Toolbar", EWhere::Packer, "textures.Desktop/toolbar_body.png", kPngHeader, ECount::PngSize, 0, EPlay::Start,
     {B, B, B, B}},
    {"LayeredMenu", EWhere::Packer, "_raw.full.Win32/_menu_0.raw", kRawHeader, ECount::U32LE, 27, EPlay::Start,
     {B, B, P, B}},
    {"Level", EWhere::Packer, "_raw.full.Win32/_level_0.raw", kRawHeader, ECount::U32LE, 27, EPlay::Start,
     {B, B, P, B}},
    {"CloseUp", EWhere::Packer, "_raw.full.Win32/_tooltip_0.raw", kRawHeader, ECount::U32LE, 27, EPlay::Start,
     {B, B, P, B}},
    {"Timer", EWhere::Packer, "_raw.full.Win32/_timer_0.raw", kRawHeader, ECount::U32LE, 27, EPlay::Start,
     {B, B, P, B}},
    {"Labels", EWhere::Packer, "_raw.full.Win32/_labels_0.raw", kRawHeader, ECount::U32LE, 27, EPlay::Start,
     {B, B, P, B}},
    {"LevelModel", EWhere::Packer, "Grimholt_level_0.obj.3dx", 16, ECount::U32LE, 0, EPlay::NewGame, {L, L, P, L}},
    {"LayeredMenuModel", EWhere::Packer, "_raw.full.Win32/_menu_0.obj.3dx", 16, ECount::U32LE, 0, EPlay::Start,
     {P, P, P, P}},
    {"GameStrings", EWhere::Packer, "strings/_strings.en.utf8.ucs2.raw", kTableHeader, ECount::U32LE, 1, EPlay::Start,
     {B, B, P, B}, -1, "strings/_strings.en.utf8.indexed.ucs2.raw"},
    {"CommonStrings", EWhere::Packer, "strings/_strings.en.commons.utf8.ucs2.raw", kTableHeader, ECount::U32LE, 1,
     EPlay::Start, {B, B, P, B},
     -1, "strings/_strings.en.commons.utf8.indexed.ucs2.raw"},
    {"Symbols", EWhere::Packer, "strings/_symbols.utf8.indexed.ucs2.raw", kTableHeader, ECount::U32LE, 1,
     EPlay::Start, {B, B, P, B}},
    {"SoundList", EWhere::Packer, "strings/_sounds.ascii.ucs2.raw", kTableHeader, ECount::U32LE, 1, EPlay::Start,
     {B, B, P, B}},
    {"Credits", EWhere::Packer, "strings/_strings.en.credits_main.utf8.ucs2.raw", kTableHeader, ECount::U32LE, 1,
     EPlay::Credits, {M, M, P, M},
     -1, "strings/_strings.en.credits_main.utf8.indexed.ucs2.raw"},
    {"CreditsFrench", EWhere::Packer, "strings/_strings.fr.credits_main.utf8.ucs2.raw", kTableHeader, ECount::U32LE, 1,
     EPlay::Credits, {E, E, P, E},
     1, "strings/_strings.fr.credits_main.utf8.indexed.ucs2.raw"},
    {"Legal", EWhere::Packer, "strings/_strings.en.copyrights.utf8.ucs2.raw", kTableHeader, ECount::U32LE, 1,
     EPlay::Legals, {M, M, P, M},
     -1, "strings/_strings.en.copyrights.utf8.indexed.ucs2.raw"},
    {"LegalFrench", EWhere::Packer, "strings/_strings.fr.copyrights.utf8.ucs2.raw", kTableHeader, ECount::U32LE, 1,
     EPlay::Legals, {E, E, P, E},
     1, "strings/_strings.fr.copyrights.utf8.indexed.ucs2.raw"},
    {"GlyphCache", EWhere::Packer, "fonts/main.ttf.1024x256.30.3.glyph", 4, ECount::U32LE, 0, EPlay::Start,
     {P, P, P, P}},
    {"Charset", EWhere::Packer, "fonts/main.charset", 22, ECount::U32LE, 2, EPlay::Start, {B, B, P, B}},
    {"CharsetPage", EWhere::Packer, "fonts/main.charset.0.png", kPngHeader, ECount::PngSize, 0, EPlay::Start,
     {B, B, B, B}},
    {"Png", EWhere::Packer, "textures/logo_publisher.png", kPngHeader, ECount::PngSize, 0, EPlay::Start, {P, P, P, P}},
    {"Jpeg", EWhere::Data, "splashscreen_1_1024x768.jpg", 20, ECount::JpegSize, 0, EPlay::Start, {B, P, P, B}},
    {"Sound", EWhere::Data, "sounds/click.wav", 44, ECount::WavData, 0, EPlay::Start, {S, P, P, P}},
    {"Music", EWhere::Data, "sounds/music.wav", 44, ECount::WavData, 0, EPlay::Start, {B, P, P, P}},
    {"Options", EWhere::DataHome, "Grimholt.v2.options.sav", 2, ECount::None, 0, EPlay::Start, {P, P, P, X}},
    {"SavedGame", EWhere::DataHome, "Grimholt.v2.profile_normal_full_0.sav", 2, ECount::U32LE, 2, EPlay::Continue,
     {R, R, R, R}},
    {"NewPlayer", EWhere::Packer, "_raw.full.Win32/_profile.full.raw", kRawHeader, ECount::U32LE, 17, EPlay::NewGame,
     {R, R, R, R}},
};
// clang-format on

struct SCase
{
    size_t m_nRow;
    EDamage m_Damage;
};

// gtest prints a case by its name.
void PrintTo(const SCase& c, std::ostream* out)
{
    *out << kRows[c.m_nRow].m_szName << " " << DamageName(c.m_Damage);
}

std::vector<SCase> AllCases()
{
    std::vector<SCase> cases;
    for (size_t row = 0; row < std::size(kRows); ++row)
        for (EDamage damage : {EDamage::CutInHeader, EDamage::CutInMiddle, EDamage::FlippedBody, EDamage::HugeCount})
            if (kRows[row].m_Outcomes[static_cast<int>(damage)] != X)
                cases.push_back({row, damage});
    // The altered pictures that stay valid.
    for (size_t row = 0; row < std::size(kRows); ++row)
        if (kRows[row].m_Count == ECount::PngSize)
            cases.push_back({row, EDamage::ValidPicture});
    return cases;
}

const char* const kSaveFolder = "/data-home/Vyx Adventure/Grimholt/";

// Clicks an item of the page shown, once the menu is settled on that page.
bool ClickItem(CGameRun& run, int32_t page, uint32_t id)
{
    if (run.ScreenState() != GAME_STATE_MAIN_MENU || !Settled(run) || Menus(run).m_nCurrentPage != page)
        return false;
    float x = 0, y = 0;
    if (!ElementAt(run, id, &x, &y))
        return false;
    run.Click(x, y);
    return true;
}

bool InLevel(int32_t state)
{
    return state >= GAME_STATE_LEVEL_INTRO && state <= GAME_STATE_TUTORIAL;
}

bool Contains(const std::vector<SGameLogLine>& lines, const std::string& text)
{
    for (const SGameLogLine& line : lines)
        if (line.m_strText == text)
            return true;
    return false;
}

// What a run saw.
struct SSeen
{
    bool m_bMenu = false;          // the main menu, settled
    bool m_bLeftMenus = false;     // a level was being loaded or played
    bool m_bLevel = false;         // a level was entered
    bool m_bShown = false;         // the credits or the legal pages showed their text
    bool m_bBack = false;          // the main menu again after leaving it
    bool m_bEnded = false;         // the script reached its end
    bool m_bNotOffered = false;    // the menu offers no such button
    std::vector<int32_t> m_States; // the screen states in turn
    bool m_bSoundListed = false;   // the file is a sound of the sound list
    bool m_bSoundLoaded = false;
};

class CCorruptedDataTest : public CGameFixture, public ::testing::WithParamInterface<SCase>
{
  protected:
    std::string DataPath(const std::string& name) const
    {
        return Folder() + "/Data_full_Win32/" + name;
    }
    std::string SavePath(const std::string& name) const
    {
        return Folder() + kSaveFolder + name;
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string Alter(const SRow& row, const std::string& bytes) const
    {
        return Damaged(bytes, GetParam().m_Damage, row.m_nHeader, row.m_Count, row.m_nCountAt);
    }
    // Damages the row's file (and its twin) in the copied data folder.
    void DamageFile(const SRow& row)
    {
        switch (row.m_Where)
        {
        case EWhere::Packer: {
            const std::string path = DataPath("Grimholt_full_Win32.pak");
            std::vector<SPackerEntry> entries = ReadPackerEntries(HostFileText(path));
            size_t altered = 0;
            for (SPackerEntry& entry : entries)
                if (entry.m_Name == row.m_szFile || (row.m_szTwin && entry.m_Name == row.m_szTwin))
                {
                    entry.m_Data = Alter(row, entry.m_Data);
                    ++altered;
                }
            ASSERT_EQ(altered, row.m_szTwin ? 2u : 1u) << row.m_szFile;
            WriteFile(path, BuildPacker(entries));
            break;
        }
        case EWhere::Pak:
            if (GetParam().m_Damage == EDamage::FlippedBody)
            {
                // The packer's body is its entries: the construct file's name is flipped, wherever the
                // data set puts it.
                const std::string path = DataPath(row.m_szFile);
                std::vector<SPackerEntry> entries = ReadPackerEntries(HostFileText(path));
                for (SPackerEntry& entry : entries)
                    if (entry.m_Name == "_raw.full.Win32/_construct.raw")
                        entry.m_Name = "_raw.full.Win32/_construct.wvr";
                WriteFile(path, BuildPacker(entries));
                break;
            }
            [[fallthrough]];
        case EWhere::Data: {
            const std::string path = DataPath(row.m_szFile);
            const std::string bytes = HostFileText(path);
            ASSERT_FALSE(bytes.empty()) << path;
            WriteFile(path, Alter(row, bytes));
            break;
        }
        case EWhere::DataHome: {
            const std::string path = SavePath(row.m_szFile);
            const std::string bytes = HostFileText(path);
            ASSERT_FALSE(bytes.empty()) << path << " was not written by the first run";
            WriteFile(path, Alter(row, bytes));
            break;
        }
        }
    }

    // A first run on the whole data set that leaves the player's files: a new game entered and quit.
    void MakePlayerFiles()
    {
        bool entered = false;
        int step = 0;
        EXPECT_EQ(Run([&](CGameRun& run) {
                      SkipLogos(run);
                      if (step == 0 && ClickItem(run, MENU_PAGE_MAIN, 0))
                          ++step;
                      else if (step == 1 && ClickItem(run, MENU_PAGE_MODES, 8))
                          ++step;
                      else if (step == 2 && InLevel(run.ScreenState()))
                      {
                          entered = true;
                          run.Quit();
                      }
                  }),
                  0);
        ASSERT_TRUE(entered) << "the first run entered no level";
        ASSERT_TRUE(Boxes().empty());
    }

    static void SkipLogos(CGameRun& run)
    {
        const int32_t state = run.ScreenState();
        if (state >= GAME_STATE_LOGO_1 && state <= GAME_STATE_LOGO_4 && run.Frame() % 2 == 0)
            run.Click(512, 384);
    }

    // Plays the row's play and records what it saw; WinMain's result.
    int Play(const SRow& row, SSeen& seen)
    {
        int step = 0, idle = 0;
        const std::string soundName = row.m_Where == EWhere::Data ? row.m_szFile : "";
        return Run([&](CGameRun& run) {
            SkipLogos(run);
            const int32_t state = run.ScreenState();
            if (seen.m_States.empty() || seen.m_States.back() != state)
                seen.m_States.push_back(state);
            if (state == GAME_STATE_MAIN_MENU && Settled(run))
            {
                if (seen.m_bLeftMenus || seen.m_bShown)
                    seen.m_bBack = true;
                seen.m_bMenu = true;
            }
            if (state == GAME_STATE_LEVEL_LOADING || InLevel(state) || state == GAME_STATE_CREDITS_LOADING ||
                state == GAME_STATE_LEGALS_LOADING)
                seen.m_bLeftMenus = true;
            if (InLevel(state) && run.World().CurrentLevel() && run.World().CurrentLevel()->m_bShown)
                seen.m_bLevel = true;
            // Ends the run once nothing more is to be seen, a few frames later.
            const auto finish = [&]() {
                if (++idle > 5)
                {
                    seen.m_bEnded = true;
                    run.Quit();
                }
            };
            if (step == 0)
            {
                if (!seen.m_bMenu)
                    return;
                if (row.m_nLanguage >= 0)
                    run.World().ReloadLanguage(row.m_nLanguage);
                step = 1;
                return;
            }
            switch (row.m_Play)
            {
            case EPlay::Start:
                if (step == 1 && ClickItem(run, MENU_PAGE_MAIN, 5))
                    step = 2;
                else if (step == 2 && Settled(run) && Menus(run).m_nCurrentPage == MENU_PAGE_OPTIONS)
                {
                    if (CSoundsManager* sounds = run.World().m_pSoundsManager)
                        for (uint32_t i = 0; i < sounds->m_nSounds; ++i)
                            if (!soundName.empty() && Utf16ToUtf8(sounds->GetName(i)) == soundName)
                            {
                                seen.m_bSoundListed = true;
                                seen.m_bSoundLoaded = sounds->m_pSounds[i].m_dwState != SOUND_NOT_LOADED;
                            }
                    finish();
                }
                break;
            case EPlay::NewGame:
            case EPlay::Continue:
                if (step == 1 && ClickItem(run, MENU_PAGE_MAIN, 0))
                    step = 2;
                else if (step == 2)
                {
                    const uint32_t id = row.m_Play == EPlay::NewGame ? 8 : 9;
                    if (ClickItem(run, MENU_PAGE_MODES, id))
                        step = 3;
                    else if (Settled(run) && Menus(run).m_nCurrentPage == MENU_PAGE_MODES && ++idle > 10)
                    {
                        seen.m_bNotOffered = true;
                        finish();
                    }
                }
                else if (step == 3 &&
                         (seen.m_bLevel || seen.m_bBack ||
                          (state == GAME_STATE_MAIN_MENU && Settled(run) && !seen.m_bLeftMenus && ++idle > 60)))
                {
                    idle = 6;
                    finish();
                }
                break;
            case EPlay::MoreGames:
                if (step == 1)
                {
                    if (ClickItem(run, MENU_PAGE_MAIN, 6))
                        step = 2;
                    else if (Settled(run) && Menus(run).m_nCurrentPage == MENU_PAGE_MAIN && ++idle > 10)
                    {
                        seen.m_bNotOffered = true;
                        finish();
                    }
                }
                else if (step == 2)
                {
                    if (state == GAME_STATE_MORE_GAMES && Settled(run))
                        seen.m_bShown = true;
                    if (state == GAME_STATE_MORE_GAMES_LOADING)
                        seen.m_bLeftMenus = true;
                    if (seen.m_bShown || seen.m_bBack)
                        finish();
                }
                break;
            case EPlay::Credits:
            case EPlay::Legals: {
                const bool credits = row.m_Play == EPlay::Credits;
                if (step == 1)
                {
                    run.World().GameState()->m_bLegals = 1;
                    if (ClickItem(run, MENU_PAGE_MAIN, 5))
                        step = 2;
                }
                else if (step == 2 && ClickItem(run, MENU_PAGE_OPTIONS, credits ? 39 : 40))
                    step = 3;
                else if (step == 3)
                {
                    if (state == (credits ? GAME_STATE_CREDITS : GAME_STATE_LEGALS) && Settled(run) &&
                        (credits ? run.World().m_pCreditsText != nullptr : run.World().m_listLegals.GetFirst() != 0))
                        seen.m_bShown = true;
                    if (seen.m_bShown || seen.m_bBack)
                        finish();
                }
                break;
            }
            }
        });
    }
};

TEST_P(CCorruptedDataTest, GivesItsOutcome)
{
    const SRow& row = kRows[GetParam().m_nRow];
    const EDamage damage = GetParam().m_Damage;
    const EOutcome expected =
        damage == EDamage::ValidPicture ? EOutcome::PlaysOn : row.m_Outcomes[static_cast<int>(damage)];
    if (row.m_Where == EWhere::DataHome)
    {
        ASSERT_NO_FATAL_FAILURE(MakePlayerFiles());
    }
    ASSERT_NO_FATAL_FAILURE(DamageFile(row));
    const std::string savedBefore = HostFileText(SavePath("Grimholt.v2.profile_normal_full_0.sav"));

    m_nFrameBudget = 1500;
    SSeen seen;
    const int result = Play(row, seen);
    std::string boxes;
    for (const SGameBox& box : Boxes())
        boxes += "[" + Utf16ToUtf8(box.m_strText) + "] ";
    std::string states;
    for (int32_t state : seen.m_States)
        states += std::to_string(state) + " ";
    SCOPED_TRACE("boxes: " + boxes + "; screen states: " + states);

    switch (expected)
    {
    case EOutcome::LoadBox:
        EXPECT_EQ(result, -1) << "a failed start";
        EXPECT_EQ(Boxes().size(), 1u) << "its load step's box";
        // The box names what failed.
        for (const SGameBox& box : Boxes())
        {
            EXPECT_NE(Utf16ToUtf8(box.m_strText).find("\n\n("), std::string::npos);
        }
        EXPECT_FALSE(seen.m_bMenu);
        break;
    case EOutcome::PlaysOn:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(seen.m_bEnded) << "the play did not reach its end";
        if (row.m_Play == EPlay::NewGame || row.m_Play == EPlay::Continue)
        {
            EXPECT_TRUE(seen.m_bLevel);
        }
        if (row.m_Play == EPlay::Credits || row.m_Play == EPlay::Legals)
        {
            EXPECT_TRUE(seen.m_bShown);
        }
        break;
    case EOutcome::LevelFails:
    case EOutcome::Refused:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(seen.m_bEnded) << "the play did not reach its end";
        EXPECT_FALSE(seen.m_bLevel) << "no level is entered";
        EXPECT_EQ(seen.m_bLeftMenus, expected == EOutcome::LevelFails);
        EXPECT_TRUE(expected == EOutcome::Refused || seen.m_bBack) << "back to the main menu";
        EXPECT_EQ(HostFileText(SavePath("Grimholt.v2.profile_normal_full_0.sav")), savedBefore)
            << "the saved game is left as it was";
        break;
    case EOutcome::BackToMenu:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(seen.m_bShown);
        EXPECT_TRUE(seen.m_bBack || seen.m_bNotOffered) << "back to the main menu, or never left it";
        break;
    case EOutcome::English: {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(seen.m_bShown) << "shown in English";
        const std::string call = row.m_Play == EPlay::Credits ? "OnWhoisTextEx" : "Load_Legals";
        EXPECT_TRUE(
            Contains(LogLines(), "# CHiddenObjectsWorld::" + call + " " + std::to_string(row.m_nLanguage) + "\n"));
        EXPECT_TRUE(Contains(LogLines(), "# CHiddenObjectsWorld::" + call + " 0\n")) << "then English";
        break;
    }
    case EOutcome::SoundSilent:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(seen.m_bEnded) << "the play did not reach its end";
        EXPECT_FALSE(seen.m_bSoundLoaded) << "the damaged sound is not played";
        break;
    case EOutcome::NotApplicable:
        break;
    }
    if (seen.m_bSoundListed && expected == EOutcome::PlaysOn)
    {
        EXPECT_TRUE(seen.m_bSoundLoaded) << "a still valid sound is played";
    }
}

INSTANTIATE_TEST_SUITE_P(Story, CCorruptedDataTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SCase>& info) {
                             return std::string(kRows[info.param.m_nRow].m_szName) + "_" +
                                    DamageName(info.param.m_Damage);
                         });
} // namespace
