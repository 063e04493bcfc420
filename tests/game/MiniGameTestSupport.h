// What the mini-game rule tests share: a host that notes every call the rules make of the world and whose
// answers the test sets, random sources (scripted, or a seeded generator for the many-boards tests), a
// board geometry of square cells, and the step bodies of the level file written field by field.
#pragma once

#include "tests/3d_scene/SceneTestSupport.h"

#include "base/BinaryIO.h"
#include "game/Match3Rules.h"
#include "game/RandomSource.h"
#include "game/SlidingRules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace minigame_tests
{
// Rounds to the nearest whole number, halves away from zero, so float noise can't change a noted
// line: 119.9999 becomes "120", where a plain cast would give "119".
inline std::string Int(float v)
{
    return std::to_string(static_cast<int>(std::lround(v)));
}

// Commands to the world become one text line each in m_Calls, in call order, while plain questions
// are answered from the fields below and leave no line. A test sets the answers first, runs the
// rules, then compares the lines, so their exact wording is part of what the tests rely on.
class CFakeHost : public IMiniGameHost
{
  public:
    void PlaySound(uint16_t sound) override
    {
        Note("sound " + std::to_string(sound));
    }
    void AddHints(uint32_t count) override
    {
        Note("hints " + std::to_string(count));
    }
    uint32_t HintMaxCount() override
    {
        return m_dwHintMax;
    }
    void QueueText(int32_t stringIndex) override
    {
        Note("text " + std::to_string(stringIndex));
    }
    int32_t TutorialText(uint32_t entry) override
    {
        // The offset tells a text looked up through the tutorial table from one queued by its own
        // index: entry 7 gives 1007, so queueing that answer notes "text 1007" and not "text 7".
        return 1000 + int32_t(entry);
    }
    void ExplosionAround(const float* p, uint32_t texture, uint32_t group, uint32_t envelope, float life) override
    {
        // The life is noted in tenths, since Int would round a fraction of a second away: 0.5 is
        // noted as "life 5". SpawnStar notes its life unscaled.
        Note("burst " + Int(p[0]) + "," + Int(p[1]) + " texture " + std::to_string(texture) + " group " +
             std::to_string(group) + " envelope " + std::to_string(envelope) + " life " + Int(life * 10));
    }
    // The two unnamed parameters are left out of the line, so a test can't see them there.
    uint32_t SpawnStar(const float* p, uint32_t, uint32_t group, uint32_t, float life) override
    {
        Note("star " + std::to_string(m_dwNextEmitter) + " at " + Int(p[0]) + "," + Int(p[1]) + " group " +
             std::to_string(group) + " life " + Int(life));
        // The id returned is the one just noted, as the increment comes after, so a later "destroy
        // 1" can be matched to "star 1".
        return m_dwNextEmitter++;
    }
    void DestroyEmitter(uint32_t emitter) override
    {
        Note("destroy " + std::to_string(emitter));
    }
    float Charge(EMiniGameCharge charge) override
    {
        // The enum value is the index, so a charge must be 0 or 1 to stay inside the two-element
        // arrays.
        return m_Charges[charge];
    }
    float& Countdown(EMiniGameCharge charge) override
    {
        // Returned by reference: what the rules write goes straight into m_Countdowns, where a
        // test can read it or set it beforehand.
        return m_Countdowns[charge];
    }
    uint8_t ButtonBurstShape() override
    {
        return m_nBurstShape;
    }
    float ScreenWidth() override
    {
        return 1000.0f;
    }
    float ScreenHeight() override
    {
        return 1000.0f;
    }
    uint32_t GameMode() override
    {
        return m_dwMode;
    }
    uint32_t LevelCount() override
    {
        return m_dwLevels;
    }
    void ShowMoreBonus() override
    {
        Note("more bonus");
    }
    void SetPendingLevel(int32_t level) override
    {
        Note("pending level " + std::to_string(level));
    }
    void SetPendingParam(int32_t param) override
    {
        Note("pending step " + std::to_string(param));
    }
    void OnLastParamDone() override
    {
        Note("last step done");
    }
    void ShowLevelMenu() override
    {
        Note("level menu");
    }
    void SetHintTextIndex(int32_t index, uint8_t clear) override
    {
        Note("hint text " + std::to_string(index) + " " + std::to_string(clear));
    }
    int32_t LevelBusy() override
    {
        return m_nLevelBusy;
    }
    int32_t CloseUpBusy() override
    {
        return m_nCloseUpBusy;
    }
    int32_t ScreenState() override
    {
        return m_nState;
    }
    int32_t PendingScreenState() override
    {
        return m_nPending;
    }

    void Note(const std::string& line)
    {
        m_Calls.push_back(line);
    }
    // The calls that begin with prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // rfind with position 0 can match at the very start and nowhere else, so "text " doesn't
        // pick up "hint text 3 0". The prefix "hint" matches both "hints 2" and "hint text 3 0";
        // keep the trailing space to tell them apart. An empty prefix returns the whole list.
        for (const std::string& line : m_Calls)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    std::vector<std::string> m_Calls;
    float m_Charges[2] = {1800.0f, 5400.0f};
    float m_Countdowns[2] = {};
    uint8_t m_nBurstShape = 2;
    uint32_t m_dwMode = 0;
    uint32_t m_dwLevels = 3;
    uint32_t m_dwHintMax = 9;
    int32_t m_nLevelBusy = 0, m_nCloseUpBusy = 0, m_nState = 33, m_nPending = 0;
    // Counting starts at 1, so 0 is not given to a star.
    uint32_t m_dwNextEmitter = 1;
};

// The values of a generator seeded for one test, for the tests that deal many boards.
class CSeededSource : public IGameRandomSource
{
  public:
    explicit CSeededSource(uint32_t seed) : m_Engine(seed)
    {
    }
    uint32_t Next() override
    {
        // The C++ standard fixes the sequence of mt19937 for a seed, so a failing board comes back
        // with the same seed on other platforms too. Its values span 32 bits, so the cast loses
        // nothing.
        return static_cast<uint32_t>(m_Engine());
    }

  private:
    std::mt19937 m_Engine;
};

// The scripted value that draws k of n: floor(v x n / 2^32) = k.
inline uint32_t Draw(uint32_t k, uint32_t n)
{
    // Adding 2^31 aims at the middle of the range that maps to k, so the rounding of the division
    // can't fall into the range below. Draw(2, 5) is 2147483648, which maps back to 2.5 and floors
    // to 2. Without the half step, k = 1 of n = 3 would give 1431655765, which maps back to just
    // under 1 and draws 0. Needs n > 0 and k < n; a larger k overflows the 32 bits.
    return static_cast<uint32_t>(((uint64_t(k) << 32) + (uint64_t(1) << 31)) / n);
}

// Sets a random source for the lifetime of the object.
class CRandomScope
{
  public:
    // The source is passed on by address, so it must outlive this object: declare it first in the
    // test.
    explicit CRandomScope(IGameRandomSource& source)
    {
        game_test::SetRandomSource(&source);
    }
    ~CRandomScope()
    {
        // Sets null rather than the source that was there before, so scopes don't nest: the end of
        // an inner one also ends the outer one's source.
        game_test::SetRandomSource(nullptr);
    }
    // A copy's destructor would clear the source while the first object still counts on it.
    CRandomScope(const CRandomScope&) = delete;
    CRandomScope& operator=(const CRandomScope&) = delete;
};

// Cells of size x size from the origin, no view offset.
inline SBoardGeometry SquareCells(float size)
{
    SBoardGeometry g;
    g.m_fCellWidth = g.m_fCellHeight = size;
    return g;
}

// ---- Step bodies as the level file holds them ----

struct SMatch3StepFields
{
    uint8_t a = 4, b = 2, c = 5, r = 5, k = 4, f = 0, flags = kMatch3Swap;
    uint32_t highlight = 0xFFFFFF00;
    std::string picture = "gems.png";
    uint8_t drawBoard = 0, hintShape = 1;
    float hintDelay = 90.0f;
    uint32_t unused13 = 0;
    int32_t nextStep = -1, nextLevel = -1;
    uint32_t unused16 = 0;
    int32_t points = 10, goal = 100, tutorialNumber = 7;
    float popupSeconds = 1.0f;
    uint16_t moveSound = 1, goalSound = 2, matchSound = 3, hintReward = 2;
};

// The step's fields in file order; fieldEnds, when given, gets the byte offset where each field ends.
inline std::vector<uint8_t> Match3StepBytes(const SMatch3StepFields& s, std::vector<size_t>* fieldEnds = nullptr)
{
    SBytes b;
    // Appends the size so far, which is the offset just past the field written last. The caller's
    // vector isn't cleared, so pass an empty one. This step yields 24 entries, and cutting the
    // bytes at one of them ends the data exactly between two fields.
    const auto end = [&] {
        if (fieldEnds)
            fieldEnds->push_back(b.m_Bytes.size());
    };
    for (uint8_t v : {s.a, s.b, s.c, s.r, s.k, s.f, s.flags})
    {
        b.U8(v);
        end();
    }
    b.U32(s.highlight);
    end();
    // The picture is a fixed block of 260 bytes filled up with zeros and counts as one field. A
    // name of 260 characters or more is cut there and has no terminator.
    for (size_t i = 0; i < 260; ++i)
        b.U8(i < s.picture.size() ? uint8_t(s.picture[i]) : 0);
    end();
    b.U8(s.drawBoard);
    end();
    b.U8(s.hintShape);
    end();
    b.F32(s.hintDelay);
    end();
    b.U32(s.unused13);
    end();
    // The cast keeps the bits, so -1 is written as 0xFFFFFFFF.
    b.U32(uint32_t(s.nextStep));
    end();
    b.U32(uint32_t(s.nextLevel));
    end();
    b.U32(s.unused16);
    end();
    for (int32_t v : {s.points, s.goal, s.tutorialNumber})
    {
        b.U32(uint32_t(v));
        end();
    }
    b.F32(s.popupSeconds);
    end();
    for (uint16_t v : {s.moveSound, s.goalSound, s.matchSound, s.hintReward})
    {
        b.U16(v);
        end();
    }
    return b.m_Bytes;
}

// The rules' saved block, as the level writes it into the saved game.
template <class TRules> std::vector<uint8_t> Saved(TRules& rules)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    rules.WriteState(w);
    return sink.m_Bytes;
}

