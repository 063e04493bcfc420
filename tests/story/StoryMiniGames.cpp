#include "StoryMiniGames.h"

#include "game/LevelJigsaw.h"
#include "game/LevelMatch3.h"
#include "game/LevelShoot.h"
#include "game/LevelSliding.h"
#include "game/interface/Hint.h"
#include "tests/game/MiniGameMoves.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/LevelFiles.h"
#include "tools/datakit/MiniGameFiles.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"
#include "tools/datakit/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <queue>
#include <unordered_map>
#include <utility>

namespace story
{
namespace
{
// ---- What the board must show: the level's pictures as datakit draws them from the description ----

class CMiniGamePictures
{
  public:
    explicit CMiniGamePictures(uint32_t index)
    {
        CTempFolder data;
        CDataKit kit(GRIM_SAMPLE_DIR, data.Path());
        if (!kit.ReadDescription())
            return;
        const std::vector<SSampleLevel>* levels = kit.SampleLevels();
        const SSampleStrings* strings = kit.SampleStrings();
        const SSampleSounds* sounds = kit.SampleSounds();
        std::string text;
        if (!levels || !strings || !sounds || index >= levels->size() ||
            !kit.ReadSampleFile((*levels)[index].m_File, text))
            return;
        const std::vector<std::string> soundNames = SoundNames(*sounds);
        const SLevelContext context{index,
                                    uint32_t(levels->size()),
                                    uint32_t(kit.SampleCloseUps() ? kit.SampleCloseUps()->size() : 0),
                                    &strings->m_Names,
                                    &soundNames,
                                    LevelTextureFolder(index),
                                    (*levels)[index].m_dwKind};
        CSampleText t(text, (*levels)[index].m_File);
        if (!ReadSceneDesc(t, m_Scene) || !ReadLevelDesc(t, m_Scene, context, m_Level))
            return;
        m_dwLevelCount = uint32_t(levels->size());
        for (const SMiniGamePictureDesc& desc : m_Level.m_Pictures)
        {
            CPicture picture;
            if (!DrawMiniGamePicture(desc, picture))
                return;
            SPixels& p = m_Pictures[desc.m_Name];
            p.m_nWidth = picture.Width();
            p.m_nHeight = picture.Height();
            for (int y = 0; y < p.m_nHeight; ++y)
                for (int x = 0; x < p.m_nWidth; ++x)
                    p.m_Pixels.push_back(picture.Pixel(x, y));
        }
        m_bReady = true;
    }
    bool Ready() const
    {
        return m_bReady;
    }
    const SLevelDesc& Level() const
    {
        return m_Level;
    }
    uint32_t LevelCount() const
    {
        return m_dwLevelCount;
    }
    // The colour at the centre of tile t of the named picture cut into columns x rows; 0 when unknown.
    uint32_t TileCentre(const char* name, uint32_t columns, uint32_t rows, uint32_t tile) const
    {
        const auto found = m_Pictures.find(name);
        if (found == m_Pictures.end() || !columns || !rows)
            return 0;
        const SPixels& p = found->second;
        const int w = p.m_nWidth / int(columns), h = p.m_nHeight / int(rows);
        const int x = int(tile % columns) * w + w / 2, y = int(tile / columns) * h + h / 2;
        return x < p.m_nWidth && y < p.m_nHeight ? p.m_Pixels[size_t(y) * size_t(p.m_nWidth) + size_t(x)] : 0;
    }

