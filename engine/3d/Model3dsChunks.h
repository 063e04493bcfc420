// The chunk tree of a 3DS file, walked before lib3ds reads it. lib3ds 1.3 trusts the file: a chunk of length
// 0 makes it read the same chunk for ever, a face naming a point past the mesh's points reads outside the
// point list, a material group naming a face past the faces writes outside the face list, and its counts are
// followed past the end of their chunk. The walk follows every chunk lib3ds reads, bounded by the file, and
// checks the numbers it relies on.
#pragma once

#include <cstddef>
#include <cstdint>

// false, with the reason, when lib3ds must not be given the bytes.
bool Check3dsChunks(const uint8_t* data, size_t size, const char** reason);
