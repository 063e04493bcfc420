// The two parameter texts built into the program: the engine parameters and the game parameters.
// The program entry wraps each in a CParamText (which does not own it).
#pragma once

#include <string_view>

// Sections WORLD, CAMERA, LIGHT, POINT_SPRITE, TEXT, FOG, WIREFRAME, GAMMA_CORRECTION, STENCIL_SHADOW.
std::string_view BuiltinEngineParamText();
// Sections PATH to MORE_GAMES.
std::string_view BuiltinGameParamText();
