#include "engine/media/AutoLoadFont.h"

#include "engine/core/PackerFile.h"
#include "engine/media/VesperPagedFont.h"

namespace
{
const SAutoLoadSteps kTTFSteps{u"AutoLoadFontTTFFromParam", u"MakeFontTTFFromAddress", u"LoadFontTTFFromPacker",
                               u"LoadFontTTFFromFile"};
const SAutoLoadSteps kGlyphSteps{u"AutoLoadFontGlyphFromParam", u"MakeFontGlyphFromAddress", u"LoadFontGlyphFromPacker",
                                 u"LoadFontGlyphFromFile"};
const SAutoLoadSteps kCharsetSteps{u"AutoLoadFontCharsetFromParam", u"MakeFontCharsetFromAddress",
                                   u"LoadFontCharsetFromPacker", u"LoadFontCharsetFromFile"};
} // namespace

RESULT AutoLoadFontTTFFromParam(uint32_t kind, CVesperFont* font, uint8_t charSize, uint8_t spaceSize,
                                const CParam* param, const char16_t* section, const char16_t* key,
                                const char16_t* defaultName, SSharedInfos* shared)
{
    if (!font && IsResourceKind(kind))
        return eFAILED;
    return AutoLoadResourceFromParam(
        kind, kTTFSteps, param, section, key, defaultName, shared,
        [&](const void* data, uint32_t size, const char16_t* name) {
            return font->MakeTTFFromAddress(name, data, size, charSize, spaceSize);
        },
        [&](SPackerFile* packer) { return font->LoadTTFFromPacker(packer, charSize, spaceSize); },
        [&](const char16_t* path) { return font->LoadTTFFromFile(path, charSize, spaceSize); });
}

RESULT AutoLoadFontGlyphFromParam(uint32_t kind, CVesperFont* font, const CParam* param, const char16_t* textureSection,
                                  const char16_t* textureKey, const char16_t* textureDefault,
                                  const char16_t* glyphSection, const char16_t* glyphKey, const char16_t* glyphDefault,
                                  SSharedInfos* shared)
{
    if (!IsResourceKind(kind))
        return eOK;
    if (!font || !shared)
        return eFAILED;
    char16_t picture[kMaxPathChars], glyph[kMaxPathChars];
    ReadResourceName(kind, param, textureSection, textureKey, textureDefault, shared, picture);
    ReadResourceName(kind, param, glyphSection, glyphKey, glyphDefault, shared, glyph);
    // The failure names the file whose step failed.
    auto failed = [&](const char16_t* step, const char16_t* name) {
        return ResourceLoadFailed(shared, kGlyphSteps.m_szFunction, step, name, name);
    };
    switch (kind)
    {
    case RES__STATIC: {
        if (Failed(FetchStaticResource(shared, picture)))
            return failed(kGlyphSteps.m_szFromAddress, picture);
        const SStaticResource atlas = shared->m_StaticResource;
        if (Failed(FetchStaticResource(shared, glyph)) ||
            Failed(font->MakeGlyphFromAddress(atlas.m_pAddress, atlas.m_dwSize, shared->m_StaticResource.m_pAddress,
                                              shared->m_StaticResource.m_dwSize)))
            return failed(kGlyphSteps.m_szFromAddress, glyph);
        return eOK;
    }
    case RES__PACKER: {
        // Both entries live in the main packer file; each lookup fills a record of its own.
        SPackerFile atlasEntry = shared->m_MainPacker, glyphEntry = shared->m_MainPacker;
        if (!shared->pfGetResPacker || Failed(shared->pfGetResPacker(picture, &atlasEntry)) ||
            Failed(font->LoadGlyphFromPacker(&atlasEntry, nullptr)))
            return failed(kGlyphSteps.m_szFromPacker, picture);
        if (Failed(shared->pfGetResPacker(glyph, &glyphEntry)) ||
            Failed(font->LoadGlyphFromPacker(nullptr, &glyphEntry)))
            return failed(kGlyphSteps.m_szFromPacker, glyph);
        return eOK;
    }
    default:
        if (Failed(font->LoadGlyphTextureFromFile(picture)))
            return failed(kGlyphSteps.m_szFromFile, picture);
        if (Failed(font->LoadGlyphTableFromFile(glyph)))
            return failed(kGlyphSteps.m_szFromFile, glyph);
        return eOK;
    }
}

RESULT AutoLoadFontCharsetFromParam(uint32_t kind, CVesperPagedFont* font, const CParam* param, const char16_t* section,
                                    const char16_t* key, const char16_t* defaultName, SSharedInfos* shared)
{
    if (!font && IsResourceKind(kind))
        return eFAILED;
    return AutoLoadResourceFromParam(
        kind, kCharsetSteps, param, section, key, defaultName, shared,
        [&](const void* data, uint32_t size, const char16_t*) { return font->MakeCharsetFromAddress(data, size); },
        [&](SPackerFile* packer) { return font->LoadCharsetFromPacker(packer); },
        [&](const char16_t* path) { return font->LoadCharsetFromFile(path); });
}
