// Drives the single-instance socket with arbitrary requests from other copies: up to 20 connections (more
// than the listener keeps), each sending its share of the input, some closing before the requests are
// read and some after, while the window they raise is shown, hidden or minimised.
// Input: one byte for the number of connections and the window's state, then the bytes, dealt out in turn.
#include "platform/win32/SingleInstance.h"
#include "platform/win32/WinUser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr const char16_t* kClass = u"Grimholt Instance Fuzz";
std::string g_Runtime;

// At exit, when the instance table may be gone already: the files only.
void RemoveRuntime()
{
    for (const char* extension : {".lock", ".sock"})
        unlink((g_Runtime + "/Grimholt Instance Fuzz" + extension).c_str());
    rmdir(g_Runtime.c_str());
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

HWND Window()
{
    static HWND window = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        char pattern[] = "/tmp/grim_instancefuzz_XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        g_Runtime = pattern;
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        atexit(RemoveRuntime);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(0, kClass, u"fuzz", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 320, 200,
                                    GetDesktopWindow(), nullptr, nullptr, nullptr);
        if (!hwnd)
            abort();
        return hwnd;
    }();
    return window;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    HWND hwnd = Window();
    static const int kBaseline = dup(0);
    const uint8_t head = data[0];
    ++data;
    --size;
    static const int kShow[] = {SW_SHOW, SW_HIDE, SW_MINIMIZE, SW_SHOW};
    ShowWindow(hwnd, kShow[head >> 6]);
    Drain();

    const size_t count = 1 + (head & 0x3F) % 20;
    std::vector<int> clients;
    for (size_t i = 0; i < count; ++i)
    {
        int fd = win32_detail::InstanceConnect(kClass);
        if (fd >= 0)
            clients.push_back(fd);
    }
    if (clients.empty())
        __builtin_trap(); // this copy listens, so it answers
    // The bytes dealt out in turn; a zero byte after a connection's first closes it before the read.
    std::vector<std::string> shares(clients.size());
    for (size_t i = 0; i < size; ++i)
        shares[i % clients.size()] += static_cast<char>(data[i]);
    for (size_t c = 0; c < clients.size(); ++c)
    {
        const std::string& bytes = shares[c];
        if (!bytes.empty())
            (void)!send(clients[c], bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (bytes.size() > 1 && bytes[1] == 0)
        {
            close(clients[c]);
            clients[c] = -1;
        }
    }
    win32_detail::InstancePoll();
    Drain();
    for (int fd : clients)
        if (fd >= 0)
            close(fd);
    // The listener notices the closed connections and lets them go: nothing stays open from input to input.
    win32_detail::InstancePoll();
    Drain();
    const int probe = dup(0);
    if (probe > kBaseline + 24)
        __builtin_trap();
    close(probe);
    return 0;
}
