// The chapters of the sample's story, each a list of steps with its checks (see StorySupport.h). The test of
// a chapter and the full playthrough share them; what a chapter saw is kept in its record for the test.
#pragma once

#include "StoryMiniGames.h"
#include "StorySupport.h"

#include <memory>
#include <string>
#include <vector>

namespace story
{
// What the finds of a level saw.
struct SFindRecord
{
    std::vector<uint32_t> m_Found;              // the objects, in the order found
    std::vector<std::vector<uint32_t>> m_Lists; // the toolbar's objects to find as each list started
    std::vector<uint32_t> m_Modes;              // the list kinds played, in order
    int m_nPixelChecks = 0;                     // objects whose colours were checked before and after
    uint16_t m_wHints = 0;                      // the hint count as the level began
    std::vector<std::string> m_Frames;          // a digest of state and pixels at each find (the repeat check)
};

// The start: the logos skipped by clicks, the main menu, a new player's name typed into slot 0, New Game,
// level 0 playing; the saved game written on entry.
SChapter StartChapter(const std::string& savedGame);
// Level 0, the meadow: the toolbar strip right of the menubar in its bar colour (the engine's game
// parameters); every listed object found at its centre, each find's sound played once and heard,
// the last find's silent at sound volume 0; colours checked before and after each find.
SChapter MeadowChapter(std::shared_ptr<SFindRecord> record);
// Level 1, the cellar: its four finds, the quiz answered (the right answer, by its place on screen), the
// treasures, the iron key used in the chest's close-up, the gems into the jewel box, the door taken.
SChapter CellarChapter(std::shared_ptr<SFindRecord> record);
// The start with every frame of the fade to the menu checked black; blackFrames counts them.
SChapter StartWithBlackFade(const std::string& savedGame, std::shared_ptr<int> blackFrames);

// The first level played under the flashlight, and the last level, read from the sample's description.
int32_t DarkLevel();
int32_t LastLevel();
// The dark level: black away from the light at its start; the light pressed on the first find shows the
// object's colour with black beyond it; every list found; it hands over to the next level.
SChapter DarkChapter(std::shared_ptr<SFindRecord> record);
// The last level (checked against the construct's count): every list found; the end of the game's black
// fade checked black; its popups closed to the outro's menu; the saved game marked finished.
SChapter LastChapter(std::shared_ptr<SFindRecord> record, const std::string& savedGame,
                     std::shared_ptr<int> blackFrames);
// A new game sent on to the last level, which the game's own solve action ends; the outro and the scores'
// question passed to the main menu.
SChapter FinishedGameChapter();

// Timed mode from the menus: level 0's star clicked where the level's record puts it once it has faded in.
struct STimedRecord
{
    uint32_t m_dwMode = 0;
    uint16_t m_wStar = 0xFFFF, m_wNextStar = 0xFFFF;
    float m_fRemainingBefore = 0, m_fRemainingAfter = 0; // the countdown, ticks
    uint32_t m_dwSecondsPerStar = 0;
};
SChapter TimedStarChapter(std::shared_ptr<STimedRecord> record);

// From the main menu of a player who finished the story: the bonus games of the mode page, the more-bonus
// screen's first game played to its end by the game's solve action, back in the menus; the normal game's
// saved game read before and after.
struct SBonusRecord
{
    std::vector<uint32_t> m_Offered; // the levels the screen offers
    int32_t m_nPlayed = -1;
    uint32_t m_dwMode = 0;
    std::string m_strBefore, m_strAfter; // the normal game's saved game
};
SChapter BonusGameChapter(std::shared_ptr<SBonusRecord> record, const std::string& savedGame);

// The options' language page, one language clicked; the main menu's play text in it.
SChapter LanguageChapter(uint32_t language, std::shared_ptr<std::u16string> playText);

// Some finds of level 1, then the in-game menu's main menu (the game saved) and the main menu's quit,
// answered yes: the game ends the run. Then, in a new run, the mode page's continue resumes the level.
struct SQuitRecord
{
    uint32_t m_dwStep = 0;
    bool m_bAnswered = false;
    std::vector<uint32_t> m_Left; // the objects still to find once resumed
};
SChapter QuitWithSavedGame(std::shared_ptr<SFindRecord> record, std::shared_ptr<SQuitRecord> quit, size_t finds);
SChapter ContinueChapter(std::shared_ptr<SFindRecord> record, std::shared_ptr<SQuitRecord> quit);
// Levels 2 to 5, the mini-games: StoryMiniGames.h.
} // namespace story
