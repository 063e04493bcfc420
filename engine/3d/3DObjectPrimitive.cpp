// The generated shapes. Until they are built, every shape code is refused and the object is left as it was.
#include "engine/3d/3DObjectPrivate.h"

RESULT C3DObjectPrivate::CreatePrimitive(uint32_t, void*)
{
    return eFAILED;
}
