#include "engine/3d/ResourceName.h"

#include "engine/core/ResourceLoading.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"

#include <new>

const char16_t* ResourceName(const SSharedInfos* sharedInfos, const char16_t* path)
{
    if (!path)
        return nullptr;
    int32_t skip = sharedInfos ? sharedInfos->m_nResourceWord : 0;
    if (skip == -1)
        return GetFileNamePart(path);
    if (skip <= 0)
        return path;
    // A skip longer than the path leaves an empty name rather than reading past the terminator.
    size_t length = WStrLen(path);
    return path + (static_cast<size_t>(skip) < length ? static_cast<size_t>(skip) : length);
}

char16_t* CopyName(const char16_t* name)
{
    if (!name)
        return nullptr;
    const size_t length = WStrLen(name);
    char16_t* copy = new (std::nothrow) char16_t[length + 1];
    if (copy)
        WStrCopy(copy, length + 1, name);
    return copy;
}