  private:
    bool m_bReady = false;
    uint32_t m_dwLevelCount = 0;
    SSceneDesc m_Scene;
    SLevelDesc m_Level;
    struct SPixels
    {
        int m_nWidth = 0, m_nHeight = 0;
        std::vector<uint32_t> m_Pixels; // top row first
    };
    std::map<std::string, SPixels> m_Pictures;
};

// ---- The game seen from the chapter ----

template <class T> T* MiniGame(CGameRun& run, int32_t index)
{
    CHiddenObjectsWorld& world = run.World();
    if (world.m_nCurrentLevel != index || index < 0 || uint32_t(index) >= world.m_dwLevelCount)
        return nullptr;
    return dynamic_cast<T*>(world.m_ppLevels[index]);
}

uint16_t Hints(CGameRun& run)
{
    CHint* hint = run.World().m_pHint;
    return hint ? hint->m_wCount : 0;
}

// A popup, the tutorial or the picture view is closed by its next button once it settles; true while one
// shows.
bool CloseInterruption(CGameRun& run)
{
    const int32_t state = run.ScreenState();
    if (state != GAME_STATE_LEVEL_INTRO_POPUP && state != GAME_STATE_INGAME_POPUP && state != GAME_STATE_HINT_POPUP &&
        state != GAME_STATE_TUTORIAL && state != GAME_STATE_LEVEL_MENU)
        return false;
    if (Settled(run) && run.Frame() % 3 == 0)
        run.Click(944, 688);
    return true;
}

// Compares the frame at each point with its expected colour; the count of points compared.
int ExpectColours(CGameRun& run, const std::vector<std::pair<SScreenPoint, uint32_t>>& points, const std::string& what,
                  int tolerance = 12)
{
    std::vector<std::pair<float, float>> at;
    for (const auto& p : points)
        at.emplace_back(p.first.x, p.first.y);
    const std::vector<uint32_t> seen = PixelsAt(run, at);
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_TRUE(Near(seen[i], points[i].second, tolerance))
            << what << " at (" << points[i].first.x << ", " << points[i].first.y << "): " << Hex(seen[i])
            << ", the picture " << Hex(points[i].second);
    }
    return int(points.size());
}

// A chapter's frame: the level playing and settled, no interruption; the game's state is checked.
template <class T> T* Playing(CGameRun& run, int32_t index, SMiniGameRecord& record)
{
    if (CloseInterruption(run) || run.ScreenState() != GAME_STATE_PLAYING || !Settled(run))
        return nullptr;
    T* level = MiniGame<T>(run, index);
    if (!level || LeftLevel(run, index))
        return nullptr;
    EXPECT_EQ(run.World().GameState()->m_dwMode, uint32_t(GAME_MODE_NORMAL));
    EXPECT_EQ(level->m_dwMode, kMiniGameModePlaying) << "a step leads on, never to door mode";
    if (record.m_Steps.empty() || record.m_Steps.back() != level->m_dwCurrentParam)
        record.m_Steps.push_back(level->m_dwCurrentParam);
    return level;
}

// The chapter's first and last steps around the solver: the hint count as the level begins; then, once the
// last step leads on, where it leads (the next level asked for, or the end of the game) and the hints its
// steps gave.
SStep NoteStart(int32_t index, std::shared_ptr<SMiniGameRecord> record, std::shared_ptr<CMiniGamePictures> pictures)
{
    return {"the level's start", [index, record, pictures](CGameRun& run) {
                EXPECT_TRUE(pictures->Ready()) << "level " << index << "'s description";
                CLevel* level = run.World().m_ppLevels[index];
                EXPECT_EQ(run.World().m_nCurrentLevel, index);
                EXPECT_EQ(level->m_dwCurrentParam, 0u);
                EXPECT_EQ(level->m_dwMode, kMiniGameModePlaying);
                if (CHint* hint = run.World().m_pHint; hint && record->m_nStartHints >= 0)
                    hint->m_wCount = uint16_t(record->m_nStartHints);
                record->m_wHintsBefore = Hints(run);
                return true;
            }};
}

SStep LeadsOn(int32_t index, int32_t next, std::shared_ptr<SMiniGameRecord> record,
              std::shared_ptr<CMiniGamePictures> pictures)
{
    return {"the level leads on", [index, next, record, pictures](CGameRun& run) {
                CHiddenObjectsWorld& world = run.World();
                const bool end = next >= 0 && uint32_t(next) == pictures->LevelCount();
                if (end ? run.ScreenState() != GAME_STATE_END_FADE : !LeftLevel(run, index))
                    return CloseInterruption(run), false;
                if (!end)
                {
                    EXPECT_EQ(world.m_nPendingLevel, next);
                }
                record->m_wHintsAfter = Hints(run);
                const uint32_t most = world.m_pHint ? world.m_pHint->m_wMaxCount : 0;
                EXPECT_EQ(record->m_wHintsAfter, std::min(record->m_wHintsBefore + record->m_dwReward, most))
                    << "level " << index << "'s rewards";
                record->m_bEnded = true;
                return true;
            }};
}

template <class TSteps> uint32_t Rewards(const TSteps& steps)
{
    uint32_t n = 0;
    for (const auto& s : steps)
        n += s.m_wHintReward;
    return n;
}
template <class TSteps> int32_t LastNext(const TSteps& steps)
{
    return steps.empty() ? -1 : steps.back().m_nNextLevel;
}

// What every solver holds: the chapter's record and the level's pictures.
struct SSolver
{
    SSolver(std::shared_ptr<SMiniGameRecord> record, std::shared_ptr<CMiniGamePictures> pictures)
        : m_pRecord(std::move(record)), m_pPictures(std::move(pictures))
    {
    }
    std::shared_ptr<SMiniGameRecord> m_pRecord;
    std::shared_ptr<CMiniGamePictures> m_pPictures;
};

// A chapter: the level playing, its start noted, the solver's step, where the last step leads. The level's
// steps (a member of the description) give the rewards and where the last leads.
template <class TSolver, class TSteps>
SChapter MiniGameChapter(const char* name, int frames, int32_t index, std::shared_ptr<SMiniGameRecord> record,
                         TSteps SLevelDesc::*steps, const char* solving)
{
    auto pictures = std::make_shared<CMiniGamePictures>(uint32_t(index));
    const TSteps& described = pictures->Level().*steps;
    record->m_dwReward = Rewards(described);
    return {name,
            frames,
            {ToPlaying(index),
             NoteStart(index, record, pictures),
             {solving, TSolver(record, pictures)},
             LeadsOn(index, LastNext(described), record, pictures)}};
}

// ---- The match-3 ----

struct SMatch3Solver : SSolver
{
    using SSolver::SSolver;
    int m_nPhase = 0, m_nWaited = 0;
    uint32_t m_dwFrom = 0, m_dwTo = 0;

