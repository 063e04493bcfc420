// What the tests that play a mini-game as the player does share: where a cell and a button are on screen, and
// the match-3's swaps chosen from the dealt board through the level's own possible-move scan.
#pragma once

#include "game/Match3Rules.h"
#include "game/MiniGameRules.h"
#include "tests/support/GameFixture.h"

#include <cstdint>

struct SScreenPoint
{
    float x, y;
};

// The centre of cell (c, r) on screen.
inline SScreenPoint CellCentre(const SBoardGeometry& g, uint32_t c, uint32_t r)
{
    float at[3];
    g.CellCentre(c, r, at);
    return {at[0], at[1]};
}

// Where the in-game bar shows a button: the right-hand column, a mode's on-button and its choice at one place.
inline SScreenPoint MiniGameButton(const CGameRun& run, uint32_t code)
{
    const float rows[7] = {0.65f, 0.77f, 0.89f, 0.10f, 0.22f, 0.34f, 0.46f};
    return {0.95f * run.Infos().m_wVirtualWidth, rows[(code / 2) % 7] * run.Infos().m_wVirtualHeight};
}

// A swap the board offers: a cell the level's scan marked and a neighbour it can change places with.
inline bool FindSwap(const CMatch3Rules& rules, uint32_t& from, uint32_t& to)
{
    const uint32_t columns = rules.Columns(), rows = rules.Rows();
    for (uint32_t q = 0; q < rules.m_Cells.size(); ++q)
    {
        if (!rules.m_Cells[q].m_bHint)
            continue;
        const uint32_t qc = q % columns, qr = q / columns;
        const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps)
        {
            const int64_t pc = int64_t(qc) + s[0], pr = int64_t(qr) + s[1];
            if (pc < 0 || pr < 0 || pc >= columns || pr >= rows)
                continue;
            const uint32_t p = uint32_t(pr * columns + pc);
            const uint16_t qk = rules.m_Cells[q].m_wKind, pk = rules.m_Cells[p].m_wKind;
            if (qk != pk && (rules.MakesRun(qk, uint32_t(pc), uint32_t(pr), int32_t(p), int32_t(q), true, true) ||
                             rules.MakesRun(pk, qc, qr, int32_t(p), int32_t(q), true, true)))
            {
                from = q;
                to = p;
                return true;
            }
        }
    }
    return false;
}
