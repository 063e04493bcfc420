// The process entry: it starts in the executable's folder, so that "Data_full_Win32\" resolves beside the
// program as on Windows, and hands the command line to the Win32-shaped entry.
#include "base/Text.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinUser.h"
#include "shell/WinMain.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace
{
void EnterExecutableFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = 0;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return;
    folder.resize(slash == 0 ? 1 : slash);
    if (chdir(folder.c_str()) != 0)
        return; // the working folder stays; the data folder is then looked for there
}

// The arguments after the program's name, as one line; an argument with blanks (or an empty one) is quoted.
std::u16string CommandLine(int argc, char** argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line += u' ';
        std::u16string argument = Utf8ToUtf16(argv[i]);
        if (argument.empty() || argument.find_first_of(u" \t") != std::u16string::npos)
            line += u'"' + argument + u'"';
        else
            line += argument;
    }
    return line;
}
} // namespace

int main(int argc, char** argv)
{
    EnterExecutableFolder();
    std::u16string commandLine = CommandLine(argc, argv);
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
