// The file boundary. Engine paths keep their backslashes and are UTF-16 in memory; this turns them into
// host paths (UTF-8, "/" separators). Data sets come from a case-insensitive file system, so a loose
// file that is not found under its exact name is looked up again one component at a time, ignoring case.
#pragma once

#include <cstdio>
#include <string>

// Separators and UTF-8 only; "." and ".." are kept as they are.
std::string HostPathFromEngine(const char16_t* enginePath);

// The exact path when it exists; otherwise each missing component is replaced by an entry of its folder
// that matches it without regard to ASCII case. With forCreate the last component (the file to be made)
// is kept as given and only its folders are matched. Components that match nothing stay as given.
std::string ResolveHostPath(const std::string& hostPath, bool forCreate = false);
std::string ResolveHostPath(const char16_t* enginePath, bool forCreate = false);

// fopen of an engine path through ResolveHostPath; modes that write or append resolve for creation.
FILE* OpenEngineFile(const char16_t* enginePath, const char* mode);

// The user's application-data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// No trailing separator. Empty when neither can be found.
std::string AppDataFolder();
std::u16string AppDataFolderW();
// The user's folder for state such as logs: $XDG_STATE_HOME when it is an absolute path, else
// ~/.local/state. No trailing separator. Empty when neither can be found.
std::string StateFolder();
