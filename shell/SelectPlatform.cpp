#include "shell/SelectPlatform.h"

// This build has no platform dialog yet: a start that asks for it cannot be given a choice, and ends as if
// the dialog had been closed.
RESULT SelectPlatform(SPlatformSelection*, CParam*, CWorld*)
{
    return eFAILED;
}
