// A window whose procedure records every message it receives, sent or dispatched.
#pragma once

#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WindowSurface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

struct SRecordedMessage
{
    UINT m_nMessage;
    WPARAM m_wParam;
    LPARAM m_lParam;

    bool operator==(const SRecordedMessage& other) const
    {
        return m_nMessage == other.m_nMessage && m_wParam == other.m_wParam && m_lParam == other.m_lParam;
    }
};

inline void PrintTo(const SRecordedMessage& m, std::ostream* os)
{
    *os << "{0x" << std::hex << m.m_nMessage << ", 0x" << m.m_wParam << ", 0x" << m.m_lParam << std::dec << "}";
}

inline std::vector<SRecordedMessage>& RecordedMessages()
{
    static std::vector<SRecordedMessage> messages;
    return messages;
}

inline LRESULT RecordingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecordedMessages().push_back({message, wParam, lParam});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

constexpr const char16_t* kTestClass = u"Grimholt Test Window";
constexpr UINT WM_USER_TEST = 0x0401; // a message of the test's own

class CPlatformTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        win32_test::Reset();
        RecordedMessages().clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingWndProc;
        wc.lpszClassName = kTestClass;
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void TearDown() override
    {
        win32_test::Reset();
    }

    // A visible, activated window of the test class.
    HWND MakeWindow(DWORD style = 0x06CA0000, int width = 640, int height = 480)
    {
        HWND hwnd = CreateWindowExW(0, kTestClass, u"test", style, 0, 0, width, height, GetDesktopWindow(), nullptr,
                                    nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        Pump();
        RecordedMessages().clear();
        return hwnd;
    }

    static uint32_t SdlId(HWND hwnd)
    {
        SWindowPresentInfo info;
        return GetWindowPresentInfo(hwnd, &info) ? SDL_GetWindowID(info.m_pWindow) : 0;
    }

    // Runs the queue as the program's loop does.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The recorded messages among the given kinds.
    static std::vector<SRecordedMessage> Received(std::initializer_list<UINT> kinds)
    {
        std::vector<SRecordedMessage> result;
        for (const SRecordedMessage& m : RecordedMessages())
            if (std::find(kinds.begin(), kinds.end(), m.m_nMessage) != kinds.end())
                result.push_back(m);
        return result;
    }
};
