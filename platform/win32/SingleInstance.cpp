#include "platform/win32/SingleInstance.h"

#include "base/Text.h"
#include "platform/win32/WindowState.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace win32_detail
{
namespace
{
constexpr size_t kMaxClients = 16;

struct SInstance
{
    std::u16string m_strClass;
    int m_nLock = -1;
    int m_nListen = -1;
    std::string m_strSocketPath;
    std::vector<int> m_Clients;
};

std::vector<SInstance>& Instances()
{
    static std::vector<SInstance> instances;
    return instances;
}

SInstance* FindInstance(const std::u16string& className)
{
    for (SInstance& instance : Instances())
        if (SameName(instance.m_strClass, className.c_str()))
            return &instance;
    return nullptr;
}

// $XDG_RUNTIME_DIR belongs to the user alone; the temporary folder is shared, so names there carry the uid.
std::string InstancePath(const std::u16string& className, const char* extension)
{
    std::string folder;
    bool shared = false;
    struct stat info;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        folder = runtime;
    else
    {
        const char* tmp = getenv("TMPDIR");
        folder = (tmp && tmp[0] == '/') ? tmp : "/tmp";
        shared = true;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The class name becomes one file name: no separators, no control characters.
    std::string name = Utf16ToUtf8(className);
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (name.empty())
        name = "_";
    std::string path = folder + "/" + name;
    if (shared)
        path += "." + std::to_string(getuid());
    return path + extension;
}

// Only a process of this user may raise our window or answer for a copy of ours: the temporary folder is
// shared, so anyone could have made the socket or the lock file under our name there first.
bool PeerIsThisUser(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == geteuid();
}

bool FillSocketAddress(const std::string& path, sockaddr_un* address)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}
} // namespace

std::string InstanceLockPath(const std::u16string& className)
{
    return InstancePath(className, ".lock");
}

EInstanceLock InstanceAcquire(const std::u16string& className)
{
    if (FindInstance(className))
        return EInstanceLock::Held;
    // O_NOFOLLOW: a link planted under the lock's name is refused, never followed.
    int fd = open(InstanceLockPath(className).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return EInstanceLock::Unknown;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid())
    {
        close(fd);
        return EInstanceLock::Unknown; // another user's file: whoever locks it is no copy of ours
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? EInstanceLock::Busy : EInstanceLock::Unknown;
    }
    SInstance instance;
    instance.m_strClass = className;
    instance.m_nLock = fd;
    Instances().push_back(std::move(instance));
    return EInstanceLock::Held;
}

void InstanceListen(const std::u16string& className)
{
    SInstance* instance = FindInstance(className);
    if (!instance || instance->m_nListen >= 0)
        return;
    std::string path = InstancePath(className, ".sock");
    sockaddr_un address;
    if (!FillSocketAddress(path, &address))
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Holding the lock, any socket file left under this name is a dead copy's.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0)
    {
        close(fd);
        return;
    }
    instance->m_nListen = fd;
    instance->m_strSocketPath = path;
}

int InstanceConnect(const std::u16string& className)
{
    sockaddr_un address;
    if (!FillSocketAddress(InstancePath(className, ".sock"), &address))
        return -1;
    // Non-blocking, so a copy that stopped accepting cannot hold this one up.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !PeerIsThisUser(fd))
    {
        close(fd);
        return -1;
    }
    return fd;
}

bool InstanceSend(int socket, char command)
{
    return socket >= 0 && send(socket, &command, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

void InstancePoll()
{
    std::vector<std::pair<std::u16string, char>> requests;
    for (SInstance& instance : Instances())
    {
        if (instance.m_nListen < 0)
            continue;
        for (;;)
        {
            int client = accept4(instance.m_nListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0)
                break;
            if (instance.m_Clients.size() >= kMaxClients || !PeerIsThisUser(client))
                close(client);
            else
                instance.m_Clients.push_back(client);
        }
        for (size_t i = 0; i < instance.m_Clients.size();)
        {
            char bytes[16];
            ssize_t n = read(instance.m_Clients[i], bytes, sizeof bytes);
            if (n > 0)
            {
                for (ssize_t b = 0; b < n; ++b)
                    requests.emplace_back(instance.m_strClass, bytes[b]);
                continue; // read again until the socket is drained
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
            {
                ++i;
                continue;
            }
            close(instance.m_Clients[i]); // the other copy closed its end, or the socket failed
            instance.m_Clients.erase(instance.m_Clients.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Handled after the walk: a request runs window code, which may release instances.
    for (const auto& request : requests)
        OnInstanceRequest(request.first, request.second);
}

void InstanceRelease(const std::u16string& className)
{
    auto& instances = Instances();
    for (auto it = instances.begin(); it != instances.end(); ++it)
    {
        if (!SameName(it->m_strClass, className.c_str()))
            continue;
        for (int client : it->m_Clients)
            close(client);
        if (it->m_nListen >= 0)
        {
            close(it->m_nListen);
            unlink(it->m_strSocketPath.c_str());
        }
        // The lock file stays: removing it would let two copies lock different files of the same name.
        close(it->m_nLock);
        instances.erase(it);
        return;
    }
}

void InstanceReleaseAll()
{
    while (!Instances().empty())
        InstanceRelease(std::u16string(Instances().front().m_strClass));
}
} // namespace win32_detail
