// The vertex stage: fetch by FVF, transform and lighting, primitive assembly, clipping to the Direct3D clip
// volume (0 <= z <= w, w > 0, plus a guard band in x and y), culling, and set-up of the primitives the
// rasteriser draws.
#pragma once

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/Rasterizer.h"

#include <vector>

// Where the vertices come from: bytes, how many are readable, and the distance between vertices.
struct SVertexSource
{
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    UINT stride = 0;
};

// Indices for an indexed draw; base is added to each.
struct SIndexSource
{
    const uint8_t* data = nullptr;
    size_t count = 0;
    UINT size = 2;
    int64_t base = 0;
};

struct SDrawParams
{
    const SDeviceState* state = nullptr;
    const SPixelState* pixel = nullptr;
    uint32_t stateIndex = 0;
    int texWidth[kStages] = {1, 1}, texHeight[kStages] = {1, 1};
    float maxPointSize = 1.0f;
};

// Byte size of one vertex of an FVF this device draws, or 0 when the FVF is not one it supports.
UINT FvfVertexSize(DWORD fvf);
// Vertices a primitive count needs, or 0 for an unknown type.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT count);

// Draws one call's primitives. Vertices come from first (non-indexed) or through the indices from firstIndex;
// a primitive that names a vertex or index outside its buffer is skipped.
class CVertexPipeline
{
  public:
    void Draw(const SDrawParams& params, D3DPRIMITIVETYPE type, UINT primitiveCount, const SVertexSource& vertices,
              UINT first, const SIndexSource* indices, UINT firstIndex, CRasterizer& rasterizer);
    // Two triangles of a call that form a convex quad with the same planes are drawn as one polygon: the
    // pixels are the same, the spans half as many.
    void SetQuadMerging(bool merge)
    {
        m_bMerge = merge;
    }

    struct SVertex
    {
        double h[4];           // screen-homogeneous position: h[0]/h[3] is the screen x, h[1]/h[3] the y
        double color[8];       // diffuse then specular, bytes B, G, R, A, as 0..255
        double uv[kStages][2]; // texture coordinates in texels of the stage's texture
        uint32_t outcode;      // the clip planes the vertex is outside of
        bool valid;
    };

  private:
    struct SLight
    {
        bool point;
        double position[3], toLight[3];
        double diffuse[3], specular[3], ambient[3];
        double range, att0, att1, att2;
    };

    // A triangle set up but not yet submitted, in case the next one completes a quad with the same planes.
    struct SPending
    {
        bool active = false;
        SPrimitive prim;
        SVertex v[3];
        int32_t xs[3], ys[3];
    };

    void Prepare(const SDrawParams& params, const SVertexSource& vertices);
    const SVertex& Fetch(int64_t index, int slot);
    void ProcessVertex(int64_t index, SVertex* out) const;
    void Light(const double* position, const double* normal, const uint32_t* diffuse, const uint32_t* specular,
               SVertex* out) const;
    // Sets up one triangle: a lone unclipped solid triangle goes to out (true); anything else to m_out.
    bool Triangle(const SVertex* const* v, const SVertex* provoking, SPending* out);
    bool Culled(int64_t area) const
    {
        return (m_nCull == D3DCULL_CCW && area < 0) || (m_nCull == D3DCULL_CW && area > 0);
    }
    // Triangle's path for a triangle inside the clip volume, drawn filled.
    bool LoneTriangle(const SVertex* const* v, const SVertex* provoking, SPending* out);
    // Makes a the quad of a and b when they form one with the same planes.
    bool TryMerge(SPending* a, const SPending& b) const;
    void Line(const SVertex& a, const SVertex& b, const SVertex* provoking);
    void Point(const SVertex& v);
    int ClipPolygon(SVertex* poly, int count, uint32_t planes) const;
    bool SetupPolygon(SPrimitive* prim, const SVertex* poly, int count, const int32_t* xs, const int32_t* ys,
                      const SVertex* provoking) const;
    void SetupLine(const SVertex& a, const SVertex& b, const SVertex* provoking);
    void SetPlanes(SPrimitive* prim, const SVertex* const* v, const double* xs, const double* ys,
                   const SVertex* provoking) const;

    const SDrawParams* m_pParams = nullptr;
    const SDeviceState* m_pState = nullptr;
    CRasterizer* m_pRasterizer = nullptr;
    SVertexSource m_source;
    DWORD m_nFvf = 0;
    UINT m_nVertexSize = 0;
    size_t m_nMaxIndex = 0; // beyond it the byte offset of a vertex would overflow
    UINT m_nNormalOffset = 0, m_nDiffuseOffset = 0, m_nSpecularOffset = 0, m_nTexOffset = 0, m_nTexCount = 0;
    bool m_bRhw = false, m_bLighting = false, m_bSpecularLighting = false, m_bLocalViewer = false, m_bNormalize = false;
    int m_nTexSet[kStages] = {};
    double m_wvp[16], m_wv[16], m_normal[9];
    double m_vpX = 0, m_vpY = 0, m_vpW = 0, m_vpH = 0, m_zOffset = 0, m_zScale = 1;
    SRect m_viewport;
    int m_nCull = D3DCULL_NONE;
    bool m_bWireframe = false, m_bFlat = false;
    DWORD m_nMaterialSource[4] = {}; // diffuse, specular, ambient, emissive
    double m_ambient[3] = {};
    std::vector<SLight> m_lights;

    int64_t m_nCacheFirst = 0, m_nCacheCount = 0;
    std::vector<SVertex> m_cache;
    std::vector<uint32_t> m_cacheStamp;
    uint32_t m_nStamp = 0;
    SVertex m_ring[3];
    SPending m_pending[2];
    std::vector<SPrimitive> m_out;
    bool m_bMerge = true;
};
