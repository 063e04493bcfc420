/*
 * Plays the game from a script and gives tests ways to look at the result. A chapter is a list of
 * steps, and Play asks the current step's function again on successive frames until it returns
 * true, so a step is a poll: it looks at the screen state, perhaps clicks, and reports whether it
 * is done. The step makers here build the common route from the logos through the menus to a
 * chosen level. The other helpers read what the player would see or hear, compute the colours a
 * level's description should give, and parse saved games. Play stores the renderer that pixel
 * reads depend on, so those belong inside its run.
 */
#include "StorySupport.h"

#include "engine/3d/Container.h"
#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/media/AudioEngineDS8.h"
#include "engine/media/Screenshot.h"
#include "engine/media/SoundBufferDS.h"
#include "engine/media/SoundsManager.h"
#include "game/LevelHiddenObjects.h"
#include "game/interface/Menus.h"
#include "platform/d3d8/D3D8TestHooks.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "tests/game_interface/MenusRunSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/ScenePictures.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace story
{
namespace
{
// The OpenGL renderer's last frame: the back buffer of the offscreen surface, which keeps what was drawn.
bool ReadFramebuffer(const SSharedInfos& si, std::vector<uint32_t>& pixels, int& width, int& height)
{
    width = si.m_wRealWidth;
    height = si.m_wRealHeight;
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // OpenGL's first row is the bottom one, so rows are turned over here: in a frame 600
            // high, y 0 reads row 599.
            const uint8_t* p = &bottomUp[4 * (size_t(height - 1 - y) * size_t(width) + size_t(x))];
            // Packed as ARGB with alpha forced to opaque, whatever the framebuffer holds: bytes
            // 0x10, 0x20, 0x30 become 0xFF102030.
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    return true;
}

// The renderer of the run in progress: the shared record's renderer block is the chosen renderer's own.
EGameRenderer g_Renderer = EGameRenderer::Direct3D;

bool IsPopupState(int32_t state)
{
    return state == GAME_STATE_LEVEL_INTRO_POPUP || state == GAME_STATE_INGAME_POPUP ||
           state == GAME_STATE_HINT_POPUP || state == GAME_STATE_TUTORIAL;
}
} // namespace

// Points are in the game's virtual coordinates and the colours come back in the same order. One
// read of the frame serves the whole list, so the points are compared within a single frame. A
// point outside the frame gives 0, and so do all points when the frame can't be read.
std::vector<uint32_t> PixelsAt(CGameRun& run, const std::vector<std::pair<float, float>>& points)
{
    std::vector<uint32_t> pixels, out(points.size(), 0);
    int width = 0, height = 0;
    IDirect3DDevice8* device = g_Renderer == EGameRenderer::Direct3D ? DeviceDX81(&run.Infos()) : nullptr;
    const bool read = g_Renderer == EGameRenderer::OpenGL
                          ? ReadFramebuffer(run.Infos(), pixels, width, height)
                          : device && d3d8_test::ReadPresentedFrame(device, &pixels, &width, &height);
    if (!read)
        return out;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Scales virtual to real pixels: with a virtual width of 1024 and a frame 2048 wide, x 512
        // reads column 1024.
        const int px = int(points[i].first * float(width) / run.Infos().m_wVirtualWidth);
        const int py = int(points[i].second * float(height) / run.Infos().m_wVirtualHeight);
        if (px >= 0 && py >= 0 && px < width && py < height)
            out[i] = pixels[size_t(py) * size_t(width) + size_t(px)];
    }
    return out;
}

uint32_t PixelAt(CGameRun& run, float x, float y)
{
    return PixelsAt(run, {{x, y}})[0];
}

