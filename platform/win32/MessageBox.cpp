#include "base/Text.h"
#include "platform/win32/WindowState.h"

#include <cstdio>
#include <string>

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    using namespace win32_detail;
    std::string utf8Text = Utf16ToUtf8(text ? text : u"");
    std::string utf8Caption = Utf16ToUtf8(caption ? caption : u"Error");
    // A box may be behind other windows, or there may be no display at all: the terminal gets it first.
    fprintf(stderr, "%s\n%s\n", utf8Caption.c_str(), utf8Text.c_str());
    fflush(stderr);
    if (State().m_pfMessageBoxHook)
        return State().m_pfMessageBoxHook(owner, text, caption, type);
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    SWindow* window = LookupWindow(owner);
    SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), window ? window->m_pSdlWindow : nullptr);
    return IDOK;
}
