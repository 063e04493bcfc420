#include "tools/datakit/FontFiles.h"

#include "base/BinaryIO.h"
#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/Languages.h"
#include "engine/core/ParamText.h"
#include "engine/media/VesperFontAtlas.h"
#include "engine/media/VesperPagedFont.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/FontFaces.h"
#include "tools/datakit/GlyphTable.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/ToolRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace
{
// The two faces of the charset, released on every path.
struct SFaces
{
    FT_Library m_Library = nullptr;
    FT_Face m_Faces[2] = {}; // latin, east-Asian
    ~SFaces()
    {
        for (FT_Face face : m_Faces)
            if (face)
                FT_Done_Face(face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
};

bool OpenFaces(SFaces& ft, const SCharsetFaces& paths, std::string& error)
{
    if (FT_Init_FreeType(&ft.m_Library))
    {
        ft.m_Library = nullptr;
        error = "FreeType does not start";
        return false;
    }
    const std::string* names[2] = {&paths.m_Latin, &paths.m_EastAsian};
    for (int i = 0; i < 2; ++i)
    {
        if (FT_New_Face(ft.m_Library, names[i]->c_str(), 0, &ft.m_Faces[i]))
        {
            ft.m_Faces[i] = nullptr;
            error = *names[i] + ": not a face FreeType opens";
            return false;
        }
        if (!FT_IS_SCALABLE(ft.m_Faces[i]) || !FT_HAS_HORIZONTAL(ft.m_Faces[i]))
        {
            error = *names[i] + ": not a scalable face with horizontal metrics";
            return false;
        }
    }
    return true;
}

bool IsControl(char16_t c)
{
    return c < 32 || (c >= 127 && c < 160);
}

// A character of the table with its face and glyph.
struct SGlyphSource
{
    uint16_t m_wCode;
    FT_Face m_Face;
    FT_UInt m_Index;
};

// A rendered glyph: coverage rows top first, the offsets of its upper-left pixel from the pen on the
// baseline, and its advance in whole pixels.
struct SBitmap
{
    int32_t m_nLeft = 0, m_nTop = 0, m_nAdvance = 0;
    uint32_t m_dwWidth = 0, m_dwRows = 0;
    std::vector<uint8_t> m_Pixels;
};

// Renders every source at pixel size s; the extent of the tallest parts above and below the baseline.
bool RenderAll(const SFaces& ft, const std::vector<SGlyphSource>& sources, uint32_t s, std::vector<SBitmap>& out,
               int64_t& maxTop, int64_t& maxBelow, std::string& error)
{
    for (FT_Face face : ft.m_Faces)
        if (FT_Set_Pixel_Sizes(face, s, s))
        {
            error = "FreeType refuses the pixel size " + std::to_string(s);
            return false;
        }
    out.assign(sources.size(), SBitmap());
    maxTop = maxBelow = 0;
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const SGlyphSource& src = sources[i];
        // Outlines only: an embedded bitmap strike would not follow the size chosen here.
        if (FT_Load_Glyph(src.m_Face, src.m_Index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP))
        {
            error = "FreeType cannot render the glyph of code " + std::to_string(src.m_wCode);
            return false;
        }
        const FT_GlyphSlot g = src.m_Face->glyph;
        const FT_Bitmap& b = g->bitmap;
        SBitmap& bitmap = out[i];
        bitmap.m_nAdvance = int32_t(g->advance.x >> 6);
        if (b.width == 0 || b.rows == 0 || !b.buffer)
            continue; // a blank: advance only
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY)
        {
            error = "FreeType gives no grey coverage for code " + std::to_string(src.m_wCode);
            return false;
        }
        bitmap.m_nLeft = g->bitmap_left;
        bitmap.m_nTop = g->bitmap_top;
        bitmap.m_dwWidth = b.width;
        bitmap.m_dwRows = b.rows;
        bitmap.m_Pixels.resize(size_t(b.width) * b.rows);
        for (uint32_t r = 0; r < b.rows; ++r)
        {
            const unsigned char* row =
                b.buffer + (b.pitch >= 0 ? int64_t(r) * b.pitch : int64_t(b.rows - 1 - r) * -int64_t(b.pitch));
            std::copy(row, row + b.width, bitmap.m_Pixels.begin() + size_t(r) * b.width);
        }
        maxTop = std::max<int64_t>(maxTop, g->bitmap_top);
        maxBelow = std::max<int64_t>(maxBelow, int64_t(b.rows) - g->bitmap_top);
    }
    return true;
}

float Ratio(int64_t a, uint32_t b)
{
    return float(a) / float(b);
}

// Lays one page out and blits its glyphs. sources and bitmaps hold the page's slots that have a glyph.
bool LayOutPage(const std::vector<const SGlyphSource*>& sources, const std::vector<const SBitmap*>& bitmaps,
                uint8_t charSize, uint8_t spaceSize, int64_t baseline, SCharsetPageImage& page, std::string& error)
{
    const int64_t margin = kAtlasMargin, width = kFontAtlasWidth, cell = charSize;
    struct SPlace
    {
        int64_t m_nQuadLeft, m_nTop;
    };
    std::vector<SPlace> places(sources.size());
    // Each cell holds the glyph's quad (advance + space size) and every pixel of its coverage, so no glyph
    // reaches into another's quad; margin pixels lie between cells and rows.
    int64_t x = margin, y = margin;
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const SBitmap& b = *bitmaps[i];
        const int64_t quad = int64_t(b.m_nAdvance) + spaceSize;
        const int64_t low = std::min<int64_t>(0, b.m_nLeft);
        const int64_t high = std::max<int64_t>(quad, int64_t(b.m_nLeft) + b.m_dwWidth);
        const int64_t extent = high - low;
        if (extent > width - 2 * margin)
        {
            error = "the glyph of code " + std::to_string(sources[i]->m_wCode) + " is wider than the atlas";
            return false;
        }
        if (x + extent > width - margin)
        {
            x = margin;
            y += cell + margin;
        }
        places[i] = {x - low, y};
        x += extent + margin;
    }
    const uint32_t height = AtlasHeightFor(uint64_t(y + cell + margin));
    if (height == 0)
    {
        error = "a page does not fit the tallest atlas";
        return false;
    }
    // The engine's blit keeps row y (from the top) in buffer row height - y.
    std::vector<uint8_t> atlas(size_t(width) * height);
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const SBitmap& b = *bitmaps[i];
        const SPlace& at = places[i];
        SGlyphRect& r = page.m_Rects[sources[i]->m_wCode & 0xFF];
        r.m_fLeft = Ratio(at.m_nQuadLeft, kFontAtlasWidth);
        r.m_fTop = Ratio(at.m_nTop, height);
        r.m_fRight = Ratio(at.m_nQuadLeft + b.m_nAdvance + spaceSize, kFontAtlasWidth);
        r.m_fBottom = Ratio(at.m_nTop + cell, height);
        if (b.m_dwRows)
            BlitCoverage(b.m_Pixels.data(), int32_t(b.m_dwWidth), b.m_dwWidth, b.m_dwRows, at.m_nQuadLeft + b.m_nLeft,
                         at.m_nTop + baseline - b.m_nTop, atlas.data(), height);
    }
    page.m_Coverage.assign(size_t(width) * height, 0);
    for (uint32_t r = 1; r < height; ++r)
        std::copy_n(atlas.begin() + size_t(height - r) * width, width, page.m_Coverage.begin() + size_t(r) * width);
    page.m_Info = {charSize, float(kFontAtlasWidth), float(height)};
    return true;
}

