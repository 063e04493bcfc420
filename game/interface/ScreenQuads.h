// What the full-screen and play-screen components (background, layered menus, touch marks, bubble,
// flashlight, borders) share: reading their keys from the game parameters, which a test world may lack, and
// writing quads and strips into the renderer objects they build themselves.
#pragma once

#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;
class C3DEngine;
class C3DObject;

// The game parameters' value of a key, or the code default when the key or the parameters are missing.
float GameParamFloat(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* key, float value);
int32_t GameParamInt(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* key, int32_t value);
uint8_t GameParamBool(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* key, uint8_t value);
// An ARGB word from four keys of one section (a null key takes its default); each channel keeps its low 8
// bits, so a value out of 0..255 cannot spill into its neighbour.
uint32_t GameParamColor(const SSharedInfos* sharedInfos, const char16_t* section, const char16_t* const keys[4],
                        const int32_t values[4]);

// A float alpha of 0..1 as the byte the renderers take; out-of-range values are clamped.
uint32_t AlphaByte(float alpha);

// Texture coordinates of the four corners of a quad in strip order: (x0, y0), (x1, y0), (x0, y1), (x1, y1).
struct SQuadUV
{
    float m_UV[4][2];
};
// The picture upright: u runs with x, v with y.
constexpr SQuadUV kUprightUV = {{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}};
// The picture mirrored left to right.
constexpr SQuadUV kMirroredUV = {{{1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};
// The picture turned a quarter: the touch marks' and the flashlight's light.
constexpr SQuadUV kQuarterTurnUV = {{{1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}}};

// A renderer object with the given flag words sized for groups x vertices (as many indices); locked for
// writing. Null when the renderer, the object, Create or Lock fails.
C3DObject* CreateLockedObject(C3DEngine* renderer, uint32_t flags, uint32_t renderFlags, uint32_t groups,
                              uint32_t vertices);
// Vertices first .. first + 3 become the quad (x0, y0) - (x1, y1) at z 0 in one colour.
void SetQuadVertices(C3DObject* object, uint32_t first, float x0, float y0, float x1, float y1, const SQuadUV& uv,
                     uint32_t color);
// Group group draws count vertices from first as one triangle strip (count - 2 triangles), cull mode 1,
// with its indices running 0 .. count - 1 from its first vertex.
void SetStripGroup(C3DObject* object, uint32_t group, uint32_t first, uint32_t count);
// A ring strip of ten vertices from first: the corners of the inner rectangle alternating with those of the
// outer one, clockwise from the upper left and back to it, in one colour.
void SetRingStrip(C3DObject* object, uint32_t first, const float inner[4], const float outer[4], uint32_t color);
// Deletes an object through its renderer and forgets it.
void DeleteRendererObject(C3DObject*& object);
