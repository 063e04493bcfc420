// The name a resource keeps for a path: when the shared record's name-skip count (the word
// CManagedWorld::SetResourceMode stores) is -1, the part after the last "\" or, when there is none, the
// last "/"; otherwise the path with that many leading characters skipped (the desktop game uses 0, the
// whole path). Texture names, shader names, model names and the texture cache all compare by it.
#pragma once

struct SSharedInfos;

// A pointer into path (never past its terminator); null for a null path.
const char16_t* ResourceName(const SSharedInfos* sharedInfos, const char16_t* path);

// An owned copy of a name (delete[] it), null for a null name or when no memory is left.
char16_t* CopyName(const char16_t* name);