    bool operator()(CGameRun& run)
    {
        constexpr int32_t kLevel = 2;
        if (LeftLevel(run, kLevel))
            return true;
        CLevelMatch3* level = Playing<CLevelMatch3>(run, kLevel, *m_pRecord);
        if (!level)
            return false;
        CMatch3Rules& rules = level->Match3();
        if (rules.m_bFinished)
            return true;
        const SMatch3Step* step = rules.Step();
        switch (m_nPhase)
        {
        case 0: { // a move once the board is still
            if (rules.Animating() || rules.m_bNoMoves || !step)
                return false;
            // The still board: each cell shows its gem's tile of the gem picture.
            if (m_pRecord->m_nMoves < 3 && rules.Popups().empty() && rules.m_wSelected == kMatch3NoCell)
            {
                std::vector<std::pair<SScreenPoint, uint32_t>> points;
                for (uint32_t i = 0; i < rules.m_Cells.size(); ++i)
                    points.push_back({CellCentre(rules.m_Geometry, i % rules.Columns(), i / rules.Columns()),
                                      m_pPictures->TileCentre(step->m_szPicture, step->m_nPictureColumns,
                                                              step->m_nPictureRows, rules.m_Cells[i].m_wKind)});
                m_pRecord->m_nPixelChecks += ExpectColours(run, points, "the gem");
            }
            EXPECT_TRUE(FindSwap(rules, m_dwFrom, m_dwTo)) << "the sample's board always offers a swap";
            const SScreenPoint at =
                CellCentre(rules.m_Geometry, m_dwFrom % rules.Columns(), m_dwFrom / rules.Columns());
            run.Click(at.x, at.y);
            m_nPhase = 1;
            m_nWaited = 0;
            return false;
        }
        case 1: // the first click selects, the second swaps
            if (rules.m_wSelected == m_dwFrom)
            {
                const SScreenPoint at =
                    CellCentre(rules.m_Geometry, m_dwTo % rules.Columns(), m_dwTo / rules.Columns());
                run.Click(at.x, at.y);
                m_nPhase = 2;
                m_nWaited = 0;
            }
            else if (++m_nWaited > 10)
                m_nPhase = 0;
            return false;
        default:
            if (rules.m_dwAnimation == MATCH3_SWAPPING)
            {
                ++m_pRecord->m_nMoves;
                m_nPhase = 0;
            }
            else if (++m_nWaited > 10)
                m_nPhase = 0;
            return false;
        }
    }
};

// ---- The sliding puzzle ----

// The board's pieces as a string of cells, each the letter of its piece or '.'.
std::string SlidingLetters(const std::vector<SSlidingCell>& board)
{
    std::string s;
    for (const SSlidingCell& cell : board)
        s += cell.m_wTile == kSlidingEmpty ? '.' : char('A' + (cell.m_wId % 26));
    return s;
}

struct SSlide
{
    uint32_t m_dwCell; // a cell of the piece where it stands
    int32_t m_nDx, m_nDy;
};

// The board with a piece moved a cell along (dx, dy) into empty cells; empty when it cannot move so.
std::string Shifted(const std::string& s, char piece, int32_t dx, int32_t dy, int32_t columns, int32_t rows)
{
    std::string n(s.size(), '.');
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != piece)
            n[i] = s[i];
    for (int32_t i = 0; i < int32_t(s.size()); ++i)
    {
        if (s[size_t(i)] != piece)
            continue;
        const int32_t c = i % columns + dx, r = i / columns + dy;
        if (c < 0 || r < 0 || c >= columns || r >= rows || n[size_t(r * columns + c)] != '.')
            return {};
        n[size_t(r * columns + c)] = piece;
    }
    return n;
}

