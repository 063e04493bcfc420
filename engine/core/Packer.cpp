#include "engine/core/Packer.h"

#include "base/BinaryIO.h"
#include "base/HostPath.h"
#include "base/Text.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The names of a packer in file order, with an ordering by folded name so that a lookup finds the range
// of names beginning with the request by binary search, and a minimum tree over that ordering that gives
// the earliest entry of the range.
struct SPackerIndex
{
    struct SEntry
    {
        uint64_t m_nDataOffset;
        uint32_t m_dwSize;
        uint32_t m_nNameOffset; // into m_Names
        uint32_t m_nNameLength;
    };
    std::vector<SEntry> m_Entries;  // file order
    std::string m_Names;            // folded names, back to back
    std::vector<uint32_t> m_Sorted; // entry numbers by folded name, then file order
    std::vector<uint32_t> m_Tree;   // bottom-up minimum tree over m_Sorted (leaves at m_Sorted.size())
};

namespace
{
uint64_t FileSize(FILE* file)
{
    off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return 0;
    off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

struct SEntryHeader
{
    uint32_t m_dwSize;
    uint32_t m_nNameLength;
    uint64_t m_nDataOffset;
    char m_Name[kPackerMaxName];
};

// Reads the entry header at offset (the file is there) and unscrambles its name. false at the end of the
// packer or at damage: a short header or name, an empty name or one of kPackerMaxName bytes or more, or
// data that runs past the end of the file. Leaves the file on the entry's first data byte.
bool ReadEntryHeader(FILE* file, uint64_t offset, uint64_t fileSize, SEntryHeader& entry)
{
    uint8_t head[8];
    if (fread(head, 1, sizeof head, file) != sizeof head)
        return false;
    entry.m_dwSize = ReadLE32(head);
    entry.m_nNameLength = ReadLE32(head + 4);
    if (entry.m_nNameLength == 0 || entry.m_nNameLength >= kPackerMaxName)
        return false;
    if (fread(entry.m_Name, 1, entry.m_nNameLength, file) != entry.m_nNameLength)
        return false;
    PackerScrambleName(entry.m_Name, entry.m_nNameLength);
    entry.m_nDataOffset = offset + sizeof head + entry.m_nNameLength;
    return entry.m_nDataOffset + entry.m_dwSize <= fileSize;
}

// The request narrowed as the engine narrows names (low byte of each character). false when it is too
// long for any stored name to begin with it.
bool NarrowRequest(const char16_t* name, char (&request)[kPackerMaxName], size_t& length)
{
    if (!WideToNarrow(name, request))
        return false;
    length = StrLenA(request);
    return true;
}

bool BeginsWith(const char* stored, uint32_t storedLength, const char* request, size_t length)
{
    if (storedLength < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (ToLowerAsciiA(stored[i]) != ToLowerAsciiA(request[i]))
            return false;
    return true;
}

RESULT Found(SPackerFile* packer, const char16_t* name, uint32_t size, uint64_t dataOffset)
{
    packer->m_dwSize = size;
    packer->m_nEntryOffset = dataOffset;
    WStrCopy(packer->m_szName, name);
    return eOK;
}

// Ordering of a folded stored name against a folded request: <0 before every name that begins with the
// request, 0 for those names, >0 after them. The names that begin with the request are contiguous.
int ComparePrefix(const char* stored, uint32_t storedLength, const char* request, size_t length)
{
    size_t n = std::min<size_t>(storedLength, length);
    int c = n ? memcmp(stored, request, n) : 0;
    if (c != 0)
        return c;
    return storedLength < length ? -1 : 0;
}

constexpr uint64_t kUndamaged = UINT64_MAX;

// The names from base on. damage: the offset of the entry that ends the packer early, else kUndamaged.
SPackerIndex* BuildIndex(FILE* file, uint64_t base, uint64_t& damage)
{
    auto index = std::make_unique<SPackerIndex>();
    uint64_t fileSize = FileSize(file);
    damage = kUndamaged;
    SEntryHeader entry;
    for (uint64_t offset = base; offset < fileSize && index->m_Entries.size() < UINT32_MAX;)
    {
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0 || !ReadEntryHeader(file, offset, fileSize, entry))
        {
            damage = offset;
            break;
        }
        for (uint32_t i = 0; i < entry.m_nNameLength; ++i)
            entry.m_Name[i] = ToLowerAsciiA(entry.m_Name[i]);
        if (index->m_Names.size() > UINT32_MAX - entry.m_nNameLength)
            break;
        index->m_Entries.push_back(
            {entry.m_nDataOffset, entry.m_dwSize, static_cast<uint32_t>(index->m_Names.size()), entry.m_nNameLength});
        index->m_Names.append(entry.m_Name, entry.m_nNameLength);
        offset = entry.m_nDataOffset + entry.m_dwSize;
    }

    const size_t n = index->m_Entries.size();
    index->m_Sorted.resize(n);
    for (size_t i = 0; i < n; ++i)
        index->m_Sorted[i] = static_cast<uint32_t>(i);
    const char* names = index->m_Names.data();
    const auto& entries = index->m_Entries;
    std::sort(index->m_Sorted.begin(), index->m_Sorted.end(), [&](uint32_t a, uint32_t b) {
        const auto &ea = entries[a], &eb = entries[b];
        size_t common = std::min(ea.m_nNameLength, eb.m_nNameLength);
        int c = common ? memcmp(names + ea.m_nNameOffset, names + eb.m_nNameOffset, common) : 0;
        if (c != 0)
            return c < 0;
        if (ea.m_nNameLength != eb.m_nNameLength)
            return ea.m_nNameLength < eb.m_nNameLength;
        return a < b;
    });
    index->m_Tree.resize(2 * n);
    std::copy(index->m_Sorted.begin(), index->m_Sorted.end(), index->m_Tree.begin() + n);
    for (size_t i = n; i-- > 1;)
        index->m_Tree[i] = std::min(index->m_Tree[2 * i], index->m_Tree[2 * i + 1]);
    return index.release();
}

RESULT FindIndexed(const char16_t* name, SPackerFile* packer)
{
    ++packer->m_nMoves;
    const SPackerIndex& index = *packer->m_pIndex;
    char request[kPackerMaxName];
    size_t length;
    if (!NarrowRequest(name, request, length))
        return eFAILED;
    for (size_t i = 0; i < length; ++i)
        request[i] = ToLowerAsciiA(request[i]);

    const char* names = index.m_Names.data();
    auto compare = [&](uint32_t e) {
        const auto& entry = index.m_Entries[e];
        return ComparePrefix(names + entry.m_nNameOffset, entry.m_nNameLength, request, length);
    };
    auto first =
        std::partition_point(index.m_Sorted.begin(), index.m_Sorted.end(), [&](uint32_t e) { return compare(e) < 0; });
    auto last = std::partition_point(first, index.m_Sorted.end(), [&](uint32_t e) { return compare(e) == 0; });
    if (first == last)
        return eFAILED;

    // The earliest entry in file order among [first, last).
    const size_t n = index.m_Sorted.size();
    size_t lo = static_cast<size_t>(first - index.m_Sorted.begin()) + n;
    size_t hi = static_cast<size_t>(last - index.m_Sorted.begin()) + n;
    uint32_t best = UINT32_MAX;
    for (; lo < hi; lo >>= 1, hi >>= 1)
    {
        if (lo & 1)
            best = std::min(best, index.m_Tree[lo++]);
        if (hi & 1)
            best = std::min(best, index.m_Tree[--hi]);
    }
    const auto& entry = index.m_Entries[best];
    if (fseeko(packer->m_pFile, static_cast<off_t>(entry.m_nDataOffset), SEEK_SET) != 0)
        return eFAILED;
    return Found(packer, name, entry.m_dwSize, entry.m_nDataOffset);
}
// Opens path for reading only when it is a regular file. The open does not wait, so a FIFO is refused
// instead of waiting for a writer.
FILE* OpenRegularFile(const char16_t* path)
{
    if (!path || !*path)
        return nullptr;
    const int fd = open(ResolveHostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    FILE* file = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fcntl(fd, F_SETFL, 0) == 0)
        file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}
} // namespace

RESULT PackerOpen(SPackerFile* packer, const char16_t* path, uint32_t baseOffset, const char16_t* logPath)
{
    if (!packer)
        return eFAILED;
    PackerClose(packer);
    WStrCopy(packer->m_szPath, path);
    packer->m_dwBaseOffset = baseOffset;
    packer->m_pFile = OpenRegularFile(path);
    if (!packer->m_pFile)
        return eFAILED;
    uint64_t damage = kUndamaged;
    try
    {
        packer->m_pIndex = BuildIndex(packer->m_pFile, baseOffset, damage);
    }
    catch (const std::bad_alloc&)
    {
        packer->m_pIndex = nullptr; // lookups walk the file instead
    }
    if (damage != kUndamaged)
        LogMessage(logPath, logPath != nullptr,
                   u"# PackerOpen: \"%s\" is damaged at byte %llu; only the entries before it are read !!!\n",
                   packer->m_szPath, static_cast<unsigned long long>(damage));
    return eOK;
}

void PackerClose(SPackerFile* packer)
{
    if (!packer)
        return;
    if (packer->m_pFile)
        fclose(packer->m_pFile);
    packer->m_pFile = nullptr;
    ++packer->m_nMoves;
    delete packer->m_pIndex;
    packer->m_pIndex = nullptr;
}

RESULT PackerFindEntry(const char16_t* name, SPackerFile* packer)
{
    if (!name || !packer || !packer->m_pFile)
        return eFAILED;
    if (packer->m_pIndex)
        return FindIndexed(name, packer);
    return PackerFindEntryScan(name, packer);
}

RESULT PackerFindEntryScan(const char16_t* name, SPackerFile* packer)
{
    if (!name || !packer || !packer->m_pFile)
        return eFAILED;
    char request[kPackerMaxName];
    size_t length;
    if (!NarrowRequest(name, request, length))
        return eFAILED;
    ++packer->m_nMoves;
    FILE* file = packer->m_pFile;
    uint64_t fileSize = FileSize(file);
    uint64_t offset = packer->m_dwBaseOffset;
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return eFAILED;
    SEntryHeader entry;
    while (offset < fileSize && ReadEntryHeader(file, offset, fileSize, entry))
    {
        if (BeginsWith(entry.m_Name, entry.m_nNameLength, request, length))
            return Found(packer, name, entry.m_dwSize, entry.m_nDataOffset);
        if (fseeko(file, static_cast<off_t>(entry.m_dwSize), SEEK_CUR) != 0)
            return eFAILED;
        offset = entry.m_nDataOffset + entry.m_dwSize;
    }
    return eFAILED;
}
