// The shell's one service the engine uses: opening a web page in the user's browser.
//
// Only web addresses are ever opened: http:// or https:// (either case), something after the "//", and
// nothing but printable ASCII that can stand in an address (no space, double quote, backquote or
// < > \ ^ { | }). The page opens through SDL_OpenURL, which starts xdg-open without a shell, so no address
// can become a command or a local file.
#pragma once

#include "platform/win32/WinTypes.h"

// SHELLEXECUTEINFOW's mask bits.
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

struct SHELLEXECUTEINFOW
{
    DWORD cbSize; // sizeof(SHELLEXECUTEINFOW)
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb; // "open" (or null, which means the same)
    LPCWSTR lpFile; // the address
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp; // null: no instance is handed back
    HANDLE hProcess;    // null even with SEE_MASK_NOCLOSEPROCESS: the browser is not ours to wait for
};

// Whether the shell may open address: the web-address rule above.
bool IsOpenableWebAddress(LPCWSTR address);

// Opens the info's address in the browser. FALSE (with the last error ERROR_INVALID_PARAMETER) for a bad
// structure, a verb other than "open" or an address the rule refuses; FALSE when no browser could be started
// (said on standard error).
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
