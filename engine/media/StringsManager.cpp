#include "engine/media/StringsManager.h"

#include "base/BinaryIO.h"
#include "base/FormatText.h"
#include "engine/core/Languages.h"
#include "engine/core/Log.h"
#include "engine/world/ManagedWorld.h"
#include "engine/core/ResourceLoading.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "base/Text.h"
#include "platform/win32/Kernel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace
{
constexpr uint8_t kTableUnitSize = 2; // both size bytes of a table header
constexpr const char16_t* kIndexedSuffix = u".utf8.indexed.ucs2.raw";
constexpr const char16_t* kPlainSuffix = u".utf8.ucs2.raw";
constexpr const char16_t* kSymbolFile = u"_symbols.utf8.indexed.ucs2.raw";
constexpr const char16_t* kMissingString = u"MISSING STRING !!!";
constexpr const char16_t* kMissingGameString = u"MISSING GAME STRING !!!";
constexpr int32_t kIndexedMode = 2; // the paged font's font type

constexpr std::array<uint16_t, kSymbolCount> MakeBuiltinSymbols()
{
    std::array<uint16_t, kSymbolCount> symbols{};
    for (uint32_t c = 0; c < 256; ++c)
    {
        const bool drawn = c == 10 || c == 13 || (c >= 32 && c <= 126) || (c >= 161 && c <= 163) || c == 165 ||
                           c == 167 || c == 169 || c == 171 || c == 174 || (c >= 176 && c <= 179) || c == 181 ||
                           c >= 185;
        symbols[c] = static_cast<uint16_t>(drawn ? c : 32);
    }
    symbols[256] = 0;
    return symbols;
}
constexpr std::array<uint16_t, kSymbolCount> kBuiltinSymbols = MakeBuiltinSymbols();

// Converts 16-bit units read as they lay in the file (little-endian) to the machine's order.
template <class T> void FromLittleEndian(std::vector<T>& units)
{
    static_assert(sizeof(T) == 2, "16-bit units");
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        for (T& u : units)
            u = static_cast<T>(SwapBytes16(static_cast<uint16_t>(u)));
}
} // namespace

const uint16_t* BuiltinSymbols()
{
    return kBuiltinSymbols.data();
}

// ---- String-table files ----

bool ReadStringTableHeader(CBinaryReader& reader, SStringTableHeader& header)
{
    uint8_t characterSize = 0, offsetSize = 0;
    return reader.U8(characterSize) && characterSize == kTableUnitSize && reader.U32(header.m_nCharacters) &&
           reader.U8(offsetSize) && offsetSize == kTableUnitSize && reader.U32(header.m_nStrings);
}

RESULT ReadStringTable(CStream& stream, SStringTable& table)
{
    table = SStringTable();
    CStreamSource source(stream);
    CBinaryReader reader(source);
    SStringTableHeader header;
    if (!ReadStringTableHeader(reader, header))
        return eFAILED;
    const uint32_t characters = header.m_nCharacters, strings = header.m_nStrings;
    // A table without strings is read no further: its text could never be reached.
    if (strings == 0)
        return eOK;
    if (characters == 0 || !reader.CanHold(uint64_t(characters) + strings, kTableUnitSize))
        return eFAILED;
    std::vector<char16_t> text(characters);
    std::vector<uint16_t> offsets(strings);
    if (!reader.Bytes(text.data(), text.size() * kTableUnitSize) ||
        !reader.Bytes(offsets.data(), offsets.size() * kTableUnitSize))
        return eFAILED;
    FromLittleEndian(text);
    FromLittleEndian(offsets);
    // Every string must end inside the text: the last character is a terminator and no string starts
    // beyond it.
    if (text.back() != 0)
        return eFAILED;
    for (const uint16_t offset : offsets)
        if (offset >= characters)
            return eFAILED;
    table.m_Text = std::move(text);
    table.m_Offsets = std::move(offsets);
    return eOK;
}

bool MakeResourcePath(const CManagedWorld& world, const char16_t* folder, const char16_t* file, char16_t* out)
{
    // A file of the data folder in file mode; a name in the static block or the packers otherwise.
    const char16_t* dataFolder =
        world.ResourceKind() == RES__FILE && world.m_pSharedInfos ? world.m_pSharedInfos->m_szDataFolder : u"";
    out[0] = 0;
    // A path cut short would name another resource.
    if (WStrLen(dataFolder) + WStrLen(folder) + WStrLen(file) >= kMaxPathChars)
        return false;
    FormatText(out, kMaxPathChars, u"%s%s%s", dataFolder, folder ? folder : u"", file ? file : u"");
    return true;
}

// ---- Languages ----

