// The model file readers and the .3dx writer. Until the model formats are built, every model file is
// refused, so a model load fails cleanly with eFAILED and leaves the object as it was.
#include "engine/3d/3DObjectRaw.h"

RESULT C3DObjectRaw::MakeFromAddress(const void*, uint32_t, const char16_t*)
{
    return eFAILED;
}

RESULT C3DObjectRaw::LoadFromPacker(SPackerFile*)
{
    return eFAILED;
}

RESULT C3DObjectRaw::LoadFromFile(const char16_t*)
{
    return eFAILED;
}

RESULT C3DObjectRaw::SaveToFile(const char16_t*, uint32_t)
{
    return eFAILED;
}
