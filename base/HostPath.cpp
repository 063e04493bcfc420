#include "base/HostPath.h"

#include "base/Text.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string HostPathFromEngine(const char16_t* enginePath)
{
    std::string path = Utf16ToUtf8(enginePath);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

namespace
{
bool Exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// The entry of folder that matches name without regard to case; the first in byte order when several do,
// so the choice never depends on the order the file system lists them in.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> matches;
    while (dirent* e = readdir(dir))
        if (StrCompareNoCaseA(name.c_str(), e->d_name) == 0)
            matches.emplace_back(e->d_name);
    closedir(dir);
    if (matches.empty())
        return false;
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}
} // namespace

std::string ResolveHostPath(const std::string& hostPath, bool forCreate)
{
    if (hostPath.empty())
        return hostPath;
    if (!forCreate && Exists(hostPath))
        return hostPath;

    // Split into components, remembering whether the path is absolute.
    std::vector<std::string> parts;
    size_t start = 0;
    bool absolute = hostPath[0] == '/';
    while (start <= hostPath.size())
    {
        size_t slash = hostPath.find('/', start);
        if (slash == std::string::npos)
            slash = hostPath.size();
        parts.push_back(hostPath.substr(start, slash - start));
        start = slash + 1;
    }

    std::string result = absolute ? "/" : "";
    bool matching = true; // once a component matches nothing, the rest is taken as given
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part.empty())
        {
            // Doubled or trailing separators: keep them as they were.
            if (i != 0 || !absolute)
                result += last ? "" : "/";
            continue;
        }
        std::string candidate = result + part;
        std::string chosen = part;
        if (matching && part != "." && part != ".." && !(last && forCreate) && !Exists(candidate))
        {
            std::string found;
            if (FindNoCase(result.empty() ? "." : result, part, found))
                chosen = found;
            else
                matching = false;
        }
        result += chosen;
        if (!last)
            result += "/";
    }
    return result;
}

std::string ResolveHostPath(const char16_t* enginePath, bool forCreate)
{
    return ResolveHostPath(HostPathFromEngine(enginePath), forCreate);
}

FILE* OpenEngineFile(const char16_t* enginePath, const char* mode)
{
    if (!enginePath || !*enginePath || !mode)
        return nullptr;
    bool creates = mode[0] == 'w' || mode[0] == 'a';
    std::string path = ResolveHostPath(enginePath, creates);
    if (creates)
    {
        // Appending or rewriting an existing file of another case must reach that file.
        std::string existing = ResolveHostPath(enginePath, false);
        if (Exists(existing))
            path = existing;
    }
    return fopen(path.c_str(), mode);
}

namespace
{
// An XDG base folder: the variable when it holds an absolute path, else the fallback under the home folder.
std::string XdgFolder(const char* variable, const char* underHome)
{
    const char* xdg = getenv(variable);
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = getenv("HOME");
    std::string base;
    if (home && home[0])
        base = home;
    else if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        base = pw->pw_dir;
    if (base.empty())
        return base;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + underHome;
}
} // namespace

std::string AppDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string StateFolder()
{
    return XdgFolder("XDG_STATE_HOME", "/.local/state");
}

std::u16string AppDataFolderW()
{
    return Utf8ToUtf16(AppDataFolder());
}
