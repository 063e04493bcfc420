#include "base/Text.h"
#include "platform/win32/WindowState.h"

#include <cstdio>
#include <string>

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    using namespace win32_detail;
    if (State().m_pfMessageBoxHook)
        return State().m_pfMessageBoxHook(owner, text, caption, type);
    std::string utf8Text = Utf16ToUtf8(text ? text : u"");
    std::string utf8Caption = Utf16ToUtf8(caption ? caption : u"Error");
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    SWindow* window = LookupWindow(owner);
    if (SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(),
                                 window ? window->m_pSdlWindow : nullptr) != 0)
    {
        // No display to show it on: the box goes to standard error, so the reason is never lost.
        fprintf(stderr, "%s\n%s\n", utf8Caption.c_str(), utf8Text.c_str());
        fflush(stderr);
    }
    return IDOK;
}