// The fewest drags that bring the key piece over every target cell, by a search over the board's layouts:
// a drag moves one piece along one of its own ways across empty cells.
std::vector<SSlide> SolveSliding(const CSlidingRules& rules)
{
    const SSlidingStep* step = rules.Step();
    const int32_t columns = int32_t(rules.Columns()), rows = int32_t(rules.Rows());
    if (!step)
        return {};
    std::map<char, uint8_t> ways;
    char key = 0;
    for (const SSlidingCell& cell : rules.m_Board)
    {
        if (cell.m_wTile == kSlidingEmpty)
            continue;
        const char letter = char('A' + (cell.m_wId % 26));
        ways[letter] = cell.m_wKind < step->m_Kinds.size() ? step->m_Kinds[cell.m_wKind].m_nMoveFlags : 0;
        if (cell.m_wFlags & kSlidingKeyPiece)
            key = letter;
    }
    std::vector<uint32_t> targets;
    const std::vector<SSlidingCell>& layout = rules.Layout();
    for (uint32_t i = 0; i < layout.size(); ++i)
        if (layout[i].m_wFlags & kSlidingTarget)
            targets.push_back(i);
    const auto solved = [&](const std::string& s) {
        return !targets.empty() && std::all_of(targets.begin(), targets.end(), [&](uint32_t t) { return s[t] == key; });
    };
    struct SFrom
    {
        std::string m_Board; // before the drag; empty for the start
        SSlide m_Slide;
    };
    const std::string start = SlidingLetters(rules.m_Board);
    std::unordered_map<std::string, SFrom> from{{start, {}}};
    std::queue<std::string> open;
    open.push(start);
    std::string end;
    while (!open.empty() && end.empty())
    {
        const std::string s = open.front();
        open.pop();
        if (solved(s))
            end = s;
        for (const auto& [piece, flags] : ways)
            for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            {
                if (!end.empty() || !(flags & (d.first ? kSlidingHorizontal : kSlidingVertical)))
                    continue;
                std::string n = s;
                for (int32_t k = 1; !(n = Shifted(n, piece, d.first, d.second, columns, rows)).empty(); ++k)
                    if (from.emplace(n, SFrom{s, {uint32_t(s.find(piece)), k * d.first, k * d.second}}).second)
                        open.push(n);
            }
    }
    std::vector<SSlide> slides;
    for (std::string s = end; !s.empty() && !from.at(s).m_Board.empty(); s = from.at(s).m_Board)
        slides.push_back(from.at(s).m_Slide);
    std::reverse(slides.begin(), slides.end());
    return slides;
}

// A drag of the board as the player gives it, one message a frame: press, half the way, the whole way,
// release. Done (true) once released.
struct SDrag
{
    int m_nStep = 0;
    bool operator()(CGameRun& run, SScreenPoint at, float dx, float dy)
    {
        switch (m_nStep++)
        {
        case 0:
            run.Press(at.x, at.y);
            return false;
        case 1:
            run.MoveTo(at.x + dx / 2, at.y + dy / 2);
            return false;
        case 2:
            run.MoveTo(at.x + dx, at.y + dy);
            return false;
        default:
            run.Release(at.x + dx, at.y + dy);
            m_nStep = 0;
            return true;
        }
    }
};