// A step's fields read back as the rules hold them.
inline SMatch3Step Match3Step(const SMatch3StepFields& fields)
{
    // Held in a named local because the reader is given a pointer into it.
    const std::vector<uint8_t> bytes = Match3StepBytes(fields);
    CBinaryReader r(bytes.data(), bytes.size());
    SMatch3Step step = {};
    // EXPECT and not ASSERT, as ASSERT needs a function that returns void. A failed read marks the
    // test as failed, yet the step is still returned, zeroed where nothing was read.
    EXPECT_TRUE(ReadMatch3Step(r, step, 8, kUncheckedLevels, nullptr));
    return step;
}

struct SSlidingKindFields
{
    std::vector<std::pair<int16_t, int16_t>> shape; // column, row offsets
    uint8_t flags = kSlidingHorizontal;
};

// The sizes and the lists belong together: the mask has a x b entries, and each of the two layouts
// c x r cells. A test that changes a size has to look at the lists too.
struct SSlidingStepFields
{
    uint16_t a = 4, b = 4;
    // A mask that isn't empty must hold at least a x b entries, since SlidingStepBytes indexes it
    // unchecked.
    std::vector<uint16_t> mask; // empty: every tile used
    std::vector<SSlidingKindFields> kinds;
    uint16_t c = 4, r = 4;
    // A layout shorter than c x r is filled up with EmptyCell(), and cells beyond c x r are not
    // written.
    std::vector<SSlidingCell> start, easier; // empty: all empty
    uint32_t startExit = SLIDING_EXIT_RIGHT, easierExit = SLIDING_EXIT_RIGHT;
    std::string picture = "blocks.png";
    int32_t nextStep = -1, nextLevel = -1;
    uint32_t unused15 = 0;
    uint16_t moveSound = 1, solvedSound = 4, hintReward = 3;
};

