// The game as the program starts it, for end-to-end tests: WinMain in a temporary folder that holds a copy
// of the sample data set (and the user's data folder, $XDG_DATA_HOME, inside it), windowed (Shift held at
// start), on the renderer the test chooses, with the random seed fixed and a fixed time per frame.
//
// The world is the game's own; after each of its Updates it runs the test's script, which inspects the
// world, posts input as window messages and ends the run. A run the script has not ended within its frame
// budget fails, naming the screen state it stood in. Every log call is recorded with its enable flag.
#pragma once

#include "game/HiddenObjectsWorld.h"
#include "platform/win32/WinTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class EGameRenderer
{
    Direct3D, // the default: Direct3D 8.1 on the software device
    OpenGL,   // chosen in the platform dialog, as a player would
};

// What the script sees and does in one frame.
class CIconGrid;
class CGameRun
{
  public:
    CGameRun(CHiddenObjectsWorld& world, int frame);

    CHiddenObjectsWorld& World() const
    {
        return m_World;
    }
    SSharedInfos& Infos() const
    {
        return *m_World.m_pSharedInfos;
    }
    // Frames played so far, counting this one (the first frame is 1).
    int Frame() const
    {
        return m_nFrame;
    }
    HWND Window() const;
    // The current screen state.
    int32_t ScreenState() const;

    // Input reaches the main window as messages, handled before the next frame. Positions are virtual
    // coordinates (the game's 1024 x 768), scaled to the window as the pointer would be.
    void MoveTo(float x, float y);
    // Moves there and presses the left button now; releases it after the next frame.
    void Click(float x, float y);
    // Moves there and presses the left button now; the release comes when the script asks for it.
    void Press(float x, float y);
    // The left button comes up at (x, y) now.
    void Release(float x, float y);
    // Wheel notches now: positive away from the player, negative towards.
    void Wheel(int notches);
    // The key goes down now and up after the next frame.
    void KeyPress(UINT virtualKey);
    // From the next frame on, each frame takes this long (in 1/30 second): long waits in few frames.
    void SetFrameDelta(double delta);
    void Char(char16_t c);

    // Ends the run as the program ends: WM_QUIT, or the window's WM_CLOSE.
    void Quit();
    void Close();

  private:
    LPARAM Position(float x, float y) const;
    void Post(UINT message, WPARAM wParam, LPARAM lParam, int afterFrames = 0);

    CHiddenObjectsWorld& m_World;
    int m_nFrame;
};

// Where an element of the menus' current page stands (its world position); false when the page has no such id.
bool ElementAt(CGameRun& run, uint32_t id, float* x, float* y);
// Where item index of an icon-grid screen stands (its cell's world position); false when it has no cell.
bool IconAt(const CIconGrid& screen, uint32_t index, float* x, float* y);
// Two colours whose three channels each lie within tolerance; a colour as AARRGGBB for messages.
bool Near(uint32_t a, uint32_t b, int tolerance = 6);
std::string Hex(uint32_t v);

using FGameScript = std::function<void(CGameRun& run)>;

struct SGameLogLine
{
    std::string m_strText; // UTF-8, with its line feed
    uint8_t m_bEnable;
};

struct SGameBox
{
    std::u16string m_strCaption;
    std::u16string m_strText;
};

class CGameFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the game and plays the script until it ends the run (or the budget runs out); WinMain's result,
    // 0 after a normal end, -1 after a failed start.
    int Run(const FGameScript& script);

    // The working folder of the run (it holds Data_full_Win32/ and the log).
    const std::string& Folder() const
    {
        return m_strFolder;
    }
    // The log file's text, as the game wrote it beside the data folder.
    std::string LogFileText() const;
    // Every log call of the last run, enabled or not, in order.
    const std::vector<SGameLogLine>& LogLines() const
    {
        return m_LogLines;
    }
    // The message boxes the last run showed.
    const std::vector<SGameBox>& Boxes() const
    {
        return m_Boxes;
    }
    // How many times the log of the last run holds the line.
    size_t Logged(const std::string& line) const;
    // A failure for each message box the last run showed.
    void ExpectNoBox() const;

    // Settings of the next run.
    EGameRenderer m_Renderer = EGameRenderer::Direct3D;
    DWORD m_dwTickCount = 20260101; // what GetTickCount answers: the random seed comes from it
    double m_dFrameDelta = 1.0;     // time per frame, in 1/30 second
    int m_nFrameBudget = 900;

  private:
    std::string m_strFolder;
    std::string m_strOldFolder;
    std::string m_strOldDataHome;
    bool m_bHadDataHome = false;
    std::vector<SGameLogLine> m_LogLines;
    std::vector<SGameBox> m_Boxes;
};
