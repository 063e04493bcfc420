#include "engine/core/Log.h"

#include "base/HostPath.h"
#include "base/Text.h"

#include <cstdio>
#include <string>

uint8_t LogWrite(const char16_t* logPath, const char16_t* line, size_t length)
{
    std::string text = Utf16ToUtf8(std::u16string_view(line, length));
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
    if (!logPath || !logPath[0])
        return 0;
    FILE* file = OpenEngineFile(logPath, "a");
    if (!file)
        return 0;
    fwrite(text.data(), 1, text.size(), file);
    fflush(file);
    return static_cast<uint8_t>(fclose(file) == 0 ? 0 : 1);
}

namespace
{
void* g_pObserverContext = nullptr;
} // namespace

log_test::PFN_LOG_OBSERVER log_detail::g_pfObserver = nullptr;

void log_test::SetObserver(PFN_LOG_OBSERVER observer, void* context)
{
    g_pObserverContext = context;
    log_detail::g_pfObserver = observer;
}

uint8_t log_detail::ObserveAndWrite(const char16_t* logPath, uint8_t enable, const char16_t* line, size_t length)
{
    // Read once: the observer may remove itself.
    if (log_test::PFN_LOG_OBSERVER observer = g_pfObserver)
        observer(line, enable, g_pObserverContext);
    return enable ? LogWrite(logPath, line, length) : 0;
}
