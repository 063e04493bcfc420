// Loading named resources from the source the build uses, and small string helpers for names and paths.
//
// Every loader follows one pattern: read the name from a parameter key, fetch the resource from the source
// kind (a memory block through pfGetResStatic, the main packer through pfGetResPacker, or a file under the
// data folder), hand it to the target's matching load operation, and on failure log
// "# <function>::<step> failed! ("<name>")" and store "Missing file: <name>" as the error text.
#pragma once

#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"

#include <cstdint>

// Resource source kinds: bits 12-15 of the world's resource word (bits 0-3 for the charset font pages).
enum EResourceKind : uint32_t
{
    RES__STATIC = 1,
    RES__PACKER = 2,
    RES__FILE = 4,
};

// ---- the shared pattern of the AutoLoad* family ----

// What one family member logs: its own name and the name of each source kind's load step.
struct SAutoLoadSteps
{
    const char16_t* m_szFunction;    // e.g. u"AutoLoadTextureFromParam"
    const char16_t* m_szFromAddress; // kind 1, e.g. u"MakeTextureFromAddress"
    const char16_t* m_szFromPacker;  // kind 2
    const char16_t* m_szFromFile;    // kind 4
};

inline bool IsResourceKind(uint32_t kind)
{
    return kind == RES__STATIC || kind == RES__PACKER || kind == RES__FILE;
}

// The resource name of a parameter key: for kinds 1 and 2 the key's string value (the default when the
// key is missing), for kind 4 the data folder followed by the key's path value or the default. With kind 4,
// a missing key and an empty default leave name empty. A null parameter file counts as one without the key.
void ReadResourceName(uint32_t kind, const CParam* param, const char16_t* section, const char16_t* key,
                      const char16_t* defaultName, const SSharedInfos* shared, char16_t (&name)[kMaxPathChars]);

// Kind 1: the block through pfGetResStatic into the record's static resource; eFAILED without the callback.
RESULT FetchStaticResource(SSharedInfos* shared, const char16_t* name);
// Kind 2: positions the main packer (never the external one) on the entry; eFAILED without the callback.
RESULT FetchPackerResource(SSharedInfos* shared, const char16_t* name);

// The failure of one load step: logs "# function::step failed! ("loggedName")\n" (always written) and
// stores "Missing file: errorName" as the error text. Returns eFAILED.
RESULT ResourceLoadFailed(SSharedInfos* shared, const char16_t* function, const char16_t* step,
                          const char16_t* loggedName, const char16_t* errorName);

// The three ways once the name is known. name is the resource name (a path for kind 4); the error text
// names errorName. The target's operations:
//   fromAddress(const void* address, uint32_t size, const char16_t* name) -> RESULT
//   fromPacker(SPackerFile* mainPacker) -> RESULT
//   fromFile(const char16_t* path) -> RESULT
// Kinds other than 1, 2 and 4 load nothing and succeed.
template <class FromAddress, class FromPacker, class FromFile>
RESULT AutoLoadResource(uint32_t kind, const SAutoLoadSteps& steps, SSharedInfos* shared, const char16_t* name,
                        const char16_t* errorName, FromAddress&& fromAddress, FromPacker&& fromPacker,
                        FromFile&& fromFile)
{
    if (!IsResourceKind(kind))
        return eOK;
    if (!shared)
        return eFAILED;
    switch (kind)
    {
    case RES__STATIC:
        if (Failed(FetchStaticResource(shared, name)) ||
            Failed(fromAddress(shared->m_StaticResource.m_pAddress, shared->m_StaticResource.m_dwSize, name)))
            return ResourceLoadFailed(shared, steps.m_szFunction, steps.m_szFromAddress, name, errorName);
        return eOK;
    case RES__PACKER:
        if (Failed(FetchPackerResource(shared, name)) || Failed(fromPacker(&shared->m_MainPacker)))
            return ResourceLoadFailed(shared, steps.m_szFunction, steps.m_szFromPacker, name, errorName);
        return eOK;
    default:
        if (Failed(fromFile(name)))
            return ResourceLoadFailed(shared, steps.m_szFunction, steps.m_szFromFile, name, errorName);
        return eOK;
    }
}

// The pattern with the name read from a parameter key (ReadResourceName).
template <class FromAddress, class FromPacker, class FromFile>
RESULT AutoLoadResourceFromParam(uint32_t kind, const SAutoLoadSteps& steps, const CParam* param,
                                 const char16_t* section, const char16_t* key, const char16_t* defaultName,
                                 SSharedInfos* shared, FromAddress&& fromAddress, FromPacker&& fromPacker,
                                 FromFile&& fromFile)
{
    if (!IsResourceKind(kind))
        return eOK;
    char16_t name[kMaxPathChars];
    ReadResourceName(kind, param, section, key, defaultName, shared, name);
    return AutoLoadResource(kind, steps, shared, name, name, fromAddress, fromPacker, fromFile);
}

// ---- family members ----

// Tests only that the resource of a parameter key exists (kind 4: the file opens "rb" and is closed
// again). Logs the section and key on failure but stores no error text. 0 or eFAILED; 0 for other kinds.
RESULT AutoExistingFromParam(uint32_t kind, const char16_t* section, const char16_t* key, const char16_t* defaultName,
                             const CParam* param, SSharedInfos* shared);

// ---- string utilities (on terminated strings) ----

// Ends the string at the last occurrence of c and returns its position; null (string unchanged) when absent.
char16_t* WStrCutAtLast(char16_t* s, char16_t c);
// The part after the last "\", else after the last "/", else the whole path; null for null.
const char16_t* GetFileNamePart(const char16_t* path);
char16_t* GetFileNamePart(char16_t* path);
// Replaces every from by to in place; returns the number replaced.
uint32_t WStrReplaceChar(char16_t* s, char16_t from, char16_t to);
uint32_t WStrCountChar(const char16_t* s, char16_t c);
// A picture name carrying its size before the extension, "name.WIDTHxHEIGHT.ext": (width, height), else
// (-1, -1). Only the last part before the extension counts: "a.1024x256.30.3.png" gives (-1, -1).
void ParseSizeFromName(int32_t* width, int32_t* height, const char16_t* name);