struct SSlidingSolver : SSolver
{
    using SSolver::SSolver;
    std::shared_ptr<std::vector<SSlide>> m_pSlides = std::make_shared<std::vector<SSlide>>();
    size_t m_nSlide = 0;
    bool m_bPlanned = false, m_bDragging = false;
    std::string m_Before;
    SDrag m_Drag;

    bool operator()(CGameRun& run)
    {
        constexpr int32_t kLevel = 3;
        if (LeftLevel(run, kLevel))
            return true;
        CLevelSliding* level =
            m_bDragging ? MiniGame<CLevelSliding>(run, kLevel) : Playing<CLevelSliding>(run, kLevel, *m_pRecord);
        if (!level)
            return false;
        CSlidingRules& rules = level->Sliding();
        const SSlidingStep* step = rules.Step();
        if (rules.m_bSolved || rules.m_bFinished)
        {
            // The key piece leaves through its exit; nothing more to drag.
            EXPECT_EQ(m_nSlide, m_pSlides->size()) << "solved before the last drag";
            return m_nSlide == m_pSlides->size();
        }
        if (!m_bPlanned)
        {
            *m_pSlides = SolveSliding(rules);
            EXPECT_FALSE(m_pSlides->empty()) << "no way brings the key piece to its place";
            m_bPlanned = true;
        }
        if (m_nSlide >= m_pSlides->size() || !step)
            return false;
        const SSlide& s = (*m_pSlides)[m_nSlide];
        const SScreenPoint at =
            CellCentre(rules.m_Geometry, s.m_dwCell % rules.Columns(), s.m_dwCell / rules.Columns());
        if (!m_bDragging)
        {
            // The still board: each block shows its tile of the block picture.
            if (m_nSlide < 2)
            {
                std::vector<std::pair<SScreenPoint, uint32_t>> points;
                for (uint32_t i = 0; i < rules.m_Board.size(); ++i)
                    if (rules.m_Board[i].m_wTile != kSlidingEmpty)
                        points.push_back({CellCentre(rules.m_Geometry, i % rules.Columns(), i / rules.Columns()),
                                          m_pPictures->TileCentre(step->m_szPicture, step->m_wPictureColumns,
                                                                  step->m_wPictureRows, rules.m_Board[i].m_wTile)});
                m_pRecord->m_nPixelChecks += ExpectColours(run, points, "the block");
            }
            m_Before = SlidingLetters(rules.m_Board);
            m_bDragging = true;
        }
        if (!m_Drag(run, at, float(s.m_nDx) * rules.m_Geometry.m_fCellWidth,
                    float(s.m_nDy) * rules.m_Geometry.m_fCellHeight))
            return false;
        m_bDragging = false;
        ++m_nSlide;
        ++m_pRecord->m_nMoves;
        return false;
    }
};

// ---- The jigsaw ----

// The fewest slides of tiles into the hole that put every tile home: a search over the positions of the
// tiles (a 3 x 3 board has 181440 reachable ones). Each slide is the position of the tile that moves into
// the hole.
std::vector<uint32_t> SolveHoleSlides(const std::vector<SJigsawTile>& tiles, uint32_t columns, uint32_t rows,
                                      uint32_t hole, uint16_t moves)
{
    using TBoard = uint64_t; // four bits a position, the tile's home
    const uint32_t count = columns * rows;
    if (count > 16)
        return {};
    const auto pack = [&](const std::vector<uint8_t>& b) {
        TBoard v = 0;
        for (uint32_t i = 0; i < count; ++i)
            v |= TBoard(b[i]) << (4 * i);
        return v;
    };
    const auto at = [](TBoard v, uint32_t i) { return uint8_t((v >> (4 * i)) & 0xF); };
    std::vector<uint8_t> start(count), home(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        start[i] = uint8_t(tiles[i].m_wHome);
        home[i] = uint8_t(i);
    }
    const TBoard first = pack(start), goal = pack(home);
    std::unordered_map<TBoard, std::pair<TBoard, uint8_t>> from{{first, {first, 0xFF}}};
    std::queue<TBoard> open;
    open.push(first);
    while (!open.empty() && !from.count(goal))
    {
        const TBoard v = open.front();
        open.pop();
        uint32_t h = 0;
        while (at(v, h) != hole)
            ++h;
        const int32_t hc = int32_t(h % columns), hr = int32_t(h / columns);
        for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        {
            if (!(moves & (d.first ? kJigsawHorizontal : kJigsawVertical)))
                continue;
            const int32_t c = hc + d.first, r = hr + d.second;
            if (c < 0 || r < 0 || c >= int32_t(columns) || r >= int32_t(rows))
                continue;
            const uint32_t p = uint32_t(r) * columns + uint32_t(c);
            const TBoard moved = (v & ~(TBoard(0xF) << (4 * p)) & ~(TBoard(0xF) << (4 * h))) |
                                 (TBoard(at(v, p)) << (4 * h)) | (TBoard(hole) << (4 * p));
            if (from.emplace(moved, std::pair{v, uint8_t(p)}).second)
                open.push(moved);
        }
    }
    std::vector<uint32_t> slides;
    for (TBoard v = goal; from.count(v) && from.at(v).second != 0xFF; v = from.at(v).first)
        slides.push_back(from.at(v).second);
    std::reverse(slides.begin(), slides.end());
    return slides;
}