// The picture of a page: white, with the coverage as alpha.
std::vector<uint8_t> PagePicture(const SCharsetPageImage& page)
{
    std::vector<uint8_t> rgba(page.m_Coverage.size() * 4, 255);
    for (size_t i = 0; i < page.m_Coverage.size(); ++i)
        rgba[4 * i + 3] = page.m_Coverage[i];
    return rgba;
}

std::string Leaf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The TrueType face under its name, then the glyph cache the engine's writer makes of it at the MAIN_FONT
// sizes, under the names the MAIN_FONT keys give.
bool AddTrueTypeFont(CDataKit& kit, const std::string& facePath, CSampleText& builtin)
{
    std::string ttfName, textureName, tableName;
    int64_t charSize = 0, spaceSize = 0;
    bool ok = builtin.String("MAIN_FONT", "MAIN_FONT_TTF_FILE_PATH", ttfName);
    ok = builtin.String("MAIN_FONT", "MAIN_FONT_GLYPH_TEXTURE_PATH", textureName) && ok;
    ok = builtin.String("MAIN_FONT", "MAIN_FONT_GLYPH_FILE_PATH", tableName) && ok;
    ok = builtin.Int("MAIN_FONT", "MAIN_FONT_TTF_CHAR_SIZE_REF", 1, 255, charSize) && ok;
    ok = builtin.Int("MAIN_FONT", "MAIN_FONT_TTF_SPACE_SIZE_REF", 0, 255, spaceSize) && ok;
    std::string face, stagedFace;
    if (!ok || !ReadHostFile(facePath, face))
        return ok ? kit.Error(facePath + ": cannot be read") : false;
    if (!kit.StagePath(Leaf(ttfName), stagedFace) || !WriteHostFile(stagedFace, face))
        return kit.Error(stagedFace + ": cannot be written");
    // The engine's lookup takes the first entry whose name begins with the request: the face goes before
    // the cache files named after it.
    ok = kit.Add(ttfName, std::vector<uint8_t>(face.begin(), face.end()));

    CToolRenderer renderer(kit.SharedInfos());
    CVesperFont writer(kit.SharedInfos(), &renderer);
    const bool made =
        Succeeded(writer.Create(FONT_SCREEN, 1)) &&
        Succeeded(writer.MakeGlyphFilesFromTTF(Utf8ToUtf16(stagedFace).c_str(), uint8_t(charSize), uint8_t(spaceSize)));
    writer.Release();
    if (!made)
        return kit.Error(facePath + ": the engine's glyph-cache writer refused the face");
    for (const std::string* name : {&textureName, &tableName})
    {
        std::string staged, bytes;
        kit.StagePath(Leaf(*name), staged);
        // The writer names its files after the atlas height it needed.
        if (!ReadHostFile(staged, bytes))
            ok = kit.Error("MAIN_FONT names " + *name + ", but the engine's glyph-cache writer made other files of " +
                           facePath + " at size " + std::to_string(charSize));
        else
            ok = kit.Add(*name, std::vector<uint8_t>(bytes.begin(), bytes.end())) && ok;
    }
    return ok;
}
} // namespace

