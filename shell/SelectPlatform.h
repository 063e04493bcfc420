// The platform dialog: lets the user choose the renderer, the screen and the other modules at start-up.
#pragma once

#include "engine/core/ResultCodes.h"

struct SPlatformSelection;
class CParam;
class CWorld;

// Shows the dialog over a copy of the selection; 0 with the choices written back when it ends with its OK
// button, eFAILED with the selection unchanged otherwise.
RESULT SelectPlatform(SPlatformSelection* selection, CParam* engineParam, CWorld* world);