// The painting's shades change within a few pixels and the view is scaled to fit beside the bar, so a cell's
// centre samples the picture between its texels.
constexpr int kPaintingTolerance = 20;

struct SJigsawSolver : SSolver
{
    using SSolver::SSolver;
    int32_t m_nCheckedStep = -1; // the step whose shuffled board was checked
    int32_t m_nViewStep = -1;    // the step whose picture view was checked
    uint32_t m_dwViews = 0;
    bool m_bDragging = false;
    int32_t m_nSelected = -1; // the swap's first tile, clicked
    int m_nWaited = 0;
    SDrag m_Drag;

    const SJigsawStep* Step(CLevelJigsaw& level) const
    {
        return level.Jigsaw().Step();
    }
    // The colour each cell must show: the centre of the tile there (a turn or a mirror keeps the centre).
    std::vector<std::pair<SScreenPoint, uint32_t>> Expected(CJigsawRules& rules, bool home)
    {
        const SJigsawStep* step = rules.Step();
        std::vector<std::pair<SScreenPoint, uint32_t>> points;
        const uint32_t columns = rules.Columns(), rows = rules.Rows();
        for (uint32_t p = 0; p < rules.m_Tiles.size(); ++p)
        {
            const uint32_t tile = home ? p : rules.m_Tiles[p].m_wHome;
            if (int32_t(tile) == step->m_nHoleTile || step->m_HiddenColumns[p % columns] ||
                step->m_HiddenRows[p / columns])
                continue;
            const char* picture = rules.m_Tiles[p].m_bMirrored && !home && step->m_szMirroredPicture[0]
                                      ? step->m_szMirroredPicture
                                      : step->m_szPicture;
            points.push_back({CellCentre(rules.m_Geometry, p % columns, p / columns),
                              m_pPictures->TileCentre(picture, columns, rows, tile)});
        }
        return points;
    }

