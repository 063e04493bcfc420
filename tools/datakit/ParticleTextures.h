// The particle system's two textures, drawn with cairo at the names the engine's game parameters give them
// (PARTICULES STAR_TEXTURE_FILE_NAME and PULSE_TEXTURE_FILE_NAME): a sheet of four different sparks, one in
// each quarter (the quarter cuts of the particle shapes; the whole shows the four), and the pulse's soft
// round glow in each quarter, so every cut a marker may use shows a whole glow. Both are power-of-two
// pictures with alpha whose colours are multiplied by their alpha: the particles add their texture to the
// screen (texture flags 210), where only the colour counts.
#pragma once

#include "tools/datakit/ScenePictures.h"

class CDataKit;

// The pictures' sides in pixels.
constexpr int kSparkSheetSide = 128;
constexpr int kPulseSheetSide = 256;

bool DrawSparkSheet(CPicture& out);
bool DrawPulseSheet(CPicture& out);

// The picture's pixels (R, G, B, A, top row first) with their colour kept multiplied by their alpha, as
// cairo holds it: a texture added to the screen must fade its colour where its alpha fades.
std::vector<uint8_t> PremultipliedPixels(const CPicture& picture);

// The step: both pictures into the packer.
bool BuildParticleTextures(CDataKit& kit);