uint32_t LanguageIndexFromLangId(uint16_t langId)
{
    // Every language but Spanish by its ids; Spanish is the neutral id and the countries 0x040A to 0x500A
    // (sublanguages 1 to 20).
    static constexpr struct
    {
        uint16_t m_wLangId;
        uint8_t m_nLanguage;
    } kLangIds[] = {
        {0x000C, 1},  {0x040C, 1},  {0x080C, 1}, {0x0C0C, 1}, {0x100C, 1}, {0x140C, 1}, // fr
        {0x0007, 3},  {0x0407, 3},  {0x0807, 3}, {0x0C07, 3}, {0x1007, 3}, {0x1407, 3}, // de
        {0x0010, 4},  {0x0410, 4},  {0x0810, 4},                                        // it
        {0x0011, 5},  {0x0411, 5},                                                      // jp
        {0x0004, 6},  {0x0404, 6},  {0x0804, 6}, {0x0C04, 6}, {0x1004, 6},              // ch
        {0x0012, 7},  {0x0412, 7},                                                      // ko
        {0x0019, 8},  {0x0419, 8},                                                      // ru
        {0x0413, 9},                                                                    // nl
        {0x0416, 10}, {0x0816, 10},                                                     // pt
        {0x041D, 11}, {0x081D, 11},                                                     // sv
    };
    for (const auto& row : kLangIds)
        if (row.m_wLangId == langId)
            return row.m_nLanguage;
    if ((langId & 0x3FF) == 0x0A && (langId >> 10) <= 20)
        return 2;
    return 0;
}

uint32_t GetSystemLanguageIndex()
{
    return LanguageIndexFromLangId(GetSystemDefaultLangID());
}

// ---- The strings manager ----

CStringsManager::CStringsManager(SSharedInfos* sharedInfos)
    : m_pSharedInfos(sharedInfos), m_nLanguage(GetSystemLanguageIndex())
{
}

CStringsManager::~CStringsManager()
{
    Unload();
}

RESULT CStringsManager::Load()
{
    return eOK;
}

RESULT CStringsManager::Unload()
{
    delete[] m_pText;
    m_pText = nullptr;
    delete[] m_pOffsets;
    m_pOffsets = nullptr;
    m_nStrings = m_nCommonStrings = 0;
    return eOK;
}

CManagedWorld* CStringsManager::World() const
{
    return m_pSharedInfos ? dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
}

const char16_t* CStringsManager::LogPath() const
{
    return m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr;
}

CStream* CStringsManager::OpenLanguageTable(int32_t mode, const char16_t* folder, uint32_t language,
                                            const char16_t* part, char16_t* path) const
{
    path[0] = 0;
    const char16_t* code = LanguageCode(language);
    CManagedWorld* world = World();
    if (!code || !world)
        return nullptr;
    char16_t file[kMaxPathChars];
    FormatText(file, u"_strings.%s%s%s", code, part, mode == kIndexedMode ? kIndexedSuffix : kPlainSuffix);
    if (!MakeResourcePath(*world, folder, file, path))
        return nullptr;
    return world->OpenResource(path, RESOURCE_SEARCH_EXTERNAL_ONLY);
}

RESULT CStringsManager::ProbeLanguages(int32_t mode, const char16_t* folder)
{
    memset(m_bLanguageFound, 0, sizeof m_bLanguageFound);
    for (uint32_t language = 0; language < kLanguageCount; ++language)
    {
        char16_t path[kMaxPathChars];
        CStream* own = OpenLanguageTable(mode, folder, language, u"", path);
        CStream* commons = OpenLanguageTable(mode, folder, language, u".commons", path);
        if (own && commons)
        {
            m_bLanguageFound[language] = 1;
            ++m_bLanguageFound[kLanguageCount];
        }
        CloseStream(own);
        CloseStream(commons);
    }
    if (m_nLanguage < kLanguageCount && m_bLanguageFound[m_nLanguage])
        return eOK;
    m_nLanguage = GetSystemLanguageIndex();
    if (m_bLanguageFound[m_nLanguage])
        return eOK;
    // With no language found the system language stays.
    for (uint32_t language = 0; language < kLanguageCount; ++language)
        if (m_bLanguageFound[language])
        {
            m_nLanguage = language;
            break;
        }
    return eOK;
}

RESULT CStringsManager::ReadLanguageTable(int32_t mode, const char16_t* folder, const char16_t* part,
                                          const char16_t* missing, SStringTable& table) const
{
    char16_t path[kMaxPathChars];
    CStream* stream = OpenLanguageTable(mode, folder, m_nLanguage, part, path);
    if (!stream)
    {
        LogMessage(LogPath(), 0, missing, path);
        return eFAILED;
    }
    const RESULT read = ReadStringTable(*stream, table);
    CloseStream(stream);
    if (Failed(read))
        LogMessage(LogPath(), 0, u"# CStringsManager::OnRawLanguage failed! \"%s\" is not a string table !!!\n", path);
    return read;
}

