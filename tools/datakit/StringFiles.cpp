#include "tools/datakit/StringFiles.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/Languages.h"
#include "engine/media/StringsManager.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/SampleStrings.h"

namespace
{
constexpr uint8_t kUnitSize = 2;

// The strings of one table in the paged font's codes; false, naming what has no code, when one cannot be.
bool EncodeAll(const CGlyphTable& table, const std::vector<std::u16string>& texts, std::vector<std::u16string>& out,
               std::u16string& missing)
{
    out.clear();
    bool ok = true;
    for (const std::u16string& text : texts)
    {
        std::u16string encoded;
        ok = table.Encode(text, encoded, &missing) && ok;
        out.push_back(std::move(encoded));
    }
    return ok;
}
} // namespace

bool StringTableBytes(const std::vector<std::u16string>& strings, std::vector<uint8_t>& bytes, size_t base,
                      size_t* overflowing)
{
    std::vector<uint16_t> offsets;
    std::u16string text;
    for (size_t i = 0; i < strings.size(); ++i)
    {
        if (base + text.size() > kMaxStringOffset)
        {
            if (overflowing)
                *overflowing = i;
            return false;
        }
        offsets.push_back(static_cast<uint16_t>(text.size()));
        text += strings[i];
        text += u'\0';
    }
    CVectorSink sink;
    CBinaryWriter writer(sink);
    writer.U8(kUnitSize);
    writer.U32(static_cast<uint32_t>(text.size()));
    writer.U8(kUnitSize);
    writer.U32(static_cast<uint32_t>(offsets.size()));
    for (const char16_t c : text)
        writer.U16(c);
    for (const uint16_t offset : offsets)
        writer.U16(offset);
    bytes = std::move(sink.m_Bytes);
    return true;
}

std::vector<uint8_t> SymbolFileBytes(const CGlyphTable& table)
{
    const int32_t space = table.Code(u' ');
    CVectorSink sink;
    CBinaryWriter writer(sink);
    writer.U8(kUnitSize);
    writer.U32(kSymbolCount);
    writer.U8(kUnitSize);
    writer.U32(0); // the offsets are never read
    for (uint32_t c = 0; c < kSymbolCount; ++c)
    {
        const int32_t code = table.Code(static_cast<char16_t>(c));
        writer.U16(static_cast<uint16_t>(code >= 0 ? code : (space >= 0 ? space : u' ')));
    }
    return std::move(sink.m_Bytes);
}

std::string StringTableName(uint32_t language, const std::string& part, bool indexed)
{
    const char16_t* code = LanguageCode(language);
    return std::string(kStringsFolder) + "_strings." + Utf16ToUtf8(code ? code : u"") + part +
           (indexed ? ".utf8.indexed.ucs2.raw" : ".utf8.ucs2.raw");
}

bool BuildStrings(CDataKit& kit)
{
    const SSampleStrings* strings = kit.SampleStrings();
    const CGlyphTable* table = kit.GlyphTable();
    if (!strings || !table)
        return false; // already reported
    bool ok = kit.Add(std::string(kStringsFolder) + "_symbols.utf8.indexed.ucs2.raw", SymbolFileBytes(*table));
    for (uint32_t language = 0; language < kLanguageCount; ++language)
    {
        const std::string code = Utf16ToUtf8(LanguageCode(language));
        for (const bool indexed : {true, false})
        {
            std::vector<std::u16string> own = strings->m_Game[language], commons = strings->m_Commons;
            std::u16string missing;
            if (indexed && (!EncodeAll(*table, strings->m_Game[language], own, missing) ||
                            !EncodeAll(*table, strings->m_Commons, commons, missing)))
            {
                // The fonts step names the characters one by one.
                ok = kit.Error(code + ": the glyph-code table cannot encode the texts (\"" + Utf16ToUtf8(missing) +
                               "\" have no code)");
                continue;
            }
            // The engine joins the commons table after the language's own text: its offsets must still fit.
            std::vector<uint8_t> ownBytes, commonBytes;
            size_t ownText = 0, overflowing = 0;
            for (const std::u16string& s : own)
                ownText += s.size() + 1;
            if (!StringTableBytes(own, ownBytes, 0, &overflowing) ||
                !StringTableBytes(commons, commonBytes, ownText, &overflowing))
            {
                ok = kit.Error(code + ": the texts are too long for one string table (string " +
                               std::to_string(overflowing) + " would start beyond character 65535)");
                continue;
            }
            ok = kit.Add(StringTableName(language, "", indexed), std::move(ownBytes)) && ok;
            ok = kit.Add(StringTableName(language, ".commons", indexed), std::move(commonBytes)) && ok;
            // The tables of their own stand alone: their offsets start at 0.
            for (const SSamplePartTable& part : strings->m_Parts)
            {
                std::vector<std::u16string> texts = part.m_Texts[language];
                std::vector<uint8_t> bytes;
                std::u16string unknown;
                if (indexed && !EncodeAll(*table, part.m_Texts[language], texts, unknown))
                    ok = kit.Error(code + part.m_Part + ": the glyph-code table cannot encode the texts (\"" +
                                   Utf16ToUtf8(unknown) + "\" have no code)");
                else if (!StringTableBytes(texts, bytes, 0, &overflowing))
                    ok = kit.Error(code + part.m_Part + ": the texts are too long for one string table (string " +
                                   std::to_string(overflowing) + " would start beyond character 65535)");
                else
                    ok = kit.Add(StringTableName(language, part.m_Part, indexed), std::move(bytes)) && ok;
            }
        }
    }
    return ok;
}
