// The one log writer. A line is formatted and written only when its call's enable flag is set; it then
// goes to standard error (our debugger output) and to the log file, which is opened for appending and
// closed again for every line so that each line survives a crash.
//
// Tests may install an observer that sees every call, enabled or not, with its flag: while one is
// installed, disabled lines are formatted too (and still written nowhere).
#pragma once

#include "base/FormatText.h"

#include <cstddef>
#include <cstdint>

// Writes one formatted line; the file is skipped silently when the path is null, empty or unwritable.
uint8_t LogWrite(const char16_t* logPath, const char16_t* line, size_t length);

namespace log_test
{
using PFN_LOG_OBSERVER = void (*)(const char16_t* line, uint8_t enable, void* context);
// Installs the observer (null removes it); it is called before the line is written.
void SetObserver(PFN_LOG_OBSERVER observer, void* context);
} // namespace log_test

namespace log_detail
{
extern log_test::PFN_LOG_OBSERVER g_pfObserver;
// Hands the line to the observer, then writes it when enabled.
uint8_t ObserveAndWrite(const char16_t* logPath, uint8_t enable, const char16_t* line, size_t length);
} // namespace log_detail

template <class... A>
uint8_t LogMessage(const char16_t* logPath, uint8_t enable, const char16_t* format, const A&... args)
{
    const bool observed = log_detail::g_pfObserver != nullptr;
    if (!(enable | observed))
        return 0;
    char16_t line[4096]; // longer lines are cut here
    int n = FormatText(line, 4096, format, args...);
    if (observed)
        return log_detail::ObserveAndWrite(logPath, enable, line, static_cast<size_t>(n));
    return LogWrite(logPath, line, static_cast<size_t>(n));
}

// Where the log file goes: the preferred engine path when the file (or, while it does not exist, its
// folder) can be written; else a file of the same name in the user's state folder (StateFolder) under
// subFolder ("Vyx Adventure/Grimholt"), made when needed, so the lines are not lost to a folder the user
// cannot write, such as a system-wide install. Nothing is created in the preferred place. The preferred
// path stays when the state folder cannot be made either. out holds outSize characters.
void ChooseLogPath(const char16_t* preferred, const char* subFolder, char16_t* out, size_t outSize);
