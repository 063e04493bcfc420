#include "engine/core/Log.h"

#include "base/HostPath.h"
#include "base/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
// Whether appending to the host file would succeed, without creating it: an existing regular file that
// may be written, or a folder that may be written for a file that is not there yet.
bool CanAppend(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
}

// Makes every missing folder of the path, private to the user as state folders are.
bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void* g_pObserverContext = nullptr;
} // namespace

void ChooseLogPath(const char16_t* preferred, const char* subFolder, char16_t* out, size_t outSize)
{
    WStrCopy(out, outSize, preferred);
    if (!preferred || !preferred[0])
        return;
    std::string existing = ResolveHostPath(preferred, false);
    struct stat st;
    if (CanAppend(stat(existing.c_str(), &st) == 0 ? existing : ResolveHostPath(preferred, true)))
        return;
    std::string state = StateFolder();
    if (state.empty() || state[0] != '/')
        return;
    std::string host = HostPathFromEngine(preferred);
    std::string folder = state + "/" + subFolder;
    std::string fallback = folder + "/" + host.substr(host.rfind('/') + 1);
    std::u16string engine = Utf8ToUtf16(fallback);
    std::replace(engine.begin(), engine.end(), u'/', u'\\');
    if (engine.size() >= outSize || !MakeFolders(folder) || !CanAppend(fallback))
        return; // a path cut short would name another file
    WStrCopy(out, outSize, engine.c_str());
}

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
