// The font members of the AutoLoad* family: a TrueType face, a glyph-cache pair or a charset file named by
// parameter keys, loaded from the build's source kind into the world's font.
#pragma once

#include "engine/core/ResourceLoading.h"

class CVesperFont;
class CVesperPagedFont;

// A TrueType face at charSize pixels with spaceSize extra pixels per glyph quad.
RESULT AutoLoadFontTTFFromParam(uint32_t kind, CVesperFont* font, uint8_t charSize, uint8_t spaceSize,
                                const CParam* param, const char16_t* section, const char16_t* key,
                                const char16_t* defaultName, SSharedInfos* shared);
// A glyph cache: the atlas picture and the .glyph table, each named by its own key. From the packer each is
// looked up in a record of its own on the main packer file.
RESULT AutoLoadFontGlyphFromParam(uint32_t kind, CVesperFont* font, const CParam* param, const char16_t* textureSection,
                                  const char16_t* textureKey, const char16_t* textureDefault,
                                  const char16_t* glyphSection, const char16_t* glyphKey, const char16_t* glyphDefault,
                                  SSharedInfos* shared);
// A charset file into the paged font.
RESULT AutoLoadFontCharsetFromParam(uint32_t kind, CVesperPagedFont* font, const CParam* param, const char16_t* section,
                                    const char16_t* key, const char16_t* defaultName, SSharedInfos* shared);
