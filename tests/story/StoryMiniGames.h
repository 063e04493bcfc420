// The mini-game chapters of the sample's story: the match-3, the sliding puzzle, the jigsaw and the shooting
// gallery, each solved through its rules as a player would (moves read from the board, clicks and drags at
// the cells' and targets' places on screen), never by the developer's solve. Each chapter starts once its
// level plays and ends when the level's last step leads on (the next level asked for, or the end of the
// game). The full playthrough plays them in order; a test of one reaches it with StartAtLevel.
//
// Their checks: the board shows its picture's tile colours at the cell centres (the pictures drawn by
// datakit from the sample's description), the screen state, level, step and mode as the game goes, the hint
// count raised by the rewards the level's description gives, and where the last step leads.
#pragma once

#include "StorySupport.h"

#include <memory>
#include <string>
#include <vector>

namespace story
{
// What a mini-game chapter saw.
struct SMiniGameRecord
{
    int m_nMoves = 0;       // swaps, drags, clicks on tiles or targets that the game took
    int m_nPixelChecks = 0; // points whose colour was compared with the picture's
    int m_nHits = 0;        // the gallery's targets the game took as hit
    int m_nStartHints = -1; // not -1: the hint count as the level begins (a new game's is at its most)
    uint16_t m_wHintsBefore = 0, m_wHintsAfter = 0;
    uint32_t m_dwReward = 0;       // the hints the level's steps give
    std::vector<uint32_t> m_Steps; // the level's steps as they were played
    bool m_bEnded = false;         // the last step led on as the level says
};

// The chapters, each with its record; without one the chapter keeps its own.
SChapter Match3Chapter(std::shared_ptr<SMiniGameRecord> record);
SChapter SlidingChapter(std::shared_ptr<SMiniGameRecord> record);
SChapter JigsawChapter(std::shared_ptr<SMiniGameRecord> record);
SChapter ShootChapter(std::shared_ptr<SMiniGameRecord> record);
SChapter Match3Chapter();
SChapter SlidingChapter();
SChapter JigsawChapter();
SChapter ShootChapter();
} // namespace story