bool IsEastAsian(char16_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || // Hangul jamo
           (c >= 0x2E80 && c <= 0x2FDF) || // CJK radicals
           (c >= 0x3000 && c <= 0x30FF) || // CJK symbols and punctuation, hiragana, katakana
           (c >= 0x3130 && c <= 0x318F) || // Hangul compatibility jamo
           (c >= 0x31F0 && c <= 0x31FF) || // katakana extensions
           (c >= 0x3400 && c <= 0x4DBF) || // CJK ideographs, extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // CJK ideographs
           (c >= 0xAC00 && c <= 0xD7AF) || // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // CJK compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF);   // half-width and full-width forms
}

namespace
{
// What every language shows besides its own texts.
std::set<char16_t> SharedFontCharacters(const SSampleStrings& strings)
{
    std::set<char16_t> characters;
    for (const std::u16string& text : strings.m_Commons)
        characters.insert(text.begin(), text.end());
    // Times, counts and scores; the popup symbols; the characters of the line-break rules (the
    // left guillemet, and ! ? : ; , . " ' ) ] } and the right guillemet).
    for (const char16_t c : std::u16string(u"0123456789:+-|#\\,%$\u00AB!?:;,.\"')]}\u00BB"))
        characters.insert(c);
    // What the player can type.
    for (char16_t c = 32; c <= 126; ++c)
        characters.insert(c);
    for (char16_t c = 160; c <= 255; ++c)
        characters.insert(c);
    return characters;
}
} // namespace

std::set<char16_t> FontCharacters(const SSampleStrings& strings)
{
    std::set<char16_t> characters = SharedFontCharacters(strings);
    for (const auto& language : strings.m_Game)
        for (const std::u16string& text : language)
            characters.insert(text.begin(), text.end());
    for (const SSamplePartTable& part : strings.m_Parts)
        for (const auto& language : part.m_Texts)
            for (const std::u16string& text : language)
                characters.insert(text.begin(), text.end());
    return characters;
}

