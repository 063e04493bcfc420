#include "engine/core/ResourceLoading.h"

#include "base/FormatText.h"
#include "base/HostPath.h"
#include "engine/core/Log.h"
#include "engine/core/ParamNumbers.h"

#include <cstdio>
#include <cstring>

void ReadResourceName(uint32_t kind, const CParam* param, const char16_t* section, const char16_t* key,
                      const char16_t* defaultName, const SSharedInfos* shared, char16_t (&name)[kMaxPathChars])
{
    name[0] = 0;
    const char16_t* folder = shared ? shared->m_szDataFolder : nullptr;
    if (kind == RES__FILE)
    {
        if (param)
            param->GetPath(section, key, defaultName, name, kMaxPathChars, folder);
        else if (defaultName && defaultName[0])
        {
            WStrCopy(name, folder);
            WStrCat(name, defaultName);
        }
        return;
    }
    if (param)
        param->GetString(section, key, defaultName, name, kMaxPathChars);
    else
        WStrCopy(name, defaultName);
}

RESULT FetchStaticResource(SSharedInfos* shared, const char16_t* name)
{
    if (!shared || !shared->pfGetResStatic)
        return eFAILED;
    return shared->pfGetResStatic(name, &shared->m_StaticResource);
}

RESULT FetchPackerResource(SSharedInfos* shared, const char16_t* name)
{
    if (!shared || !shared->pfGetResPacker)
        return eFAILED;
    return shared->pfGetResPacker(name, &shared->m_MainPacker);
}

RESULT ResourceLoadFailed(SSharedInfos* shared, const char16_t* function, const char16_t* step,
                          const char16_t* loggedName, const char16_t* errorName)
{
    if (!shared)
        return eFAILED;
    LogMessage(shared->m_szLogPath, 1, u"# %s::%s failed! (\"%s\")\n", function, step, loggedName);
    FormatText(shared->m_szErrorText, u"Missing file: %s", errorName);
    return eFAILED;
}

RESULT AutoExistingFromParam(uint32_t kind, const char16_t* section, const char16_t* key, const char16_t* defaultName,
                             const CParam* param, SSharedInfos* shared)
{
    if (!IsResourceKind(kind))
        return eOK;
    if (!shared)
        return eFAILED;
    char16_t name[kMaxPathChars];
    ReadResourceName(kind, param, section, key, defaultName, shared, name);
    const char16_t* step;
    switch (kind)
    {
    case RES__STATIC:
        if (Succeeded(FetchStaticResource(shared, name)))
            return eOK;
        step = u"m_pSharedInfos->pfGetResStatic";
        break;
    case RES__PACKER:
        if (Succeeded(FetchPackerResource(shared, name)))
            return eOK;
        step = u"m_pSharedInfos->pfGetResPacker";
        break;
    default:
        if (FILE* file = OpenEngineFile(name, "rb"))
        {
            fclose(file);
            return eOK;
        }
        step = u"FileOpen";
        break;
    }
    LogMessage(shared->m_szLogPath, 1, u"# AutoExistingFromParam::%s failed! Section:\"%s\" Key:\"%s\"\n", step,
               section, key);
    return eFAILED;
}

char16_t* WStrCutAtLast(char16_t* s, char16_t c)
{
    if (!s)
        return nullptr;
    char16_t* last = nullptr;
    for (char16_t* p = s; *p; ++p)
        if (*p == c)
            last = p;
    if (last)
        *last = 0;
    return last;
}

const char16_t* GetFileNamePart(const char16_t* path)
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

char16_t* GetFileNamePart(char16_t* path)
{
    return const_cast<char16_t*>(GetFileNamePart(static_cast<const char16_t*>(path)));
}

uint32_t WStrReplaceChar(char16_t* s, char16_t from, char16_t to)
{
    uint32_t n = 0;
    if (s)
        for (; *s; ++s)
            if (*s == from)
            {
                *s = to;
                ++n;
            }
    return n;
}

uint32_t WStrCountChar(const char16_t* s, char16_t c)
{
    uint32_t n = 0;
    if (s)
        for (; *s; ++s)
            n += *s == c;
    return n;
}

void ParseSizeFromName(int32_t* width, int32_t* height, const char16_t* name)
{
    int32_t w = -1, h = -1;
    char narrow[kMaxPathChars];
    WideToNarrow(name, narrow);
    if (char* extension = strrchr(narrow, '.'))
    {
        *extension = 0;
        if (const char* p = strrchr(narrow, '.'))
        {
            // ".%dx%d": a number, an "x", a number; what follows does not matter.
            int32_t a, b;
            ++p;
            if (ParseInt32(p, nullptr, a) && *p == 'x')
            {
                ++p;
                if (ParseInt32(p, nullptr, b))
                    w = a, h = b;
            }
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}