    bool operator()(CGameRun& run)
    {
        constexpr int32_t kLevel = 4;
        if (LeftLevel(run, kLevel))
        {
            EXPECT_EQ(m_dwViews, 2u) << "each step's picture view";
            return true;
        }
        // The picture view of a finished step: the whole picture, then its next button.
        if (run.ScreenState() == GAME_STATE_LEVEL_MENU && Settled(run))
            if (CLevelJigsaw* level = MiniGame<CLevelJigsaw>(run, kLevel);
                level && m_nViewStep != int32_t(level->m_dwCurrentParam))
            {
                m_nViewStep = int32_t(level->m_dwCurrentParam);
                ++m_dwViews;
                EXPECT_TRUE(level->Jigsaw().IsSolved());
                m_pRecord->m_nPixelChecks +=
                    ExpectColours(run, Expected(level->Jigsaw(), true), "the picture view", kPaintingTolerance);
                return false;
            }
        CLevelJigsaw* level =
            m_bDragging ? MiniGame<CLevelJigsaw>(run, kLevel) : Playing<CLevelJigsaw>(run, kLevel, *m_pRecord);
        if (!level)
            return false;
        CJigsawRules& rules = level->Jigsaw();
        const SJigsawStep* step = rules.Step();
        if (!step || rules.m_bFinished || rules.IsSolved() || (rules.Animating() && !m_bDragging))
            return false;
        const uint32_t columns = rules.Columns();
        if (m_nCheckedStep != int32_t(level->m_dwCurrentParam) && rules.m_nSelected < 0)
        {
            m_nCheckedStep = int32_t(level->m_dwCurrentParam);
            m_pRecord->m_nPixelChecks +=
                ExpectColours(run, Expected(rules, false), "the shuffled tile", kPaintingTolerance);
        }
        // The hole's step: the next slide of the search, dragged.
        if (rules.HoleMode())
        {
            const int32_t hole = rules.HolePosition();
            if (!m_bDragging)
            {
                const std::vector<uint32_t> slides = SolveHoleSlides(rules.m_Tiles, columns, rules.Rows(),
                                                                     uint32_t(step->m_nHoleTile), step->m_wMoveFlags);
                if (slides.empty())
                {
                    ADD_FAILURE() << "the jigsaw's tiles have no way home";
                    return false;
                }
                m_nSelected = int32_t(slides.front());
                m_bDragging = true;
            }
            const uint32_t p = uint32_t(m_nSelected);
            const SScreenPoint at = CellCentre(rules.m_Geometry, p % columns, p / columns);
            const float dx = float(hole % int32_t(columns) - int32_t(p % columns)) * rules.m_Geometry.m_fCellWidth;
            const float dy = float(hole / int32_t(columns) - int32_t(p / columns)) * rules.m_Geometry.m_fCellHeight;
            if (m_Drag(run, at, dx, dy))
            {
                m_bDragging = false;
                ++m_pRecord->m_nMoves;
            }
            return false;
        }
        // Otherwise: swaps until every tile is home, then turns, then the mirrored ones turned over; each mode
        // chosen on the bar first.
        if (m_nSelected >= 0)
        {
            // The second click of a swap, once the first selected.
            if (rules.m_nSelected == m_nSelected)
            {
                for (uint32_t q = 0; q < rules.m_Tiles.size(); ++q)
                    if (rules.m_Tiles[q].m_wHome == uint32_t(m_nSelected))
                    {
                        const SScreenPoint at = CellCentre(rules.m_Geometry, q % columns, q / columns);
                        run.Click(at.x, at.y);
                        ++m_pRecord->m_nMoves;
                    }
                m_nSelected = -1;
            }
            else if (++m_nWaited > 10)
                m_nSelected = -1;
            return false;
        }
        const auto choose = [&](bool on, uint32_t code) {
            if (on)
                return true;
            if (run.Frame() % 3 == 0)
            {
                const SScreenPoint at = MiniGameButton(run, code);
                run.Click(at.x, at.y);
            }
            return false;
        };
        for (uint32_t p = 0; p < rules.m_Tiles.size(); ++p)
            if (rules.m_Tiles[p].m_wHome != p)
            {
                if (!choose(rules.SwapMode(), MINI_BUTTON_SWAP))
                    return false;
                const SScreenPoint at = CellCentre(rules.m_Geometry, p % columns, p / columns);
                run.Click(at.x, at.y);
                m_nSelected = int32_t(p);
                m_nWaited = 0;
                return false;
            }
        for (uint32_t p = 0; p < rules.m_Tiles.size(); ++p)
            if (rules.m_Tiles[p].m_nTurns != 0 || rules.m_Tiles[p].m_bMirrored)
            {
                const bool turn = rules.m_Tiles[p].m_nTurns != 0;
                if (!choose(turn ? rules.TurnMode() : rules.MirrorMode(), turn ? MINI_BUTTON_ROTATE : MINI_BUTTON_FLIP))
                    return false;
                // One click a turn; the next waits for its animation (and a frame for the click's release).
                if (run.Frame() % 2 == 0)
                {
                    const SScreenPoint at = CellCentre(rules.m_Geometry, p % columns, p / columns);
                    run.Click(at.x, at.y);
                    ++m_pRecord->m_nMoves;
                }
                return false;
            }
        return false;
    }
};

// ---- The shooting gallery ----

struct SShootSolver : SSolver
{
    using SSolver::SSolver;
    std::shared_ptr<CSceneColours> m_pScene = std::make_shared<CSceneColours>(5);
    std::vector<uint8_t> m_Clicked; // per slot: clicked in its current showing
    std::vector<int> m_Shown;       // per slot: frames it has been fully shown
    int32_t m_nAimed = -1;          // the slot clicked, until the game takes the hit
    int m_nAimFrames = 0;

