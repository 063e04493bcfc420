// An open resource packer and the entry found in it last. A lookup (pfGetResPacker) that succeeds sets
// m_dwSize and m_nEntryOffset and leaves the file on the entry's first data byte; packer streams read the
// entry through those two fields.
#pragma once

#include <cstdint>
#include <cstdio>

struct SPackerFile
{
    FILE* m_pFile;                 // null when closed
    uint32_t m_dwBaseOffset;       // where the first entry starts
    char16_t m_szPath[260];        // the packer's path
    uint32_t m_dwSize;             // data size of the entry found last
    char16_t m_szName[260];        // requested name of the entry found last
    uint64_t m_nEntryOffset;       // file offset of the first data byte of the entry found last
    struct SPackerIndex* m_pIndex; // the names, read once when the packer is opened (null: none)
    // Counts the moves of the file position by lookups and packer streams, so a stream can tell that the file
    // is still where its last read left it without asking the file. Code that moves the file by other
    // means adds one.
    uint64_t m_nMoves;
};
