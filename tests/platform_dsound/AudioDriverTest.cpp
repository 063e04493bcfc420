// The audio driver the DirectSound stand-in picks before SDL's audio starts: SDL's dummy driver on a machine
// with no sound card and no sound server, never over a driver the user named.
#include "platform/dsound/AudioDriver.h"
#include "platform/dsound/DSound.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{
using dsound_detail::SAudioProbe;

constexpr const char* kNoCards = "--- no soundcards ---\n";
constexpr const char* kOneCard = " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                 "                      HDA Intel PCH at 0xf7f10000 irq 32\n";
constexpr const char* kDummyLine =
    "# DirectSoundCreate8: no sound card and no sound server, so the sound plays on SDL's silent dummy driver.\n";

TEST(AudioDriver, SoundCardsFromTheCardListAndTheDeviceNodes)
{
    struct SCase
    {
        const char* m_szCards; // null: no card list
        std::vector<const char*> m_Devices;
        bool m_bCard;
    };
    const SCase cases[] = {
        {nullptr, {}, false},
        {kNoCards, {}, false},
        {kNoCards, {"controlC0", "timer", "seq"}, false}, // devices, but nothing that plays
        {kOneCard, {}, true},
        {nullptr, {"pcmC0D0p", "controlC0"}, true},
        {"", {"by-path", "pcmC1D3p"}, true},
    };
    for (const SCase& c : cases)
    {
        CTempFolder folder;
        SAudioProbe probe{folder.Host("cards"), folder.Host("snd")};
        if (c.m_szCards)
            folder.Write("cards", std::string(c.m_szCards));
        std::filesystem::create_directory(probe.m_strDevices);
        for (const char* device : c.m_Devices)
            folder.Write(std::string("snd/") + device, std::string());
        EXPECT_EQ(dsound_detail::HasSoundCard(probe), c.m_bCard)
            << (c.m_szCards ? c.m_szCards : "(no list)") << " with " << c.m_Devices.size() << " device nodes";
    }
}

// A Unix socket at the path; listening or only bound, as a server that died leaves it.
class CSocket
{
  public:
    CSocket(const std::string& path, bool listening)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        m_nFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_bReady = m_nFd >= 0 && bind(m_nFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                   (!listening || listen(m_nFd, 4) == 0);
    }
    ~CSocket()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    bool m_bReady = false;

  private:
    int m_nFd = -1;
};

TEST(AudioDriver, ASoundServerAnswersOnItsSocket)
{
    struct SCase
    {
        const char* m_szName;
        const char* m_szSocket; // relative to the runtime folder; null: none
        bool m_bListening;
        const char* m_szPulseServer;
        bool m_bAnswers;
    };
    const SCase cases[] = {
        {"nothing", nullptr, false, nullptr, false},
        {"PulseAudio", "pulse/native", true, nullptr, true},
        {"PipeWire", "pipewire-0", true, nullptr, true},
        {"a socket left by a server that is gone", "pulse/native", false, nullptr, false},
        {"a server the user names", nullptr, false, "tcp:sound.example:4713", true},
    };
    for (const SCase& c : cases)
    {
        CTempFolder runtime;
        CScopedEnv env;
        env.Set("XDG_RUNTIME_DIR", runtime.Path().c_str());
        env.Set("PULSE_SERVER", c.m_szPulseServer);
        std::optional<CSocket> server;
        if (c.m_szSocket)
        {
            server.emplace(runtime.Host(c.m_szSocket), c.m_bListening);
            ASSERT_TRUE(server->m_bReady) << c.m_szName;
        }
        EXPECT_EQ(dsound_detail::SoundServerAnswers(), c.m_bAnswers) << c.m_szName;
    }
}

// Opens and releases one device, with what it wrote on standard error.
std::string OpenDevice(std::string* driver)
{
    ::testing::internal::CaptureStderr();
    IDirectSound8* ds = nullptr;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    const char* current = SDL_GetCurrentAudioDriver();
    *driver = current ? current : "";
    if (ds)
        ds->Release();
    return ::testing::internal::GetCapturedStderr();
}

TEST(AudioDriver, NothingToPlayOnGivesTheDummyDriverAndOneLineButNeverOverTheUsersChoice)
{
    CTempFolder machine; // no card list, no device nodes, no server
    SAudioProbe saved = dsound_detail::AudioProbe();
    dsound_detail::AudioProbe() = SAudioProbe{machine.Host("cards"), machine.Host("snd")};
    CScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", machine.Path().c_str());
    env.Set("PULSE_SERVER", nullptr);
    env.Set("SDL_DISKAUDIOFILE", machine.Host("heard.raw").c_str());

    std::string driver;
    env.Set("SDL_AUDIODRIVER", "disk");
    EXPECT_EQ(OpenDevice(&driver).find(kDummyLine), std::string::npos); // (SDL says its own words on disk)
    EXPECT_EQ(driver, "disk");

    env.Set("SDL_AUDIODRIVER", nullptr);
    EXPECT_EQ(OpenDevice(&driver), kDummyLine);
    EXPECT_EQ(driver, "dummy");
    EXPECT_EQ(OpenDevice(&driver), ""); // said once
    EXPECT_EQ(driver, "dummy");

    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    dsound_detail::AudioProbe() = saved;
}
} // namespace