    bool operator()(CGameRun& run)
    {
        constexpr int32_t kLevel = 5;
        if (LeftLevel(run, kLevel) || run.ScreenState() == GAME_STATE_END_FADE)
            return true;
        CLevelShoot* level = Playing<CLevelShoot>(run, kLevel, *m_pRecord);
        if (!level)
            return false;
        CShootRules& rules = level->Shoot();
        const SShootStep* step = rules.Step();
        if (!step || rules.m_bFinished)
            return false;
        m_Clicked.resize(rules.m_Slots.size());
        m_Shown.resize(rules.m_Slots.size());
        // The click at the drawn place is a hit.
        if (m_nAimed >= 0)
        {
            if (size_t(m_nAimed) < rules.m_Slots.size() && rules.m_Slots[size_t(m_nAimed)].m_dwState == SHOOT_HIT)
            {
                ++m_pRecord->m_nHits;
                m_nAimed = -1;
            }
            else if (++m_nAimFrames > 4)
            {
                ADD_FAILURE() << "the click on slot " << m_nAimed << " did not hit its target";
                m_nAimed = -1;
            }
            return false;
        }
        // One target a frame: the first fully shown one that scores when hit.
        for (uint32_t s = 0; s < rules.m_Slots.size(); ++s)
        {
            const SShootSlot& slot = rules.m_Slots[s];
            if (slot.m_nTarget == kShootFreeSlot || slot.m_dwState != SHOOT_SHOWN)
            {
                m_Clicked[s] = 0;
                m_Shown[s] = 0;
                continue;
            }
            // The frame after its fade ends is the first drawn whole.
            if (++m_Shown[s] < 2 || m_Clicked[s] || rules.TypeOf(slot.m_nTarget).m_nHitPoints <= 0)
                continue;
            float at[3];
            rules.SlotPosition(s, at);
            // Its picture shows there: the step's target picture, or the target's own.
            {
                const uint32_t object = level->Fields().m_Targets[slot.m_nTarget].m_dwObject;
                const SObjectDesc& o = m_pScene->Scene().m_Objects[object];
                const uint32_t expected = step->m_szPicture[0] ? m_pPictures->TileCentre(step->m_szPicture, 1, 1, 0)
                                                               : m_pScene->ObjectColour(object, o.m_fX + o.m_fWidth / 2,
                                                                                        o.m_fY + o.m_fHeight / 2);
                m_pRecord->m_nPixelChecks += ExpectColours(run, {{{at[0], at[1]}, expected}}, "the target");
            }
            run.Click(at[0], at[1]);
            m_Clicked[s] = 1;
            m_nAimed = int32_t(s);
            m_nAimFrames = 0;
            ++m_pRecord->m_nMoves;
            return false;
        }
        return false;
    }
};
} // namespace

SChapter Match3Chapter(std::shared_ptr<SMiniGameRecord> record)
{
    return MiniGameChapter<SMatch3Solver>("the match-3", 2500, 2, std::move(record), &SLevelDesc::m_Match3Steps,
                                          "the gems swapped to the goal");
}

SChapter SlidingChapter(std::shared_ptr<SMiniGameRecord> record)
{
    return MiniGameChapter<SSlidingSolver>("the sliding puzzle", 600, 3, std::move(record), &SLevelDesc::m_SlidingSteps,
                                           "the key piece dragged to its place");
}

SChapter JigsawChapter(std::shared_ptr<SMiniGameRecord> record)
{
    return MiniGameChapter<SJigsawSolver>("the jigsaw", 2000, 4, std::move(record), &SLevelDesc::m_JigsawSteps,
                                          "the tiles put home");
}

SChapter ShootChapter(std::shared_ptr<SMiniGameRecord> record)
{
    return MiniGameChapter<SShootSolver>("the shooting gallery", 2500, 5, std::move(record), &SLevelDesc::m_ShootSteps,
                                         "the targets hit to each goal");
}

SChapter Match3Chapter()
{
    return Match3Chapter(std::make_shared<SMiniGameRecord>());
}
SChapter SlidingChapter()
{
    return SlidingChapter(std::make_shared<SMiniGameRecord>());
}
SChapter JigsawChapter()
{
    return JigsawChapter(std::make_shared<SMiniGameRecord>());
}
SChapter ShootChapter()
{
    return ShootChapter(std::make_shared<SMiniGameRecord>());
}
} // namespace story