std::vector<uint32_t> PageCharsetBits(const CGlyphTable& table, const SSampleStrings& strings, uint32_t pageCount)
{
    std::vector<uint32_t> bits(pageCount, 0);
    auto mark = [&](char16_t c, uint32_t charsetBits) {
        const int32_t code = table.Code(c);
        if (code >= 0 && uint32_t(code >> 8) < pageCount)
            bits[size_t(code >> 8)] |= charsetBits;
    };
    uint32_t every = 0;
    for (uint32_t language = 0; language < kLanguageCount; ++language)
    {
        const uint32_t own = g_Languages[language].m_dwCharsetBits;
        every |= own;
        for (const std::u16string& text : strings.m_Game[language])
            for (const char16_t c : text)
                mark(c, own);
        for (const SSamplePartTable& part : strings.m_Parts)
            for (const std::u16string& text : part.m_Texts[language])
                for (const char16_t c : text)
                    mark(c, own);
    }
    for (const char16_t c : SharedFontCharacters(strings))
        mark(c, every);
    return bits;
}

bool RasteriseCharset(const CGlyphTable& table, const SCharsetFaces& faces, uint8_t charSize, uint8_t spaceSize,
                      std::vector<SCharsetPageImage>& pages, std::string& error)
{
    pages.clear();
    if (charSize == 0)
    {
        error = "the char size is 0";
        return false;
    }
    SFaces ft;
    if (!OpenFaces(ft, faces, error))
        return false;
    std::vector<SGlyphSource> sources;
    std::string missing;
    for (const auto& [code, c] : table.Codes())
    {
        // Control codes have no glyph; the layout acts on line feeds and skips the rest.
        if (IsControl(c))
            continue;
        const int preferred = IsEastAsian(c) ? 1 : 0;
        FT_Face face = ft.m_Faces[preferred];
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0)
        {
            face = ft.m_Faces[1 - preferred];
            index = FT_Get_Char_Index(face, c);
        }
        if (index == 0)
            missing += (missing.empty() ? "" : ", ") + DescribeCharacter(c);
        sources.push_back({code, face, index});
    }
    if (!missing.empty())
    {
        error = "neither face has a glyph for " + missing;
        return false;
    }

    // The largest pixel size at which every glyph of the table fits the cell height.
    std::vector<SBitmap> bitmaps;
    int64_t maxTop = 0, maxBelow = 0;
    uint32_t size = charSize;
    for (;;)
    {
        if (!RenderAll(ft, sources, size, bitmaps, maxTop, maxBelow, error))
            return false;
        const int64_t need = maxTop + maxBelow;
        if (need <= charSize)
            break;
        if (size == 1)
        {
            error = "no pixel size fits the glyphs into " + std::to_string(charSize) + " pixels";
            return false;
        }
        size = std::max<uint32_t>(1, std::min<uint32_t>(size - 1, uint32_t(size * charSize / need)));
    }
    // The baseline of every page, with the room the tallest parts leave shared above and below.
    const int64_t baseline = maxTop + (charSize - maxTop - maxBelow) / 2;

    pages.resize(table.PageCount());
    size_t next = 0;
    for (uint32_t p = 0; p < pages.size(); ++p)
    {
        SCharsetPageImage& page = pages[p];
        for (auto it = table.Codes().lower_bound(uint16_t(p << 8)); it != table.Codes().end() && (it->first >> 8) == p;
             ++it)
        {
            page.m_Characters.resize((it->first & 0xFF) + 1, u' ');
            page.m_Characters[it->first & 0xFF] = it->second;
        }
        std::vector<const SGlyphSource*> pageSources;
        std::vector<const SBitmap*> pageBitmaps;
        for (; next < sources.size() && (sources[next].m_wCode >> 8) == p; ++next)
        {
            pageSources.push_back(&sources[next]);
            pageBitmaps.push_back(&bitmaps[next]);
        }
        if (!LayOutPage(pageSources, pageBitmaps, charSize, spaceSize, baseline, page, error))
            return false;
    }
    return true;
}

