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
// Level 0, the meadow: every listed object found at its centre, each find's sound played once and heard,
// the last find's silent at sound volume 0; colours checked before and after each find.
SChapter MeadowChapter(std::shared_ptr<SFindRecord> record);
// Level 1, the cellar: its four finds, the quiz answered (the right answer, by its place on screen), the
// treasures, the iron key used in the chest's close-up, the gems into the jewel box, the door taken.
SChapter CellarChapter(std::shared_ptr<SFindRecord> record);
// Levels 2 to 5, the mini-games: StoryMiniGames.h.
} // namespace story
