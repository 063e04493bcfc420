// The one log writer. A line is formatted and written only when its call's enable flag is set; it then
// goes to standard error (our debugger output) and to the log file, which is opened for appending and
// closed again for every line so that each line survives a crash.
#pragma once

#include "base/FormatText.h"

#include <cstdint>

// Writes one formatted line; the file is skipped silently when the path is null, empty or unwritable.
uint8_t LogWrite(const char16_t* logPath, const char16_t* line, size_t length);

template <class... A> uint8_t LogMessage(const char16_t* logPath, uint8_t enable, const char16_t* format, const A&... args)
{
    if (!enable)
        return 0;
    char16_t line[4096]; // longer lines are cut here
    int n = FormatText(line, 4096, format, args...);
    return LogWrite(logPath, line, static_cast<size_t>(n));
}
