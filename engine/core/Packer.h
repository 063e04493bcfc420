// Resource packers: plain files of entries, each a 32-bit data size, a 32-bit name length, the scrambled
// name and the data. There is no header or index in the file; an index is built in memory when a packer
// is opened.
#pragma once

#include "engine/core/PackerFile.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

// The key that scrambles entry names (byte i XOR byte i mod 4 of the little-endian constant). Packers
// scrambled with another key cannot be read; tools/pak uses this same constant.
constexpr uint32_t kPackerNameKey = 0x4D6C7947u;

// Stored names are shorter than this; an entry with a longer name ends the packer, as a truncated header does.
// So does an entry with an empty name: no request can name it, and a file of zeros would be nothing but them.
constexpr uint32_t kPackerMaxName = 260;

// Scrambles or unscrambles (the same operation) n name bytes in place.
inline void PackerScrambleName(char* name, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        name[i] = static_cast<char>(name[i] ^ static_cast<char>(kPackerNameKey >> (8 * (i & 3))));
}

// Opens the packer file "rb" into packer (file, base offset, path) and indexes its names. The record must
// be zeroed or closed. eFAILED when the file does not open or is not a regular file (a folder, a FIFO or a
// device is no packer, and opening a FIFO would wait for a writer). A damaged packer opens with the entries
// before the damage; with a logPath the damage is logged (an empty one: to standard error alone).
RESULT PackerOpen(SPackerFile* packer, const char16_t* path, uint32_t baseOffset = 0,
                  const char16_t* logPath = nullptr);
// Closes the file and frees the index; harmless on a closed packer.
void PackerClose(SPackerFile* packer);
// Positions the packer file on the first data byte of the first entry, in file order, whose name begins
// with the requested one (ASCII letters without case); stores the entry's size and offset and the
// requested name. 0 or eFAILED. This is the shared record's pfGetResPacker. Uses the index when the
// packer has one, else walks the file.
RESULT PackerFindEntry(const char16_t* name, SPackerFile* packer);
// The same lookup by walking the entries from the base offset, seeking over their data; the index gives
// exactly its results.
RESULT PackerFindEntryScan(const char16_t* name, SPackerFile* packer);
