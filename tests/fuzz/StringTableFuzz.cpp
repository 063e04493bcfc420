// Drives the string-table reader, the strings manager's joined tables and its symbol file with arbitrary
// bytes. The first two bytes give where the rest splits into a language table and its commons table; the
// rest is also read as one table, and its second part as a symbol file.
#include "base/BinaryIO.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/ResourceLoading.h"
#include "engine/core/SharedInfos.h"
#include "engine/media/StringsManager.h"
#include "tests/support/BareManagedWorld.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace
{
const uint8_t* g_pData;
size_t g_nSplit, g_nSize;

// The language table is the input up to the split, its commons table and the symbol file the rest.
RESULT GetBlock(const char16_t* name, SStaticResource* resource)
{
    const bool own = std::u16string_view(name).find(u".commons") == std::u16string_view::npos &&
                     std::u16string_view(name).find(u"_symbols") == std::u16string_view::npos;
    resource->m_pAddress = own ? g_pData : g_pData + g_nSplit;
    resource->m_dwSize = static_cast<uint32_t>(own ? g_nSplit : g_nSize - g_nSplit);
    return resource->m_dwSize ? eOK : eFAILED;
}

// Every string of the table ends inside it.
void CheckTable(const SStringTable& table)
{
    for (uint32_t i = 0; i < table.Count(); ++i)
        if (table.m_Offsets[i] >= table.m_Text.size() || table.m_Text.back() != 0)
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t split = ReadLE16(data);
    data += 2;
    size -= 2;
    {
        CMemoryStream stream(STREAM_READ, data, static_cast<uint32_t>(size));
        SStringTable table;
        if (size && Succeeded(stream.Open()) && Succeeded(ReadStringTable(stream, table)))
            CheckTable(table);
    }

    static CBareManagedWorld* world = [] {
        auto* w = new CBareManagedWorld;
        w->SetResourceMode(RES__STATIC << 12, u"Fuzz", u"Fuzz", u"", 0);
        w->m_pSharedInfos->pfGetResStatic = GetBlock;
        return w;
    }();
    g_pData = data;
    g_nSize = size;
    g_nSplit = split % (size + 1);
    CStringsManager strings(world->m_pSharedInfos);
    if (Succeeded(strings.OnRawLanguage(0, u"strings/", 0)))
    {
        // Each string of the joined table ends inside its text (the address sanitizer watches the walk).
        for (uint32_t i = 0; i < strings.m_nStrings; ++i)
        {
            const char16_t* s = strings.GetString(int32_t(i));
            volatile size_t n = 0;
            while (s[n])
                n = n + 1;
        }
        (void)strings.GetGameString(int32_t(strings.m_nStrings));
    }
    if (Succeeded(strings.OnRawSymbols(2, u"strings/")))
    {
        char16_t text[] = u"Ab|#\\,%$\u00E9\u0100\u0101\u4E2D";
        strings.EncodeText(text);
        strings.DecodeText(text);
        strings.SetLineBreakRules(2);
    }
    return 0;
}
