// The quad tests and benchmarks draw with: a format-4 mesh (interface quad) of one group.
#pragma once

#include <cstdint>

class C3DEngine;
class C3DObject;

// A quad of one group covering the virtual rectangle (x, y, w, h) at depth z, with coordinates 0..1 and the
// diffuse colour; null when the renderer refuses the object or its storage.
C3DObject* MakeScreenQuad(C3DEngine* renderer, uint32_t renderFlags, float x, float y, float w, float h,
                          uint32_t diffuse = 0xFFFFFFFF, float z = 0.0f);
