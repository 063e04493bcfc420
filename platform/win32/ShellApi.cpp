#include "platform/win32/ShellApi.h"

#include "base/Text.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WindowState.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace win32_detail;

namespace
{
// A character that may stand in an address: printable ASCII without the space and the characters a shell or
// an HTML attribute would give a meaning of their own.
bool IsAddressChar(char16_t c)
{
    if (c < 0x21 || c > 0x7E)
        return false;
    switch (c)
    {
    case u'"':
    case u'`':
    case u'<':
    case u'>':
    case u'\\':
    case u'^':
    case u'{':
    case u'|':
    case u'}':
        return false;
    default:
        return true;
    }
}

// SDL starts xdg-open from a child of a child and cannot tell when it is missing, so the search it will do
// is made first.
bool IsOnPath(const char* program)
{
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        if (access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

bool IsOpenableWebAddress(LPCWSTR address)
{
    if (!address)
        return false;
    size_t start = 0;
    if (WStrNCompareNoCase(address, u"http://", 7) == 0)
        start = 7;
    else if (WStrNCompareNoCase(address, u"https://", 8) == 0)
        start = 8;
    else
        return false;
    if (!address[start])
        return false;
    for (const char16_t* c = address; *c; ++c)
        if (!IsAddressChar(*c))
            return false;
    return true;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) ||
        (info->lpVerb && WStrCompareNoCase(info->lpVerb, u"open") != 0) || !IsOpenableWebAddress(info->lpFile))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hInstApp = nullptr;
    info->hProcess = nullptr;
    if (PFN_SHELL_EXECUTE hook = State().m_pfShellExecuteHook)
    {
        hook(info->lpFile);
        return TRUE;
    }
    // The address is checked, so it is plain ASCII; SDL starts xdg-open with it as its one argument.
    const std::string address = Utf16ToUtf8(info->lpFile);
    // The address is not said: it may carry what only the user should see.
    if (!IsOnPath("xdg-open"))
    {
        fprintf(stderr, "# ShellExecuteExW: the web page cannot be opened: xdg-open is not installed\n");
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (SDL_OpenURL(address.c_str()) != 0)
    {
        fprintf(stderr, "# ShellExecuteExW: the web page cannot be opened: %s\n", SDL_GetError());
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