std::vector<uint8_t> CharsetFileBytes(const std::vector<SCharsetPageImage>& pages)
{
    CVectorSink bytes;
    CBinaryWriter out(bytes);
    const uint32_t count = uint32_t(pages.size());
    out.U16(kCharsetFileVersion);
    out.U32(count);
    out.U32(count); // one picture per page
    for (const SCharsetPageImage& page : pages)
    {
        out.U32(page.m_dwCharsetBits);
        out.U32(page.m_dwCharsetBits);
        out.U32(uint32_t(page.m_Characters.size()));
        for (const char16_t c : page.m_Characters)
            out.U16(c);
    }
    for (const SCharsetPageImage& page : pages)
        for (const SGlyphRect& r : page.m_Rects)
        {
            out.F32(r.m_fLeft);
            out.F32(r.m_fTop);
            out.F32(r.m_fRight);
            out.F32(r.m_fBottom);
        }
    const uint8_t padding[3] = {};
    for (const SCharsetPageImage& page : pages)
    {
        out.U8(page.m_Info.m_nCharSize);
        out.Bytes(padding, 3);
        out.F32(page.m_Info.m_fAtlasWidth);
        out.F32(page.m_Info.m_fAtlasHeight);
    }
    return bytes.m_Bytes;
}

bool BuildFonts(CDataKit& kit)
{
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    CSampleText& sample = kit.Sample();
    SCharsetFaces faces;
    int64_t charSize = 0, spaceSize = 0;
    sample.Declare("FONTS", {"GLYPH_TABLE", "LATIN_FACE", "LATIN_FACE_PACKAGE", "EAST_ASIAN_FACE",
                             "EAST_ASIAN_FACE_PACKAGE", "CHARSET_CHAR_SIZE", "CHARSET_SPACE_SIZE"});
    bool ok = ReadFontFace(sample, "FONTS", "LATIN_FACE", faces.m_Latin);
    ok = ReadFontFace(sample, "FONTS", "EAST_ASIAN_FACE", faces.m_EastAsian) && ok;
    ok = sample.Int("FONTS", "CHARSET_CHAR_SIZE", 1, 255, charSize) && ok;
    ok = sample.Int("FONTS", "CHARSET_SPACE_SIZE", 0, 255, spaceSize) && ok;

    const SSampleStrings* strings = kit.SampleStrings();
    const CGlyphTable* table = kit.GlyphTable();
    ok = strings && ok;
    if (!table)
        ok = false;
    else if (strings)
    {
        std::string missing;
        for (const char16_t c : FontCharacters(*strings))
            if (table->Code(c) < 0)
                missing += (missing.empty() ? "" : ", ") + DescribeCharacter(c);
        if (!missing.empty())
            ok = kit.Error("the glyph-code table gives no code to characters the game shows: " + missing);
    }
    if (ok)
        ok = AddTrueTypeFont(kit, faces.m_Latin, builtin);

    std::string charsetName;
    ok = builtin.String("MAIN_FONT", "MAIN_FONT_CHARSET_FILE_PATH", charsetName) && ok;
    std::vector<SCharsetPageImage> pages;
    std::string error;
    if (ok && !RasteriseCharset(*table, faces, uint8_t(charSize), uint8_t(spaceSize), pages, error))
        ok = kit.Error("the paged font: " + error);
    if (ok)
    {
        const std::vector<uint32_t> bits = PageCharsetBits(*table, *strings, uint32_t(pages.size()));
        for (size_t p = 0; p < pages.size(); ++p)
            pages[p].m_dwCharsetBits = bits[p];
        // The charset goes before its pictures, whose names begin with its own.
        ok = kit.Add(charsetName, CharsetFileBytes(pages));
        const std::string_view text = BuiltinGameParamText();
        const CParamText game(text.data(), uint32_t(text.size()));
        for (uint32_t p = 0; p < pages.size(); ++p)
        {
            // Named by the engine's own rule.
            char16_t name[kMaxPathChars];
            CVesperPagedFont::FormatPageName(&game, p, name);
            const SGlyphInfo& info = pages[p].m_Info;
            ok = kit.AddPicture(Utf16ToUtf8(name), uint16_t(info.m_fAtlasWidth), uint16_t(info.m_fAtlasHeight),
                                PagePicture(pages[p])) &&
                 ok;
        }
    }
    for (const std::string& e : builtin.Errors())
        kit.Error(e);
    return ok;
}
