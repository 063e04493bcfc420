// The message queue: host events become Win32 messages, posted messages and WM_QUIT come back in Win32's
// order, window timers, and the key state that follows them.
#include "base/Text.h"
#include "platform/win32/HostKeyboard.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/KeyMap.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/WindowState.h"

#include <algorithm>
#include <cmath>

namespace win32_detail
{
namespace
{
// How often a busy loop looks for requests from other copies, and the longest WaitMessage sleeps blind.
constexpr Uint64 kInstancePollMs = 20;
Uint64 g_nLastInstancePoll = 0;

void PollInstances(bool force)
{
    Uint64 now = SDL_GetTicks64();
    if (!force && now - g_nLastInstancePoll < kInstancePollMs)
        return;
    g_nLastInstancePoll = now;
    InstancePoll();
}

// The generic key of a pair and its two sides.
bool SidesOf(int virtualKey, int* left, int* right)
{
    switch (virtualKey)
    {
    case VK_SHIFT:
        *left = VK_LSHIFT;
        *right = VK_RSHIFT;
        return true;
    case VK_CONTROL:
        *left = VK_LCONTROL;
        *right = VK_RCONTROL;
        return true;
    case VK_MENU:
        *left = VK_LMENU;
        *right = VK_RMENU;
        return true;
    default:
        return false;
    }
}

void SetKeyEntry(uint8_t* table, int key, bool down)
{
    if (down)
    {
        if (!(table[key] & 0x80))
            table[key] ^= 0x01; // a new press toggles
        table[key] |= 0x80;
    }
    else
        table[key] &= static_cast<uint8_t>(~0x80);
}

// Updates a key and, for a side of a pair, the generic key (down while either side is).
void UpdateKeyTable(uint8_t* table, int virtualKey, int sideKey, bool down)
{
    SetKeyEntry(table, sideKey & 0xFF, down);
    int left, right;
    if (sideKey != virtualKey && SidesOf(virtualKey, &left, &right))
        SetKeyEntry(table, virtualKey, ((table[left] | table[right]) & 0x80) != 0);
    else if (sideKey != virtualKey)
        SetKeyEntry(table, virtualKey & 0xFF, down);
}

// The side of a generic key, as the key message's scan code and extended bit tell it.
int SideFromMessage(int virtualKey, LPARAM lParam)
{
    bool extended = (lParam & KF_EXTENDED_BIT) != 0;
    switch (virtualKey)
    {
    case VK_SHIFT:
        return ((lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return virtualKey;
    }
}

bool AsyncDown(int virtualKey)
{
    return (State().m_KeyAsync[virtualKey & 0xFF] & 0x80) != 0;
}

bool MessageKeyDown(int virtualKey)
{
    return (State().m_KeyMessage[virtualKey & 0xFF] & 0x80) != 0;
}

HWND KeyboardTarget(uint32_t sdlWindowId)
{
    if (SWindow* window = LookupSdlWindow(sdlWindowId))
        return window->m_hWnd;
    return LookupWindow(State().m_hFocus) ? State().m_hFocus : nullptr;
}

WPARAM MouseKeyFlags()
{
    WPARAM flags = State().m_dwMouseButtons;
    if (AsyncDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (AsyncDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

WORD Coordinate16(long long value)
{
    return static_cast<WORD>(static_cast<SHORT>(std::clamp<long long>(value, -32768, 32767)));
}

// The window a mouse event goes to (the capture window while there is one) and the pointer in its client
// coordinates; false when the event names no window of ours.
bool MousePoint(uint32_t sdlWindowId, int hostX, int hostY, HWND* target, long long* x, long long* y)
{
    SState& state = State();
    SWindow* source = LookupSdlWindow(sdlWindowId);
    if (!source)
        source = LookupWindow(state.m_hCapture);
    if (!source)
        return false;
    int cx, cy;
    HostToClient(source, hostX, hostY, &cx, &cy);
    long long screenX = static_cast<long long>(source->m_nX) + cx;
    long long screenY = static_cast<long long>(source->m_nY) + cy;
    state.m_ptCursor = POINT{static_cast<LONG>(std::clamp<long long>(screenX, INT32_MIN, INT32_MAX)),
                             static_cast<LONG>(std::clamp<long long>(screenY, INT32_MIN, INT32_MAX))};
    SWindow* window = LookupWindow(state.m_hCapture);
    if (!window)
        window = source;
    *target = window->m_hWnd;
    *x = screenX - window->m_nX;
    *y = screenY - window->m_nY;
    return true;
}

void TranslateKey(const SDL_KeyboardEvent& event)
{
    SKeyCode code = MapSdlKey(event.keysym);
    if (!code.m_nVirtualKey)
        return;
    SState& state = State();
    const bool down = event.type == SDL_KEYDOWN;
    const bool wasDown = AsyncDown(code.m_nSideKey);
    UpdateKeyTable(state.m_KeyAsync, code.m_nVirtualKey, code.m_nSideKey, down);
    const bool alt = (event.keysym.mod & KMOD_ALT) || AsyncDown(VK_MENU);
    const bool ctrl = (event.keysym.mod & KMOD_CTRL) || AsyncDown(VK_CONTROL);
    HWND target = KeyboardTarget(event.windowID);
    if (!target)
        return;
    LPARAM lParam = 1 | (static_cast<LPARAM>(code.m_nScanCode & 0xFF) << 16);
    if (code.m_bExtended)
        lParam |= KF_EXTENDED_BIT;
    if (alt)
        lParam |= KF_ALTDOWN_BIT;
    // Alt combinations (not Ctrl+Alt, which is AltGr) and F10 are system keys.
    const bool system = (alt && !ctrl) || code.m_nVirtualKey == VK_F10;
    UINT message;
    if (down)
    {
        if (event.repeat || wasDown)
            lParam |= KF_REPEAT_BIT;
        message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    }
    else
    {
        lParam |= KF_REPEAT_BIT | KF_UP_BIT;
        message = (system || code.m_nVirtualKey == VK_MENU) ? WM_SYSKEYUP : WM_KEYUP;
    }
    PostToQueue(target, message, static_cast<WPARAM>(code.m_nVirtualKey), lParam);
}

void TranslateText(const SDL_TextInputEvent& event)
{
    HWND target = KeyboardTarget(event.windowID);
    if (!target)
        return;
    // One WM_CHAR per UTF-16 unit: a character outside the BMP arrives as its two surrogates.
    for (char16_t unit : Utf8ToUtf16(event.text))
        PostToQueue(target, WM_CHAR, unit, 1);
}

void TranslateMotion(const SDL_MouseMotionEvent& event)
{
    HWND target;
    long long x, y;
    if (!MousePoint(event.windowID, event.x, event.y, &target, &x, &y))
        return;
    SWindow* window = LookupWindow(target);
    if (!State().m_hCapture && window && x >= 0 && y >= 0 && x < window->m_nWidth && y < window->m_nHeight)
        SendToWindow(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    PostToQueue(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(Coordinate16(x), Coordinate16(y)));
}

void TranslateButton(const SDL_MouseButtonEvent& event)
{
    WPARAM bit;
    int virtualKey;
    UINT downMessage, upMessage;
    switch (event.button)
    {
    case SDL_BUTTON_LEFT:
        bit = MK_LBUTTON, virtualKey = VK_LBUTTON, downMessage = WM_LBUTTONDOWN, upMessage = WM_LBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        bit = MK_MBUTTON, virtualKey = VK_MBUTTON, downMessage = WM_MBUTTONDOWN, upMessage = WM_MBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        bit = MK_RBUTTON, virtualKey = VK_RBUTTON, downMessage = WM_RBUTTONDOWN, upMessage = WM_RBUTTONUP;
        break;
    default:
        return;
    }
    SState& state = State();
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        state.m_dwMouseButtons |= bit;
    else
        state.m_dwMouseButtons &= ~bit;
    SetKeyEntry(state.m_KeyAsync, virtualKey, down);
    HWND target;
    long long x, y;
    if (!MousePoint(event.windowID, event.x, event.y, &target, &x, &y))
        return;
    // Every press is a plain press: the class styles never ask for double clicks.
    PostToQueue(target, down ? downMessage : upMessage, MouseKeyFlags(), MAKELPARAM(Coordinate16(x), Coordinate16(y)));
}

void TranslateWheel(const SDL_MouseWheelEvent& event)
{
    double notches = event.preciseY != 0.0f ? event.preciseY : event.y;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    long long delta = std::llround(notches * WHEEL_DELTA);
    delta = std::clamp<long long>(delta, -32768, 32767);
    if (delta == 0)
        return;
    HWND target;
    long long x, y;
    if (!MousePoint(event.windowID, event.mouseX, event.mouseY, &target, &x, &y))
        return;
    if (LookupWindow(State().m_hFocus))
        target = State().m_hFocus; // the wheel goes to the focus window, as on Win32
    // The wheel message carries the pointer in screen coordinates.
    const POINT& screen = State().m_ptCursor;
    PostToQueue(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), Coordinate16(delta)),
                MAKELPARAM(Coordinate16(screen.x), Coordinate16(screen.y)));
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    SWindow* window = LookupSdlWindow(event.windowID);
    if (!window)
        return;
    HWND hwnd = window->m_hWnd;
    switch (event.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        PostToQueue(hwnd, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (State().m_hActive == hwnd)
            SetFocusWindow(hwnd);
        else
            ActivateWindow(hwnd);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        DeactivateWindow(hwnd);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        OnHostResized(window, event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        OnHostMinimized(window);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        OnHostMaximized(window);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        OnHostRestored(window);
        break;
    case SDL_WINDOWEVENT_MOVED:
        OnHostMoved(window, event.data1, event.data2);
        break;
    default:
        break;
    }
}

// Takes every pending host event, then looks for requests from other copies.
void PumpHost()
{
    if (State().m_bVideo)
    {
        SDL_PumpEvents();
        SDL_Event events[32];
        int n;
        do
        {
            n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            for (int i = 0; i < n; ++i)
                TranslateHostEvent(events[i]);
        } while (n == 32);
    }
    PollInstances(false);
}

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && msg.hwnd != hwnd)
        return false;
    return (filterMin == 0 && filterMax == 0) || (msg.message >= filterMin && msg.message <= filterMax);
}

bool FilterAllows(UINT message, UINT filterMin, UINT filterMax)
{
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

void OnRetrieved(const MSG& msg)
{
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_KEYUP ||
        msg.message == WM_SYSKEYUP)
    {
        int virtualKey = static_cast<int>(msg.wParam & 0xFF);
        bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        UpdateKeyTable(State().m_KeyMessage, virtualKey, SideFromMessage(virtualKey, msg.lParam), down);
    }
    else if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONUP)
    {
        uint8_t* table = State().m_KeyMessage;
        SetKeyEntry(table, VK_LBUTTON, (msg.wParam & MK_LBUTTON) != 0);
        SetKeyEntry(table, VK_RBUTTON, (msg.wParam & MK_RBUTTON) != 0);
        SetKeyEntry(table, VK_MBUTTON, (msg.wParam & MK_MBUTTON) != 0);
    }
}

SHORT KeyStateWord(uint8_t entry)
{
    return static_cast<SHORT>(((entry & 0x80) ? 0x8000 : 0) | (entry & 0x01));
}
} // namespace

void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool atFront)
{
    SState& state = State();
    MSG msg{hwnd, message, wParam, lParam, GetTickCount(), state.m_ptCursor};
    // As on Win32, moves that follow each other for one window are one move, the newest: the game sees about
    // one per frame, and presses and releases keep their place and position between them.
    if (!atFront && message == WM_MOUSEMOVE && !state.m_Queue.empty() && state.m_Queue.back().message == WM_MOUSEMOVE &&
        state.m_Queue.back().hwnd == hwnd)
    {
        state.m_Queue.back() = msg;
        return;
    }
    if (atFront)
        state.m_Queue.push_front(msg);
    else
        state.m_Queue.push_back(msg);
}

void ForgetWindowMessages(HWND hwnd)
{
    SState& state = State();
    state.m_Queue.erase(
        std::remove_if(state.m_Queue.begin(), state.m_Queue.end(), [hwnd](const MSG& msg) { return msg.hwnd == hwnd; }),
        state.m_Queue.end());
    state.m_Timers.erase(std::remove_if(state.m_Timers.begin(), state.m_Timers.end(),
                                        [hwnd](const STimer& timer) { return timer.m_hWnd == hwnd; }),
                         state.m_Timers.end());
}

void TranslateHostEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_QUIT: // a termination signal: end the program through its normal shutdown
        PostQuitMessage(0);
        break;
    default:
        break;
    }
}
} // namespace win32_detail

