/*
 * Builds the path of a saved-game file under the APPDATA folder and leaves it in the shared
 * record's m_szScratchPath. Build has Create make the folders, composes the path and, unless
 * noMove is set, moves a file named without the "v2" part to it. The scratch path is emptied first
 * and filled last, so a failure leaves it empty.
 */
#include "game/SaveFolder.h"

#include "base/FormatText.h"
#include "base/Text.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/Kernel.h"

namespace
{
constexpr const char16_t* kFolderName = u"Vyx Adventure";

// Formats into out (kMaxPathChars); false when the text does not fit, so a cut path never names another file.
template <class... TArgs> bool FormatPath(char16_t* out, const char16_t* format, const TArgs&... args)
{
    char16_t wide[kMaxPathChars * 4];
    const int length = FormatText(wide, format, args...);
    // The length excludes the terminator, so it must stay below kMaxPathChars to leave room for
    // it.
    if (length < 0 || static_cast<size_t>(length) >= kMaxPathChars)
        return false;
    WStrCopy(out, kMaxPathChars, wide);
    return true;
}

bool CreateOne(const char16_t* path)
{
    return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
} // namespace

RESULT SaveFolder::Create(const char16_t* prefix, const char16_t* applicationName)
{
    char16_t path[kMaxPathChars];
    // CreateDirectoryW makes one level at a time, so the parent folder comes first.
    if (!FormatPath(path, u"%s%s/", prefix, kFolderName) || !CreateOne(path) ||
        !FormatPath(path, u"%s%s/%s/", prefix, kFolderName, applicationName) || !CreateOne(path))
        return eFAILED;
    return eOK;
}

RESULT SaveFolder::Build(SSharedInfos* sharedInfos, const char16_t* applicationName, const char16_t* fileName,
                         uint8_t noMove)
{
    char16_t* out = sharedInfos->m_szScratchPath;
    out[0] = 0;
    char16_t appData[kMaxPathChars];
    const DWORD length = GetEnvironmentVariableW(u"APPDATA", appData, kMaxPathChars);
    // 0 means no value; a result of the buffer's size or more is the size needed, with appData not
    // filled.
    if (length == 0 || length >= kMaxPathChars)
        return eFAILED;
    char16_t prefix[kMaxPathChars];
    char16_t path[kMaxPathChars];
    if (!FormatPath(prefix, u"%s/", appData) || Failed(Create(prefix, applicationName)) ||
        !FormatPath(path, u"%s%s/%s/%s.v2.%s", prefix, kFolderName, applicationName, applicationName, fileName))
        return eFAILED;
    // The move's result is not checked: Build still succeeds with the new path when nothing was
    // moved.
    if (!noMove)
    {
        char16_t old[kMaxPathChars];
        // No old file, or a new one already there: nothing moves.
        if (FormatPath(old, u"%s%s/%s/%s.%s", prefix, kFolderName, applicationName, applicationName, fileName))
            MoveFileW(old, path);
    }
    WStrCopy(out, kMaxPathChars, path);
    return eOK;
}
