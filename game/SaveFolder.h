// Where the options file and the saved games live: "Vyx Adventure/<application>/" in the user's
// application-data folder (APPDATA), each file named "<application>.v2.<file name>". Files of the older
// naming ("<application>.<file name>") move to the new name the first time they are read.
#pragma once

#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;

namespace SaveFolder
{
// Makes the two folder levels under prefix (the APPDATA value and "/"); one that exists already is fine.
// eFAILED when either cannot be made.
RESULT Create(const char16_t* prefix, const char16_t* applicationName);
// The path of fileName in the save folder, in the shared record's scratch path, after making the folders.
// Unless noMove is set, a file of the older name moves to it first (never over a file of the new name).
// eFAILED, with an empty scratch path, when APPDATA is empty, a folder cannot be made or the path does not
// fit.
RESULT Build(SSharedInfos* sharedInfos, const char16_t* applicationName, const char16_t* fileName, uint8_t noMove);
} // namespace SaveFolder
