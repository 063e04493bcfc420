// What the vertex stage hands the rasteriser: per-draw pixel state and set-up primitives in screen space.
//
// Conventions: pixel centres sit at integer coordinates; positions are snapped to 1/256 pixel; every
// interpolated value is a plane evaluated per pixel, so a pixel's result never depends on where a span or a
// screen tile starts (worker threads give the same bytes as one thread). Colour arithmetic is 8-bit with
// exact rounding (x * y / 255 rounded), depth is 24-bit, stencil 8-bit.
#pragma once

#include "platform/d3d8/SoftResources.h"
#include "platform/d3d8/SpanKernels.h"

#include <cstdint>

constexpr int kSubPixelBits = 8;
constexpr int kSubPixel = 1 << kSubPixelBits;
// Primitives are clipped to this many pixels around the origin, which keeps fixed-point products in 64 bits.
constexpr double kGuardBand = 16384.0;
constexpr int kMaxPolygonVertices = 12;
constexpr int kStages = 2;

// The colour and depth-stencil buffers (depth in bits 31..8, stencil in 7..0), rows of pitch pixels.
struct SRenderTarget
{
    uint32_t* color = nullptr;
    uint32_t* depthStencil = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
};

// Half-open pixel rectangle.
struct SRect
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct SStagePixelState
{
    DWORD colorOp = D3DTOP_DISABLE, alphaOp = D3DTOP_DISABLE;
    DWORD colorArg[3] = {}, alphaArg[3] = {}; // arg0, arg1, arg2
    const SSamplingImage* image = nullptr;    // null: the stage reads opaque white
    bool minLinear = false, magLinear = false;
    bool usesTexture = false;
};

// Everything per pixel that a draw fixes.
struct SPixelState
{
    SStagePixelState stage[kStages];
    int stageCount = 0; // stages before the first disabled one
    uint32_t textureFactor = 0xFFFFFFFFu;
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    uint32_t alphaRef = 0;
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
    bool depthTest = false, depthWrite = false;
    DWORD depthFunc = D3DCMP_LESSEQUAL;
    bool stencil = false;
    DWORD stencilFunc = D3DCMP_ALWAYS, stencilFail = D3DSTENCILOP_KEEP, stencilZFail = D3DSTENCILOP_KEEP,
          stencilPass = D3DSTENCILOP_KEEP;
    uint32_t stencilRef = 0, stencilMask = 0xFF, stencilWriteMask = 0xFF;
    uint32_t colorWriteMask = 0x00FFFFFFu; // channel bytes written (alpha always reads 255 in X8R8G8B8)
    bool specularAdd = false;
    bool needDiffuse = false, needSpecular = false;
    bool factorArray = false;   // some stage reads the texture factor other than by modulating with it
    bool writesNothing = false; // colour masked and no depth or stencil effect: draws can be skipped
    // The state is one a fused span kernel covers: stage 0's texture times the factor or the diffuse colour.
    bool fused = false;
    bool fusedDiffuse = false; // else times fusedFactor
    uint32_t fusedFactor = 0xFFFFFFFFu;
    uint32_t fusedAlphaMin = 0;
    EFusedBlend fusedBlend = eFusedOpaque;
};

// value(x, y) = a + b * x + c * y at pixel centres, in fixed point.
struct SPlane64
{
    int64_t a = 0, b = 0, c = 0;
    int64_t At(int x, int y) const
    {
        return a + b * x + c * y;
    }
};

// value(x, y) = a + b * (x - ox) + c * (y - oy) with the primitive's origin (ox, oy).
struct SPlaneF
{
    double a = 0, b = 0, c = 0;
};

struct SEdge
{
    int64_t dx = 0, dy = 0; // in 1/256 pixel
    int64_t ax = 0, ay = 0; // start point
    int64_t bias = 0;       // 1 for edges whose pixel centres are excluded (right and bottom)
};

enum EPrimitiveKind : uint8_t
{
    ePrimPolygon,
    ePrimLine,
};

// A convex polygon (triangles, merged quads, points, clipped triangles) or a line, with its planes.
struct SPrimitive
{
    uint32_t state = 0;
    EPrimitiveKind kind = ePrimPolygon;
    uint8_t edgeCount = 0;
    bool perspective = false;
    bool diffuseFlat = true, specularFlat = true;
    bool texLinear[kStages] = {}; // bilinear for this primitive (magnification or minification filter)
    SRect bounds;                 // pixels the primitive may touch, clipped to the viewport

    SPlane64 depth; // depth x 2^24-1, in 16.16
    uint32_t flatDiffuse = 0xFFFFFFFFu, flatSpecular = 0;
    SPlane64 diffuse[4], specular[4]; // per byte channel (B, G, R, A), 16.16
    SPlane64 tex[kStages][2];         // u and v in texels, 16.16

    // Lines: the pixels from (x0, y0) stepping along the major axis.
    int32_t lineX0 = 0, lineY0 = 0, lineX1 = 0, lineY1 = 0; // 1/256 pixel
    bool lineLastPixel = true;

    // The parts below are read only where they apply, so a queued copy leaves out what does not (see UsedBytes).
    // Perspective-correct planes of 1/w and of value/w; colours in 0..255, texture coordinates in texels.
    double ox = 0, oy = 0;
    SPlaneF q;
    SPlaneF diffuseP[4], specularP[4];
    SPlaneF texP[kStages][2];

    SEdge edges[kMaxPolygonVertices]; // the first edgeCount
};