RESULT CStringsManager::OnRawLanguage(int32_t mode, const char16_t* folder, uint32_t language)
{
    if (language > kLanguageNone)
        return eFAILED; // not a language: nothing changes
    if (language != kLanguageNone)
        m_nLanguage = language;
    SStringTable own, commons;
    if (Failed(ReadLanguageTable(mode, folder, u"", u"# CStringsManager::OnRawLanguage failed! \"%s\" is missing !!!\n",
                                 own)) ||
        Failed(ReadLanguageTable(mode, folder, u".commons",
                                 u"# CHiddenObjectsWorld::OnRawLanguage failed! \"%s\" is missing !!!\n", commons)))
        return eFAILED;

    // The commons text follows the language text, so its offsets move by the language text's length;
    // every joined offset must still be a 16-bit one.
    const size_t base = own.m_Text.size();
    for (const uint16_t offset : commons.m_Offsets)
        if (base + offset > 0xFFFF)
        {
            LogMessage(LogPath(), 0, u"# CStringsManager::OnRawLanguage failed! the joined table is too big !!!\n");
            return eFAILED;
        }
    const size_t characters = base + commons.m_Text.size();
    const uint64_t strings = uint64_t(own.Count()) + commons.Count();
    if (strings > UINT32_MAX)
        return eFAILED;
    char16_t* text = nullptr;
    uint16_t* offsets = nullptr;
    if (characters && strings)
    {
        text = new (std::nothrow) char16_t[characters];
        offsets = new (std::nothrow) uint16_t[strings];
        if (!text || !offsets)
        {
            delete[] text;
            delete[] offsets;
            return eOUT_OF_MEMORY;
        }
        std::copy(own.m_Text.begin(), own.m_Text.end(), text);
        std::copy(commons.m_Text.begin(), commons.m_Text.end(), text + base);
        std::copy(own.m_Offsets.begin(), own.m_Offsets.end(), offsets);
        uint16_t* joined = offsets + own.Count();
        for (const uint16_t offset : commons.m_Offsets)
            *joined++ = static_cast<uint16_t>(base + offset);
    }
    Unload();
    m_pText = text;
    m_pOffsets = offsets;
    m_nStrings = static_cast<uint32_t>(strings);
    m_nCommonStrings = commons.Count();
    return eOK;
}

RESULT CStringsManager::OnRawSymbols(int32_t mode, const char16_t* folder)
{
    if (mode != kIndexedMode)
    {
        memcpy(m_Symbols, kBuiltinSymbols.data(), sizeof m_Symbols);
        return eOK;
    }
    char16_t path[kMaxPathChars] = {};
    CManagedWorld* world = World();
    CStream* stream = world && MakeResourcePath(*world, folder, kSymbolFile, path)
                          ? world->OpenResource(path, RESOURCE_SEARCH_ANY)
                          : nullptr;
    if (!stream)
    {
        LogMessage(LogPath(), 0, u"# CStringsManager::OnRawSymbols failed! \"%s\" is missing !!!\n", path);
        return eFAILED;
    }
    // Read whole before anything changes: a short file keeps the table as it was.
    std::vector<uint16_t> symbols(kSymbolCount);
    CStreamSource source(*stream);
    CBinaryReader reader(source);
    SStringTableHeader header;
    const bool read = ReadStringTableHeader(reader, header) && header.m_nCharacters == kSymbolCount &&
                      reader.Bytes(symbols.data(), symbols.size() * kTableUnitSize);
    CloseStream(stream);
    if (!read)
    {
        LogMessage(LogPath(), 0, u"# CStringsManager::OnRawSymbols failed! \"%s\" is not a symbol file !!!\n", path);
        return eFAILED;
    }
    FromLittleEndian(symbols);
    std::copy(symbols.begin(), symbols.end(), m_Symbols);
    return eOK;
}

RESULT CStringsManager::SetLineBreakRules(int32_t mode)
{
    WStrCopy(m_NoBreakAfter, u"\u00AB");
    WStrCopy(m_NoBreakBefore, u"!?:;,.\"')]}\u00BB");
    if (mode == kIndexedMode)
    {
        EncodeText(m_NoBreakAfter);
        EncodeText(m_NoBreakBefore);
    }
    return eOK;
}

void CStringsManager::EncodeText(char16_t* text) const
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text < kSymbolCount && m_Symbols[*text])
            *text = m_Symbols[*text];
}

void CStringsManager::DecodeText(char16_t* text) const
{
    if (!text)
        return;
    const uint16_t* end = m_Symbols + kSymbolCount;
    for (; *text; ++text)
    {
        const uint16_t* found = std::find(m_Symbols, end, static_cast<uint16_t>(*text));
        if (found != end && kBuiltinSymbols[size_t(found - m_Symbols)])
            *text = kBuiltinSymbols[size_t(found - m_Symbols)];
    }
}

const char16_t* CStringsManager::GetString(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_nStrings || !m_pText)
        return kMissingString;
    return m_pText + m_pOffsets[index];
}

const char16_t* CStringsManager::GetGameString(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_nStrings - std::min(m_nCommonStrings, m_nStrings) || !m_pText)
        return kMissingGameString;
    return m_pText + m_pOffsets[index];
}
