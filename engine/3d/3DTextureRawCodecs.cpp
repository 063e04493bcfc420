// The picture decoders and the PNG writer. Until the codecs are built, every picture is refused, so a
// texture load fails cleanly (eFAILED, texture left empty) instead of showing garbage.
#include "engine/3d/3DTextureRaw.h"

RESULT C3DTextureRaw::MakeFromAddress(const void*, uint32_t, const char16_t*)
{
    return eFAILED;
}

RESULT C3DTextureRaw::LoadFromPacker(SPackerFile*)
{
    return eFAILED;
}

RESULT C3DTextureRaw::LoadFromFile(const char16_t*)
{
    return eFAILED;
}

RESULT C3DTextureRaw::SaveToPNG(const char16_t*)
{
    return eFAILED;
}