// Draws the picture of each object in the level's description once, for later lookups. m_bReady is
// set only at the end, so a description that can't be read leaves the constructor before that.
CSceneColours::CSceneColours(uint32_t level)
{
    const std::string label = "levels/level_" + std::to_string(level) + ".params";
    CSampleText text(HostFileText(std::string(GRIM_SAMPLE_DIR) + "/" + label), label);
    if (!ReadSceneDesc(text, m_Scene))
        return;
    for (const SObjectDesc& object : m_Scene.m_Objects)
    {
        CPicture picture;
        std::string error;
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (object.m_fWidth > 0 && object.m_fHeight > 0 && DrawObjectPicture(object, picture, error))
        {
            w = picture.Width();
            h = picture.Height();
            pixels.resize(size_t(w) * size_t(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    pixels[size_t(y) * size_t(w) + size_t(x)] = picture.Pixel(x, y);
        }
        // Pushed even when nothing was drawn, with size 0 by 0: the three lists must stay in step
        // with m_Objects, because one index serves them all.
        m_Pictures.push_back(std::move(pixels));
        m_Widths.push_back(w);
        m_Heights.push_back(h);
    }
    m_bReady = true;
}

// The point is in scene coordinates. An unknown object, one without a picture, or a point outside
// the picture gives 0, which ColourAt takes as transparent.
uint32_t CSceneColours::ObjectColour(uint32_t object, float x, float y)
{
    if (object >= m_Pictures.size())
        return 0;
    const SObjectDesc& o = m_Scene.m_Objects[object];
    // Rounding down matters left of and above the object: for an offset of -0.5 floor gives -1,
    // which is outside, where a plain cast would give 0 and read the first column.
    const int px = int(std::floor(x - o.m_fX)), py = int(std::floor(y - o.m_fY));
    if (px < 0 || py < 0 || px >= m_Widths[object] || py >= m_Heights[object])
        return 0;
    return m_Pictures[object][size_t(py) * size_t(m_Widths[object]) + size_t(px)];
}

// Walks the objects in description order and lets later ones cover earlier ones. Only fully opaque
// pixels count, so a half-transparent one leaves the colour beneath it. Objects beyond the end of
// shown count as hidden. With no opaque pixel the result is 0 and top is -1.
uint32_t CSceneColours::ColourAt(const std::vector<bool>& shown, float x, float y, int32_t* top)
{
    uint32_t colour = 0;
    if (top)
        *top = -1;
    for (uint32_t i = 0; i < m_Pictures.size() && i < shown.size(); ++i)
    {
        const uint32_t c = shown[i] ? ObjectColour(i, x, y) : 0;
        if ((c >> 24) == 0xFF)
        {
            colour = c;
            if (top)
                *top = int32_t(i);
        }
    }
    return colour;
}

std::string FileBytes(const std::string& path)
{
    return HostFileText(path);
}

// Takes the fields in the order they lie in the file, so the order of the calls is the format. A
// short file clears ok for good and the fields that don't fit become zero. On false, out may be
// partly filled.
bool ReadSavedGame(const std::string& path, SSavedGame& out)
{
    const std::string bytes = HostFileText(path);
    size_t at = 0;
    bool ok = true;
    const auto take = [&](void* to, size_t n) {
        if (at + n > bytes.size())
        {
            ok = false;
            std::memset(to, 0, n);
            return;
        }
        std::memcpy(to, bytes.data() + at, n); // little-endian, as this machine
        at += n;
    };
    // Six bytes in all, the size the level count is checked with below.
    const auto time = [&](STime& t) {
        take(&t.m_fTicks, 4);
        take(&t.m_nMinutes, 1);
        take(&t.m_nHours, 1);
    };
    out = SSavedGame{};
    take(&out.m_wVersion, 2);
    if (!ok || out.m_wVersion != 79)
        return false;
    take(&out.m_dwLevels, 4);
    take(&out.m_dwCloseUps, 4);
    take(&out.m_dwObjects, 4);
    take(&out.m_dwParams, 4);
    take(&out.m_bStarted, 1);
    take(&out.m_bFinished, 1);
    take(&out.m_bScoresSent, 1);
    time(out.m_PlayTime);
    time(out.m_BestTime);
    take(out.m_Finish, 3);
    take(&out.m_wYear, 2);
    take(&out.m_nMonth, 1);
    take(&out.m_nDay, 1);
    take(&out.m_bDateSet, 1);
    take(out.m_Tutorials, 8);
    // Six bytes a level: the count is checked against what is left before anything is kept.
    if (!ok || out.m_dwLevels > (bytes.size() - at) / 6)
        return false;
    // The check above divides instead of multiplying, so a huge count can't wrap round: with 60
    // bytes left, at most 10 levels pass.
    out.m_LevelTimes.resize(out.m_dwLevels);
    for (STime& t : out.m_LevelTimes)
        time(t);
    take(&out.m_nCurrentLevel, 4);
    take(&out.m_nPendingLevel, 4);
    take(&out.m_nPendingParam, 4);
    return ok;
}

// Null when no level is current or it is of another kind; the kind check is what makes the cast
// below valid.
CLevelHiddenObjects* HiddenObjectLevel(CGameRun& run)
{
    CHiddenObjectsWorld& world = run.World();
    const int32_t index = world.m_nCurrentLevel;
    if (index < 0 || uint32_t(index) >= world.m_dwLevelCount || !world.m_ppLevels[index] ||
        world.m_ppLevels[index]->m_dwKind != SCENE_KIND_LEVEL_HIDDEN_OBJECTS)
        return nullptr;
    return static_cast<CLevelHiddenObjects*>(world.m_ppLevels[index]);
}

IDirectSoundBuffer* ListedBuffer(CGameRun& run, uint32_t sound)
{
    CSoundsManager* sounds = run.World().m_pSoundsManager;
    auto* buffer = sounds ? dynamic_cast<CSoundBufferDS*>(sounds->ListedSound(sound)) : nullptr;
    return buffer ? buffer->GetBuffer() : nullptr;
}

// 0 means either never played or no such buffer; ListedBuffer tells the two apart.
uint32_t Plays(CGameRun& run, uint32_t sound)
{
    IDirectSoundBuffer* buffer = ListedBuffer(run, sound);
    return buffer ? dsound_test::PlayCount(buffer) : 0;
}

// Mixes 44100 stereo frames and reports whether any sample differs from zero. No sound device also
// gives false.
bool MixHeard(CGameRun& run)
{
    auto* data = static_cast<SAudioDataDS8*>(run.Infos().m_pAudioData);
    if (!data || !data->m_pDirectSound)
        return false;
    dsound_test::HoldDevice(data->m_pDirectSound);
    std::vector<int16_t> out(2 * 44100);
    dsound_test::Mix(data->m_pDirectSound, out.data(), 44100);
    for (int16_t s : out)
        if (s != 0)
            return true;
    return false;
}

// With clicks, the logos are clicked on each fourth frame; without, they are waited out at
// kWaitDelta. Either way the step ends only on a settled main page.
SStep ToMainMenu(bool clicks)
{
    return {"the logos to the main menu", [clicks](CGameRun& run) {
                const int32_t state = run.ScreenState();
                if (state == GAME_STATE_MAIN_MENU && Settled(run) && Menus(run).m_nCurrentPage == MENU_PAGE_MAIN)
                {
                    // Later steps count on the ordinary frame delta, so it is put back before this
                    // step ends.
                    run.SetFrameDelta(kFrameDelta);
                    return true;
                }
                if (clicks)
                {
                    if (state <= GAME_STATE_LOGO_4 && run.Frame() % 4 == 0)
                        run.Click(512, 384);
                }
                else
                    run.SetFrameDelta(state < GAME_STATE_MAIN_MENU ? kWaitDelta : kFrameDelta);
                return false;
            }};
}

// Ends on the frame of the click without checking where it led, so the step after it must wait for
// the result.
SStep ClickItem(int32_t page, uint32_t id, const char* name)
{
    return {name, [page, id](CGameRun& run) {
                float x = 0, y = 0;
                const int32_t state = run.ScreenState();
                if ((state != GAME_STATE_MAIN_MENU && state != GAME_STATE_PAUSE) || !Settled(run) ||
                    Menus(run).m_nCurrentPage != page || !ElementAt(run, id, &x, &y))
                    return false;
                run.Click(x, y);
                return true;
            }};
}

// Done on the fourth settled frame of play at the level. Unsettled frames don't count but don't
// reset the count either; leaving play or being at another level does. The count is shared by
// copies of the step.
SStep ToPlaying(int32_t level)
{
    auto idle = std::make_shared<int>(0);
    return {"to play at level " + std::to_string(level), [level, idle](CGameRun& run) {
                const int32_t state = run.ScreenState();
                if (state == GAME_STATE_PLAYING && run.World().m_nCurrentLevel == level)
                    return Settled(run) && ++*idle > 3;
                *idle = 0;
                // Popups would keep the level from playing, so they are clicked away, at most once
                // in three frames.
                if (IsPopupState(state) && Settled(run) && run.Frame() % 3 == 0)
                    run.Click(944, 688);
                return false;
            }};
}

std::vector<SStep> NewGameFromMenu()
{
    return {ClickItem(MENU_PAGE_MAIN, 0, "the main menu's play button"),
            ClickItem(MENU_PAGE_MODES, 8, "the new game button"), ToPlaying(0)};
}

std::vector<SStep> StartAtLevel(int32_t level)
{
    std::vector<SStep> steps = {ToMainMenu(false)};
    for (SStep& s : NewGameFromMenu())
        steps.push_back(std::move(s));
    if (level != 0)
    {
        // Only asks for the level and ends at once; the ToPlaying step after it waits for the
        // change.
        steps.push_back({"the level asked for", [level](CGameRun& run) {
                             run.World().SetPendingLevel(level);
                             return true;
                         }});
        steps.push_back(ToPlaying(level));
    }
    return steps;
}

// True as soon as another level is asked for, even if the current one hasn't changed yet. -1 means
// nothing is pending.
bool LeftLevel(CGameRun& run, int32_t level)
{
    CHiddenObjectsWorld& world = run.World();
    return world.m_nPendingLevel != -1 && world.m_nPendingLevel != level;
}

void CStoryTest::SetUp()
{
    CGameFixture::SetUp();
    // Set after the base's SetUp, so that it can't overwrite them.
    m_dFrameDelta = kFrameDelta;
    m_dwTickCount = kSeed;
}

// Runs at most one step a frame; a finished step hands over on the next call. Each chapter needs
// at least one step, since the current one is read without a check.
bool CStoryTest::Play(const std::vector<SChapter>& chapters)
{
    size_t chapter = 0, step = 0;
    int frames = 0;
    bool stuck = false;
    g_Renderer = m_Renderer;
    // The chapters' limits plus 100 spare: limits of 900 and 2000 give 3000. A stuck chapter so
    // meets its own limit first, and the failure names its step.
    m_nFrameBudget = 100;
    for (const SChapter& c : chapters)
        m_nFrameBudget += c.m_nFrames;
    EXPECT_EQ(Run([&](CGameRun& run) {
                  if (chapter == chapters.size())
                      return run.Quit();
                  const SChapter& c = chapters[chapter];
                  if (++frames > c.m_nFrames)
                  {
                      CHiddenObjectsWorld& world = run.World();
                      CLevel* level = world.m_nCurrentLevel >= 0 ? world.m_ppLevels[world.m_nCurrentLevel] : nullptr;
                      ADD_FAILURE() << "chapter \"" << c.m_strName << "\" did not reach its end within " << c.m_nFrames
                                    << " frames: step \"" << c.m_Steps[step].m_strName << "\", screen state "
                                    << run.ScreenState() << ", level " << world.m_nCurrentLevel << " at its step "
                                    << (level ? int64_t(level->m_dwCurrentParam) : -1) << ", pending level "
                                    << world.m_nPendingLevel;
                      stuck = true;
                      // Any further call then only quits, and stuck keeps this from passing as a
                      // finished run.
                      chapter = chapters.size();
                      return run.Quit();
                  }
                  if (!c.m_Steps[step].m_Do(run))
                      return;
                  if (++step == c.m_Steps.size())
                  {
                      // The frame limit is per chapter, so unused frames don't carry over.
                      step = 0;
                      frames = 0;
                      if (++chapter == chapters.size())
                          run.Quit();
                  }
              }),
              0);
    ExpectNoBox();
    return !stuck && chapter == chapters.size();
}

// Looks only at lines containing "failed!"; such a line is accepted if it begins with one of the
// expected texts.
void CStoryTest::ExpectNoFailedLinesBut(const std::vector<std::string>& expected)
{
    for (const SGameLogLine& line : LogLines())
    {
        if (line.m_strText.find("failed!") == std::string::npos)
            continue;
        bool known = false;
        for (const std::string& e : expected)
            known = known || line.m_strText.compare(0, e.size(), e) == 0;
        EXPECT_TRUE(known) << line.m_strText;
    }
}

std::string CStoryTest::SavedGamePath(const char* mode) const
{
    return Folder() + "/data-home/Vyx Adventure/Grimholt/Grimholt.v2.profile_" + mode + "_full_0.sav";
}

// The folder is made again empty, so the saves are gone while the rest of Folder() stays. Errors
// go to ec instead of being thrown.
void CStoryTest::ForgetPlayer()
{
    std::error_code ec;
    std::filesystem::remove_all(Folder() + "/data-home", ec);
    std::filesystem::create_directory(Folder() + "/data-home", ec);
}
} // namespace story
