// The model entry names of the scenes made from the construct file: "%s_<part>_%d.obj.3dx" with the
// application name and the scene number.
#pragma once

#include "engine/core/ResultCodes.h"

#include <cstdint>

class CScene;

// Formats the model name of a scene (part "timer", "labels", ...) into out (260 units); eFAILED without a
// managed world or when it does not fit.
RESULT FormatSceneModelName(const CScene& scene, const char16_t* part, const char16_t* suffix, char16_t* out);
// The scene's Unload (not shown), then the contents of its display and collision objects are released; eOK.
RESULT UnloadSceneModels(CScene& scene);