using namespace win32_detail;

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    PumpHost();
    SState& state = State();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    for (auto it = state.m_Queue.begin(); it != state.m_Queue.end(); ++it)
    {
        if (!Matches(*it, hwnd, filterMin, filterMax))
            continue;
        *msg = *it;
        if (remove)
        {
            state.m_Queue.erase(it);
            OnRetrieved(*msg);
        }
        return TRUE;
    }
    // WM_QUIT comes once the posted messages are gone, whatever the filter.
    if (state.m_bQuit)
    {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.m_nQuitCode), 0, GetTickCount(), state.m_ptCursor};
        if (remove)
            state.m_bQuit = false;
        return TRUE;
    }
    if (FilterAllows(WM_TIMER, filterMin, filterMax))
    {
        DWORD now = GetTickCount();
        for (STimer& timer : state.m_Timers)
        {
            if ((hwnd && timer.m_hWnd != hwnd) || static_cast<int32_t>(now - timer.m_dwDue) < 0)
                continue;
            *msg = MSG{timer.m_hWnd, WM_TIMER,        timer.m_nId, reinterpret_cast<LPARAM>(timer.m_pfProc),
                       now,          state.m_ptCursor};
            if (remove)
                timer.m_dwDue = now + timer.m_nPeriod; // a late timer fires once, not once per missed period
            return TRUE;
        }
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message != WM_KEYDOWN)
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP;
    const int virtualKey = static_cast<int>(msg->wParam);
    const bool ctrl = MessageKeyDown(VK_CONTROL);
    const bool alt = MessageKeyDown(VK_MENU);
    char16_t character = 0;
    switch (virtualKey)
    {
    case VK_BACK:
        character = ctrl ? 0x7F : 0x08;
        break;
    case VK_TAB:
        character = ctrl ? 0 : 0x09;
        break;
    case VK_RETURN:
        character = ctrl ? 0x0A : 0x0D;
        break;
    case VK_ESCAPE:
        character = 0x1B;
        break;
    default:
        // Ctrl+letter gives the control characters 1 to 26; typed text comes from the host as WM_CHAR.
        if (ctrl && !alt && virtualKey >= 'A' && virtualKey <= 'Z')
            character = static_cast<char16_t>(virtualKey - 'A' + 1);
        break;
    }
    if (character)
        PostToQueue(msg->hwnd, WM_CHAR, character, msg->lParam, true);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam)
    {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    State().m_bQuit = true;
    State().m_nQuitCode = exitCode;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !LookupWindow(hwnd))
        return FALSE;
    PostToQueue(hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL WaitMessage()
{
    SState& state = State();
    for (;;)
    {
        PumpHost();
        if (!state.m_Queue.empty() || state.m_bQuit)
            return TRUE;
        DWORD now = GetTickCount();
        Uint32 wait = static_cast<Uint32>(kInstancePollMs);
        for (const STimer& timer : state.m_Timers)
        {
            int32_t left = static_cast<int32_t>(timer.m_dwDue - now);
            if (left <= 0)
                return TRUE;
            wait = std::min<Uint32>(wait, static_cast<Uint32>(left));
        }
        if (state.m_bVideo)
            SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
        else
            SDL_Delay(wait);
        PollInstances(true);
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc)
{
    if (hwnd && !LookupWindow(hwnd))
        return 0;
    SState& state = State();
    if (!hwnd)
        id = state.m_nNextThreadTimer++; // a thread timer gets an id of its own
    // Win32 keeps periods between 10 ms and 0x7FFFFFFF ms.
    milliseconds = std::clamp<UINT>(milliseconds, 10, 0x7FFFFFFF);
    DWORD due = GetTickCount() + milliseconds;
    for (STimer& timer : state.m_Timers)
        if (timer.m_hWnd == hwnd && timer.m_nId == id)
        {
            timer = STimer{hwnd, id, milliseconds, due, proc};
            return id ? id : 1;
        }
    state.m_Timers.push_back(STimer{hwnd, id, milliseconds, due, proc});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& timers = State().m_Timers;
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->m_hWnd == hwnd && it->m_nId == id)
        {
            timers.erase(it);
            return TRUE;
        }
    return FALSE;
}

SHORT GetKeyState(int virtualKey)
{
    uint8_t entry = State().m_KeyMessage[virtualKey & 0xFF];
    // Key events reach only a window: before the first one, the desktop is asked where it can tell.
    if (!State().m_bWindowMade && !(entry & 0x80) && HostKeyHeld(virtualKey))
        entry |= 0x80;
    return KeyStateWord(entry);
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return KeyStateWord(State().m_KeyAsync[virtualKey & 0xFF]) & static_cast<SHORT>(0x8000);
}
