#include "engine/3d/ResourceName.h"

#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"

const char16_t* FileNamePart(const char16_t* path)
{
    if (!path)
        return nullptr;
    const char16_t* backslash = nullptr;
    const char16_t* slash = nullptr;
    for (const char16_t* p = path; *p; ++p)
    {
        if (*p == u'\\')
            backslash = p;
        else if (*p == u'/')
            slash = p;
    }
    if (backslash)
        return backslash + 1;
    if (slash)
        return slash + 1;
    return path;
}

const char16_t* ResourceName(const SSharedInfos* sharedInfos, const char16_t* path)
{
    if (!path)
        return nullptr;
    int32_t skip = sharedInfos ? sharedInfos->m_nResourceWord : 0;
    if (skip == -1)
        return FileNamePart(path);
    if (skip <= 0)
        return path;
    // A skip longer than the path leaves an empty name rather than reading past the terminator.
    size_t length = WStrLen(path);
    return path + (static_cast<size_t>(skip) < length ? static_cast<size_t>(skip) : length);
}