// Writes six 16-bit values in this fixed order. The casts keep the bits, so an anchor of -1 goes
// out as 0xFFFF.
inline void SlidingCellBytes(SBytes& b, const SSlidingCell& cell)
{
    b.U16(uint16_t(cell.m_nAnchorColumn)).U16(uint16_t(cell.m_nAnchorRow)).U16(cell.m_wTile).U16(cell.m_wKind);
    b.U16(cell.m_wId).U16(cell.m_wFlags);
}

inline SSlidingCell EmptyCell()
{
    return SSlidingCell{-1, -1, kSlidingEmpty, kSlidingEmpty, kSlidingEmpty, 0};
}

// Works like Match3StepBytes, but the mask, the whole list of kinds and each layout count as one
// field, however long they are. fieldEnds therefore gets 18 entries whatever the number of kinds.
inline std::vector<uint8_t> SlidingStepBytes(const SSlidingStepFields& s, std::vector<size_t>* fieldEnds = nullptr)
{
    SBytes b;
    const auto end = [&] {
        if (fieldEnds)
            fieldEnds->push_back(b.m_Bytes.size());
    };
    b.U16(s.a);
    end();
    b.U16(s.b);
    end();
    for (size_t i = 0; i < size_t(s.a) * s.b; ++i)
        b.U16(s.mask.empty() ? 1 : s.mask[i]);
    end();
    b.U16(uint16_t(s.kinds.size()));
    end();
    for (const SSlidingKindFields& kind : s.kinds)
    {
        b.U16(uint16_t(kind.shape.size()));
        // The filler between the offsets is not zero, so a reader that takes it for part of a
        // column or row gets a visibly wrong number; zeros would hide the mistake.
        for (const auto& [column, row] : kind.shape)
            b.U16(uint16_t(column)).U16(0xAAAA).U16(uint16_t(row)).U16(0xBBBB).U32(0xCCCCCCCC);
        b.U8(kind.flags);
    }
    end();
    b.U16(s.c);
    end();
    b.U16(s.r);
    end();
    const size_t cells = size_t(s.c) * s.r;
    // Each layout is followed directly by its own exit: start cells, start exit, easier cells,
    // easier exit. Comparing the pointer below picks the exit that belongs to the layout being
    // written.
    for (const std::vector<SSlidingCell>* layout : {&s.start, &s.easier})
    {
        for (size_t i = 0; i < cells; ++i)
            SlidingCellBytes(b, i < layout->size() ? (*layout)[i] : EmptyCell());
        end();
        b.U32(layout == &s.start ? s.startExit : s.easierExit);
        end();
    }
    for (size_t i = 0; i < 260; ++i)
        b.U8(i < s.picture.size() ? uint8_t(s.picture[i]) : 0);
    end();
    b.U32(uint32_t(s.nextStep));
    end();
    b.U32(uint32_t(s.nextLevel));
    end();
    b.U32(s.unused15);
    end();
    for (uint16_t v : {s.moveSound, s.solvedSound, s.hintReward})
    {
        b.U16(v);
        end();
    }
    return b.m_Bytes;
}

inline SSlidingStep SlidingStep(const SSlidingStepFields& fields)
{
    const std::vector<uint8_t> bytes = SlidingStepBytes(fields);
    CBinaryReader r(bytes.data(), bytes.size());
    SSlidingStep step;
    // As in Match3Step, a failed read marks the test as failed but doesn't stop it, so later
    // checks may fail as a consequence.
    EXPECT_TRUE(ReadSlidingStep(r, step, 8, kUncheckedLevels, nullptr));
    return step;
}

// A piece cell of a layout.
inline SSlidingCell Piece(int16_t anchorColumn, int16_t anchorRow, uint16_t tile, uint16_t kind, uint16_t id,
                          uint16_t flags = 0)
{
    // Filled by position. Tile, kind and id have the same type, so swapping two of them compiles
    // without complaint.
    return SSlidingCell{anchorColumn, anchorRow, tile, kind, id, flags};
}
} // namespace minigame_tests
