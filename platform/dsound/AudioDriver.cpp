#include "platform/dsound/AudioDriver.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dsound_detail
{
namespace
{
// The card list numbers each card at the start of its first line; without cards it holds one line of text.
bool CardListed(const std::string& cardsFile)
{
    std::ifstream cards(cardsFile);
    std::string line;
    while (std::getline(cards, line))
    {
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && isdigit(static_cast<unsigned char>(line[first])))
            return true;
    }
    return false;
}

bool PcmDeviceNode(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir))
        if (strncmp(entry->d_name, "pcmC", 4) == 0)
        {
            found = true;
            break;
        }
    closedir(dir);
    return found;
}

// Connecting is enough to know a server listens; nothing is sent.
bool SocketAnswers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                         errno == EAGAIN || errno == EINPROGRESS; // a full backlog still means a listener
    close(fd);
    return answers;
}
} // namespace

SAudioProbe& AudioProbe()
{
    static SAudioProbe probe;
    return probe;
}

bool HasSoundCard(const SAudioProbe& probe)
{
    return CardListed(probe.m_strCards) || PcmDeviceNode(probe.m_strDevices);
}

bool SoundServerAnswers()
{
    const char* pulseServer = getenv("PULSE_SERVER");
    if (pulseServer && pulseServer[0])
        return true; // the user points at a server: let SDL reach it
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return false;
    const std::string folder = runtime;
    return SocketAnswers(folder + "/pulse/native") || SocketAnswers(folder + "/pipewire-0");
}

bool ChooseAudioDriver()
{
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_GetHint(SDL_HINT_AUDIODRIVER))
        return false;
    if (HasSoundCard(AudioProbe()) || SoundServerAnswers())
        return false;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    fprintf(stderr, "# DirectSoundCreate8: no sound card and no sound server, so the sound plays on SDL's "
                    "silent dummy driver.\n");
    fflush(stderr);
    return true;
}
} // namespace dsound_detail
