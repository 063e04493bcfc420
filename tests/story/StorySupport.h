// The sample's story played by chapters through the game fixture. A chapter is a list of named steps, each
// run in the frames that are ready for it, with a frame budget: a chapter that does not reach its end within
// it fails naming its step, the screen state, the level and the level's step, and the run ends there.
// Chapters join into one run (the full playthrough); a test of one chapter reaches its start through the
// game's own calls: New Game from the menus, then the level asked for once level 0 plays.
//
// What the chapters check comes from outside the game: the colours from the sample's description through
// datakit's readers and drawing, the saved games from a reader of their layout written here.
#pragma once

#include "tests/game/SampleLevelSupport.h"

#include "platform/dsound/DSound.h"
#include "tools/datakit/SampleScene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLevelHiddenObjects;

namespace story
{
// Every chapter steps 2 ticks a frame (a find's trail then ends exactly at 40 ticks); waits where nothing
// is checked step 300.
constexpr double kFrameDelta = 2.0;
constexpr double kWaitDelta = 300.0;
constexpr DWORD kSeed = 20260101;

// A step runs each frame until it answers true.
using FStep = std::function<bool(CGameRun&)>;
struct SStep
{
    std::string m_strName;
    FStep m_Do;
};
struct SChapter
{
    std::string m_strName;
    int m_nFrames; // the budget
    std::vector<SStep> m_Steps;
};

// ---- Outside views ----

// The presented frame's colour at a point of the virtual 1024 x 768 screen, from the Direct3D device or the
// OpenGL framebuffer; 0 when there is no frame.
uint32_t PixelAt(CGameRun& run, float x, float y);
// The same at several points from one read of the frame.
std::vector<uint32_t> PixelsAt(CGameRun& run, const std::vector<std::pair<float, float>>& points);

// A level's scene as its description gives it, and the pictures datakit draws of its objects.
class CSceneColours
{
  public:
    // The description file sample/levels/level_<index>.params.
    explicit CSceneColours(uint32_t level);
    bool Ready() const
    {
        return m_bReady;
    }
    const SSceneDesc& Scene() const
    {
        return m_Scene;
    }
    // The colour of object i's own picture at a scene point (0 outside it or when transparent there).
    uint32_t ObjectColour(uint32_t object, float x, float y);
    // The colour at a scene point of the topmost opaque object among those shown (one flag per object),
    // drawn in object order; 0 when none is.
    uint32_t ColourAt(const std::vector<bool>& shown, float x, float y, int32_t* top = nullptr);

  private:
    bool m_bReady = false;
    SSceneDesc m_Scene;
    std::vector<std::vector<uint32_t>> m_Pictures;
    std::vector<int> m_Widths, m_Heights;
};

// ---- The saved game, read from its layout ----

struct STime
{
    float m_fTicks = 0;
    uint8_t m_nMinutes = 0, m_nHours = 0;
    bool IsNone() const
    {
        return m_nMinutes == 255 && m_nHours == 255;
    }
    double Seconds() const
    {
        return m_nHours * 3600.0 + m_nMinutes * 60.0 + m_fTicks / 30.0;
    }
};
struct SSavedGame
{
    uint16_t m_wVersion = 0;
    uint32_t m_dwLevels = 0, m_dwCloseUps = 0, m_dwObjects = 0, m_dwParams = 0;
    uint8_t m_bStarted = 0, m_bFinished = 0, m_bScoresSent = 0;
    STime m_PlayTime, m_BestTime;
    uint8_t m_Finish[3] = {}; // hour, minute, second
    uint16_t m_wYear = 0;
    uint8_t m_nMonth = 0, m_nDay = 0, m_bDateSet = 0;
    uint8_t m_Tutorials[8] = {};
    std::vector<STime> m_LevelTimes;
    int32_t m_nCurrentLevel = -1, m_nPendingLevel = -1, m_nPendingParam = -1;
};
// The file's fixed part up to the pending parameter; false for a short file or a version other than 79.
bool ReadSavedGame(const std::string& path, SSavedGame& out);
std::string FileBytes(const std::string& path);

// ---- The game seen from the script ----

CLevelHiddenObjects* HiddenObjectLevel(CGameRun& run);
// What the chapter checks each sound against: the buffer of a listed sound, its Play count.
IDirectSoundBuffer* ListedBuffer(CGameRun& run, uint32_t sound);
uint32_t Plays(CGameRun& run, uint32_t sound);
// Mixes a second of the held device (its callback does not mix while a chapter plays); true when a sample
// was not 0.
bool MixHeard(CGameRun& run);

// ---- Steps every chapter uses ----

// The logos, each ended by a click (clicks) or waited through in long frames, to the main menu settled.
SStep ToMainMenu(bool clicks);
// An item of a menu page clicked, once the page shows and is settled.
SStep ClickItem(int32_t page, uint32_t id, const char* name);
// Through the level's popups and tutorial (each closed) until it plays and is settled at that level.
SStep ToPlaying(int32_t level);
// New Game from the main menu to level 0 playing.
std::vector<SStep> NewGameFromMenu();
// A level chapter's start: New Game, then, once level 0 plays, the level asked for as a finished level asks.
std::vector<SStep> StartAtLevel(int32_t level);
// True once the current level has handed over to the next (or the end of the game).
bool LeftLevel(CGameRun& run, int32_t level);

// ---- The fixture ----

class CStoryTest : public CGameFixture
{
  protected:
    void SetUp() override;
    // Plays the chapters in order in one run; the run ends after the last step. True when every chapter
    // reached its end.
    bool Play(const std::vector<SChapter>& chapters);
    // Each "failed!" line of the run is one of these (the start of the line).
    void ExpectNoFailedLinesBut(const std::vector<std::string>& expected = {});
    std::string SavedGamePath(const char* mode = "normal") const;
    // The next run starts as the first did: no saved game, no options.
    void ForgetPlayer();
};
} // namespace story
