/*
 * Turns the vertices of a draw call into set-up polygons and lines and submits them to the
 * rasterizer in draw order. Draw first runs Prepare, which caches state, matrices and lights that
 * the later steps read, then pulls vertices through Fetch, which has ProcessVertex transform,
 * light and outcode them. Triangle, Line and Point cull, clip and snap to 1/256 pixel, and
 * SetPlanes derives the planes along which depth, colours and texture coordinates vary. Positions
 * are held as screen x and y multiplied by w, so clipping stays linear and dividing by h[3] gives
 * pixels. Results gather in m_out, except that an unclipped filled triangle waits in m_pending,
 * where TryMerge may join it with the next one into a quad.
 */
#include "platform/d3d8/VertexPipeline.h"

#include "base/FloatConv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The bit value is 1 << plane, with the plane numbered as in the cases of PlaneDistance, so the
// two lists must keep the same order.
enum EClipPlane : uint32_t
{
    eClipNear = 1,
    eClipFar = 2,
    eClipLeft = 4,
    eClipRight = 8,
    eClipTop = 16,
    eClipBottom = 32,
    eClipW = 64,
};
// The loops over planes and the shifts that build an outcode both run to this count, so it has to
// match the cases of PlaneDistance.
constexpr int kClipPlanes = 7;
// A vertex needs at least this much w to count as inside, which keeps 1 / w finite and positive
// for what survives clipping.
constexpr double kMinW = 1e-15;

// The signed distance of a vertex inside a clip plane (>= 0 inside).
inline double PlaneDistance(const CVertexPipeline::SVertex& v, int plane)
{
    // Each distance is a linear function of h, which is what lets ClipPolygon and Line find a
    // crossing from the two end distances alone. As h[0] and h[1] are pixels times w, cases 2 to 5
    // bound the screen position to kGuardBand pixels either side of zero.
    switch (plane)
    {
    case 0:
        return v.h[2];
    case 1:
        return v.h[3] - v.h[2];
    case 2:
        return v.h[0] + kGuardBand * v.h[3];
    case 3:
        return kGuardBand * v.h[3] - v.h[0];
    case 4:
        return v.h[1] + kGuardBand * v.h[3];
    case 5:
        return kGuardBand * v.h[3] - v.h[1];
    default:
        return v.h[3] - kMinW;
    }
}

void Lerp(const CVertexPipeline::SVertex& a, const CVertexPipeline::SVertex& b, double t, CVertexPipeline::SVertex* out)
{
    // Blending happens before the division by w, so colours and texture coordinates stay
    // perspective correct at the new vertex.
    for (int k = 0; k < 4; ++k)
        out->h[k] = a.h[k] + (b.h[k] - a.h[k]) * t;
    for (int k = 0; k < 8; ++k)
        out->color[k] = a.color[k] + (b.color[k] - a.color[k]) * t;
    for (int s = 0; s < kStages; ++s)
        for (int k = 0; k < 2; ++k)
            out->uv[s][k] = a.uv[s][k] + (b.uv[s][k] - a.uv[s][k]) * t;
    // The new vertex counts as inside; ClipPolygon works from plane distances and does not read
    // this code.
    out->outcode = 0;
    out->valid = true;
}

inline double Element(const D3DMATRIX& m, int i)
{
    return m.m[i / 4][i % 4];
}

inline double Element(const double* m, int i)
{
    return m[i];
}

// The product of two row-major matrices, read where they are (floats widened as they are read). A row at a time,
// each sum in the same order as one element at a time: the columns go in parallel.
template <class A, class B> void Multiply(const A& a, const B& b, double* out)
{
    for (int r = 0; r < 4; ++r)
    {
        // The row is summed in double and written out only when complete. Since b is read again
        // for each row, out must not overlap b.
        double s[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
        {
            const double ark = Element(a, r * 4 + k);
            for (int c = 0; c < 4; ++c)
                s[c] += ark * Element(b, k * 4 + c);
        }
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = s[c];
    }
}

void ToDoubles(const D3DMATRIX& m, double* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = m.m[r][c];
}

void Normalize(double* v)
{
    double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero-length vector is left as it is instead of being divided by zero; in Light it then
    // gives a dot product of 0 and adds nothing.
    if (len > 0)
        for (int k = 0; k < 3; ++k)
            v[k] /= len;
}

inline double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void ColorToDoubles(uint32_t c, double* rgba)
{
    // The order here is R, G, B, A in 0..1, the reverse of the colour bytes that ColorToBytes
    // gives. For 0xFF804000 the result is 128/255, 64/255, 0 and 1.
    rgba[0] = double((c >> 16) & 0xFF) / 255.0;
    rgba[1] = double((c >> 8) & 0xFF) / 255.0;
    rgba[2] = double(c & 0xFF) / 255.0;
    rgba[3] = double(c >> 24) / 255.0;
}

// An ARGB word into colour bytes B, G, R, A as 0..255.
void ColorToBytes(uint32_t c, double* out)
{
    // The lowest byte comes first: 0x80FF4020 gives 32, 64, 255, 128.
    for (int k = 0; k < 4; ++k)
        out[k] = double((c >> (8 * k)) & 0xFF);
}

inline double Clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

inline int64_t ToFixed(double v, double limit)
{
    // Rounds to nearest with halves going up: 2.5 becomes 3, and -2.5 becomes floor(-2.0) = -2.
    // The clamp then keeps steep planes of thin primitives within the limit.
    return std::clamp<int64_t>(FloatToIntClamp<int64_t>(std::floor(v + 0.5)), -int64_t(limit), int64_t(limit));
}

// With both limits kept, a + b * x + c * y for coordinates up to 2^20 is at most 3 * 2^60 in size,
// which still fits an int64_t.
constexpr double kPlaneCoefLimit = 1099511627776.0;       // 2^40
constexpr double kPlaneBaseLimit = 1152921504606846976.0; // 2^60

uint32_t PackBytes(const double* c)
{
    uint32_t v = 0;
    // Undoes ColorToBytes, with half added to round. The clamp to 0..255 keeps one channel from
    // spilling into the bits of the next.
    for (int k = 0; k < 4; ++k)
        v |= uint32_t(std::clamp(FloatToIntClamp<int>(c[k] + 0.5), 0, 255)) << (8 * k);
    return v;
}

inline int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy)
{
    // Twice the signed area of triangle abc, positive when it runs clockwise on screen because y
    // grows downwards. For (0,0), (256,0), (0,256) it is 256 * 256 - 0 = 65536, twice half a
    // square pixel in 1/256 units.
    return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

bool SamePlane(const SPlane64& a, const SPlane64& b)
{
    // An exact comparison is meaningful because fixedPlane refers each plane to the screen origin,
    // not to a vertex of its own triangle, so neighbours on one plane can round to the same
    // numbers.
    return a.a == b.a && a.b == b.b && a.c == b.c;
}

// Whether two set-up primitives shade every pixel alike.
bool SameShading(const SPrimitive& a, const SPrimitive& b, const SPixelState& s)
{
    // Perspective planes are anchored at the first vertex of their own triangle, so those of two
    // triangles cannot be compared term by term; such pairs are never merged.
    if (a.perspective || b.perspective || !SamePlane(a.depth, b.depth))
        return false;
    // Only values the pixel state reads are compared, so a difference in an unused colour does not
    // stop a merge.
    if (s.needDiffuse)
    {
        if (a.diffuseFlat != b.diffuseFlat)
            return false;
        if (a.diffuseFlat ? a.flatDiffuse != b.flatDiffuse
                          : !(SamePlane(a.diffuse[0], b.diffuse[0]) && SamePlane(a.diffuse[1], b.diffuse[1]) &&
                              SamePlane(a.diffuse[2], b.diffuse[2]) && SamePlane(a.diffuse[3], b.diffuse[3])))
            return false;
    }
    if (s.needSpecular)
    {
        if (a.specularFlat != b.specularFlat)
            return false;
        if (a.specularFlat ? a.flatSpecular != b.flatSpecular
                           : !(SamePlane(a.specular[0], b.specular[0]) && SamePlane(a.specular[1], b.specular[1]) &&
                               SamePlane(a.specular[2], b.specular[2]) && SamePlane(a.specular[3], b.specular[3])))
            return false;
    }
    // The filter chosen for the stage must agree as well, since one primitive carries a single
    // choice per stage.
    for (int st = 0; st < s.stageCount; ++st)
        if (s.stage[st].usesTexture && (a.texLinear[st] != b.texLinear[st] || !SamePlane(a.tex[st][0], b.tex[st][0]) ||
                                        !SamePlane(a.tex[st][1], b.tex[st][1])))
            return false;
    return true;
}

SEdge MakeEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    SEdge e;
    e.dx = bx - ax;
    e.dy = by - ay;
    e.ax = ax;
    e.ay = ay;
    // Pixel centres on left and top edges belong to the primitive, those on right and bottom edges do not.
    bool inclusive = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    // Walking clockwise with y downwards, a left edge goes up (dy < 0) and a top edge goes right
    // (dy == 0, dx > 0). Two primitives sharing an edge walk it in opposite directions, so exactly
    // one of them gets bias 0 and the shared pixels have one owner.
    e.bias = inclusive ? 0 : 1;
    return e;
}

// Fills edges and bounds of a convex polygon given clockwise (on screen) in 1/256 pixel.
void PolygonEdges(SPrimitive* prim, const int32_t* xs, const int32_t* ys, int count, const SRect& viewport)
{
    int n = 0;
    int64_t minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 0; i < count; ++i)
    {
        int j = (i + 1) % count;
        // Corners that snapped to the same point would give an edge without direction, so they are
        // dropped; edgeCount can therefore be less than count.
        if (xs[i] != xs[j] || ys[i] != ys[j])
            prim->edges[n++] = MakeEdge(xs[i], ys[i], xs[j], ys[j]);
        minX = std::min<int64_t>(minX, xs[i]);
        maxX = std::max<int64_t>(maxX, xs[i]);
        minY = std::min<int64_t>(minY, ys[i]);
        maxY = std::max<int64_t>(maxY, ys[i]);
    }
    prim->edgeCount = uint8_t(n);
    // Pixel centres lie on whole coordinates, so the first column is the rounded-up minimum and
    // the last the rounded-down maximum. For x from 300 to 1000 these are (300 + 255) >> 8 = 2 and
    // 1000 >> 8 = 3.
    auto ceilPix = [](int64_t v) { return int((v + kSubPixel - 1) >> kSubPixelBits); };
    auto floorPix = [](int64_t v) { return int(v >> kSubPixelBits); };
    // The rectangle is half-open, hence the + 1, and is cut to the viewport. A polygon between
    // pixel centres or off screen ends up with x0 >= x1 or y0 >= y1, which SetupPolygon tests for.
    prim->bounds = {std::max(ceilPix(minX), viewport.x0), std::max(ceilPix(minY), viewport.y0),
                    std::min(floorPix(maxX) + 1, viewport.x1), std::min(floorPix(maxY) + 1, viewport.y1)};
}
} // namespace

// Returns the bytes one vertex takes, or 0 for a format this pipeline does not accept; Draw gives
// up on 0.
UINT FvfVertexSize(DWORD fvf)
{
    const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    // This also turns away texture coordinate size flags, which leaves two floats, 8 bytes, as the
    // size of each set.
    if (fvf & ~known)
        return 0;
    DWORD pos = fvf & D3DFVF_POSITION_MASK;
    if (pos != D3DFVF_XYZ && pos != D3DFVF_XYZRHW)
        return 0;
    // Vertices that arrive already transformed are not lit, so a normal beside them is refused.
    if (pos == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL))
        return 0;
    DWORD tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (tex > 2)
        return 0;
    // The parts add up in the order Prepare lays them out. Position, normal, diffuse and one
    // texture set take 12 + 12 + 4 + 8 = 36 bytes.
    UINT size = pos == D3DFVF_XYZ ? 12 : 16;
    if (fvf & D3DFVF_NORMAL)
        size += 12;
    if (fvf & D3DFVF_DIFFUSE)
        size += 4;
    if (fvf & D3DFVF_SPECULAR)
        size += 4;
    return size + tex * 8;
}

UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT count)
{
    // Strips and fans share vertices between neighbours, so 10 triangles in a strip take 12
    // vertices against 30 in a list. With a count of 0 they still report 1 or 2, but Draw loops
    // over the primitive count and draws nothing.
    switch (type)
    {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return count * 2;
    case D3DPT_LINESTRIP:
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2;
    default:
        return 0;
    }
}

// Must run before any other step of the call. It keeps pointers to params and its state instead of
// copies, so both have to outlive the draw.
void CVertexPipeline::Prepare(const SDrawParams& params, const SVertexSource& vertices)
{
    m_pParams = &params;
    m_pState = params.state;
    m_source = vertices;
    const SDeviceState& st = *params.state;
    const DWORD* rs = st.renderStates;
    m_nFvf = st.fvf;
    m_nVertexSize = FvfVertexSize(m_nFvf);
    // The largest index for which index * stride + vertex size still fits in size_t. ProcessVertex
    // checks against it so that a wrapped product cannot pass the buffer test.
    m_nMaxIndex = vertices.stride ? (SIZE_MAX - m_nVertexSize) / vertices.stride : 0;
    m_bRhw = (m_nFvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    // Offsets follow the fixed order of the format: position, normal, diffuse, specular, texture
    // sets. An absent part leaves its offset pointing at whatever comes next, so the format flag
    // has to be tested before an offset is used.
    UINT offset = m_bRhw ? 16 : 12;
    m_nNormalOffset = offset;
    if (m_nFvf & D3DFVF_NORMAL)
        offset += 12;
    m_nDiffuseOffset = offset;
    if (m_nFvf & D3DFVF_DIFFUSE)
        offset += 4;
    m_nSpecularOffset = offset;
    if (m_nFvf & D3DFVF_SPECULAR)
        offset += 4;
    m_nTexOffset = offset;
    m_nTexCount = (m_nFvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The low 16 bits hold the set number; the upper half of this stage state is for coordinate
    // generation flags.
    for (int s = 0; s < kStages; ++s)
        m_nTexSet[s] = int(st.stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF);

    // Vertices are row vectors, so the product reads left to right: world, then view, then
    // projection. Lighting needs the world-view product by itself.
    Multiply(st.world, st.view, m_wv);
    Multiply(m_wv, st.projection, m_wvp);

    const D3DVIEWPORT8& vp = st.viewport;
    m_vpX = vp.X;
    m_vpY = vp.Y;
    m_vpW = vp.Width;
    m_vpH = vp.Height;
    // Already transformed vertices carry their final depth, so offset 0 and scale 1 pass it
    // through; others are mapped from 0..1 to MinZ..MaxZ in SetPlanes.
    m_zOffset = m_bRhw ? 0.0 : double(vp.MinZ);
    m_zScale = m_bRhw ? 1.0 : double(vp.MaxZ) - double(vp.MinZ);
    m_viewport = {int(vp.X), int(vp.Y), int(vp.X + vp.Width), int(vp.Y + vp.Height)};
    m_nCull = int(rs[D3DRS_CULLMODE]);
    m_bWireframe = rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME;
    m_bFlat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

    m_bLighting = !m_bRhw && rs[D3DRS_LIGHTING] != 0;
    // The list is reused between calls and must be emptied even when lighting is off.
    m_lights.clear();
    if (m_bLighting)
    {
        m_bSpecularLighting = rs[D3DRS_SPECULARENABLE] != 0;
        m_bLocalViewer = rs[D3DRS_LOCALVIEWER] != 0;
        m_bNormalize = rs[D3DRS_NORMALIZENORMALS] != 0;
        const bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        const D3DRENDERSTATETYPE sources[4] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
                                               D3DRS_AMBIENTMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE};
        // With vertex colours switched off, all four sources read the material whatever the
        // individual states say.
        for (int k = 0; k < 4; ++k)
            m_nMaterialSource[k] = colorVertex ? rs[sources[k]] : D3DMCS_MATERIAL;
        double ambient[4];
        ColorToDoubles(rs[D3DRS_AMBIENT], ambient);
        std::copy(ambient, ambient + 3, m_ambient);

        double view[16];
        ToDoubles(st.view, view);
        // Normals go through the inverse transpose of the world-view matrix's 3 x 3 part.
        const double* a = m_wv;
        // Cofactors of the first row, used both for the determinant and for the first column of
        // the inverse.
        double c00 = a[5] * a[10] - a[6] * a[9], c01 = a[6] * a[8] - a[4] * a[10], c02 = a[4] * a[9] - a[5] * a[8];
        double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
        std::fill(m_normal, m_normal + 9, 0.0);
        // A matrix that flattens space has no inverse. The normal matrix then stays zero, so
        // transformed normals are zero and only ambient and emissive light remain.
        if (det != 0 && std::isfinite(det))
        {
            double inv[9] = {c00 / det, (a[2] * a[9] - a[1] * a[10]) / det, (a[1] * a[6] - a[2] * a[5]) / det,
                             c01 / det, (a[0] * a[10] - a[2] * a[8]) / det, (a[2] * a[4] - a[0] * a[6]) / det,
                             c02 / det, (a[1] * a[8] - a[0] * a[9]) / det,  (a[0] * a[5] - a[1] * a[4]) / det};
            // Swapping the indices performs the transpose. With x scaled by 2 the normal's x is
            // scaled by 0.5, which keeps it perpendicular to the stretched surface.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m_normal[r * 3 + c] = inv[c * 3 + r];
        }
        for (const auto& entry : st.lights)
        {
            if (!entry.second.enabled)
                continue;
            const D3DLIGHT8& l = entry.second.light;
            SLight light{};
            // Every type except directional takes the path in Light that works from position,
            // range and attenuation.
            light.point = l.Type != D3DLIGHT_DIRECTIONAL;
            const double p[3] = {l.Position.x, l.Position.y, l.Position.z};
            const double d[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            // Lights are moved to view space once per draw, where ProcessVertex also puts
            // positions and normals. A position takes the translation in view[12..14], a direction
            // does not, and it is negated to point from the surface to the light.
            for (int c = 0; c < 3; ++c)
            {
                light.position[c] = p[0] * view[c] + p[1] * view[4 + c] + p[2] * view[8 + c] + view[12 + c];
                light.toLight[c] = -(d[0] * view[c] + d[1] * view[4 + c] + d[2] * view[8 + c]);
            }
            Normalize(light.toLight);
            light.diffuse[0] = l.Diffuse.r, light.diffuse[1] = l.Diffuse.g, light.diffuse[2] = l.Diffuse.b;
            light.specular[0] = l.Specular.r, light.specular[1] = l.Specular.g, light.specular[2] = l.Specular.b;
            light.ambient[0] = l.Ambient.r, light.ambient[1] = l.Ambient.g, light.ambient[2] = l.Ambient.b;
            light.range = l.Range;
            light.att0 = l.Attenuation0;
            light.att1 = l.Attenuation1;
            light.att2 = l.Attenuation2;
            m_lights.push_back(light);
        }
    }
}

// Position and normal are in view space. A null diffuse or specular pointer means the format has
// no such colour.
void CVertexPipeline::Light(const double* position, const double* normal, const uint32_t* diffuse,
                            const uint32_t* specular, SVertex* out) const
{
    const D3DMATERIAL8& mat = m_pState->material;
    const D3DCOLORVALUE* materialColors[4] = {&mat.Diffuse, &mat.Specular, &mat.Ambient, &mat.Emissive};
    // Rows are diffuse, specular, ambient and emissive, the same order as the sources in Prepare;
    // columns are R, G, B, A in 0..1.
    double m[4][4];
    for (int k = 0; k < 4; ++k)
    {
        // A vertex colour the format lacks falls back to the material.
        if (m_nMaterialSource[k] == D3DMCS_COLOR1 && diffuse)
            ColorToDoubles(*diffuse, m[k]);
        else if (m_nMaterialSource[k] == D3DMCS_COLOR2 && specular)
            ColorToDoubles(*specular, m[k]);
        else
        {
            const D3DCOLORVALUE& c = *materialColors[k];
            m[k][0] = c.r, m[k][1] = c.g, m[k][2] = c.b, m[k][3] = c.a;
        }
    }
    // The sum starts from the scene's ambient colour, to which each light in range adds its own.
    double amb[3] = {m_ambient[0], m_ambient[1], m_ambient[2]};
    double dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
    const double power = mat.Power;
    for (const SLight& l : m_lights)
    {
        double toLight[3], atten = 1.0;
        if (l.point)
        {
            for (int c = 0; c < 3; ++c)
                toLight[c] = l.position[c] - position[c];
            double d = std::sqrt(Dot(toLight, toLight));
            // Beyond its range a light adds nothing at all, not even its ambient part.
            if (d > l.range)
                continue;
            // A vertex exactly at the light keeps a zero direction, so it receives only the
            // light's ambient part.
            if (d > 0)
                for (int c = 0; c < 3; ++c)
                    toLight[c] /= d;
            double den = l.att0 + l.att1 * d + l.att2 * d * d;
            // With att0 = 1, att1 = 0.1, att2 = 0 and a distance of 10 the denominator is 2 and
            // half the light arrives. A denominator of zero or below gives full strength instead
            // of an infinite or negative one.
            atten = den > 0 ? 1.0 / den : 1.0;
        }
        else
            std::copy(l.toLight, l.toLight + 3, toLight);
        // Ambient is added before the facing test, so surfaces turned away from the light still
        // get it.
        for (int c = 0; c < 3; ++c)
            amb[c] += atten * l.ambient[c];
        double nl = Dot(normal, toLight);
        if (nl <= 0)
            continue;
        for (int c = 0; c < 3; ++c)
            dif[c] += atten * nl * l.diffuse[c];
        if (m_bSpecularLighting)
        {
            // View space looks along +z, so without a local viewer the eye direction is the
            // constant (0, 0, -1). With one it runs from the vertex to the origin, where the eye
            // sits.
            double toEye[3] = {0, 0, -1};
            if (m_bLocalViewer)
            {
                toEye[0] = -position[0], toEye[1] = -position[1], toEye[2] = -position[2];
                Normalize(toEye);
            }
            // The highlight uses the half vector between light and eye: the closer the normal is
            // to it, the nearer the power term gets to 1.
            double half[3] = {toEye[0] + toLight[0], toEye[1] + toLight[1], toEye[2] + toLight[2]};
            Normalize(half);
            double nh = Dot(normal, half);
            if (nh > 0)
            {
                double f = atten * std::pow(nh, power);
                for (int c = 0; c < 3; ++c)
                    spe[c] += f * l.specular[c];
            }
        }
    }
    // Bytes B, G, R, A; the colours are clamped to [0, 1] before they are interpolated.
    double d[4], s[4];
    for (int c = 0; c < 3; ++c)
    {
        // The index k in m[k][c] selects emissive (3), ambient (2) and diffuse (0); the specular
        // sum goes to a colour of its own.
        d[c] = Clamp01(m[3][c] + m[2][c] * amb[c] + m[0][c] * dif[c]);
        s[c] = Clamp01(m[1][c] * spe[c]);
    }
    // Lights do not change alpha, which comes straight from the diffuse and specular sources.
    d[3] = Clamp01(m[0][3]);
    s[3] = Clamp01(m[1][3]);
    for (int c = 0; c < 3; ++c)
    {
        // R, G, B become B, G, R: c = 0 goes to slots 2 and 6, c = 2 to slots 0 and 4. This
        // matches ColorToBytes, so lit and unlit vertices look the same to later steps.
        out->color[2 - c] = d[c] * 255.0;
        out->color[6 - c] = s[c] * 255.0;
    }
    out->color[3] = d[3] * 255.0;
    out->color[7] = s[3] * 255.0;
}

void CVertexPipeline::ProcessVertex(int64_t index, SVertex* out) const
{
    // Cleared first so that each early return leaves a vertex the callers skip; it is set only on
    // the last line.
    out->valid = false;
    if (index < 0 || m_source.stride == 0)
        return;
    size_t start = size_t(index) * m_source.stride;
    // The index test comes first because start may have wrapped for a huge index; unsigned wrap is
    // harmless as long as the value is not used.
    if (size_t(index) > m_nMaxIndex || start + m_nVertexSize > m_source.bytes)
        return;
    const uint8_t* p = m_source.data + start;
    float pos[4] = {0, 0, 0, 1};
    std::memcpy(pos, p, m_bRhw ? 16 : 12);
    // A format without these colours gets opaque white diffuse and all-zero specular.
    uint32_t diffuse = 0xFFFFFFFFu, specular = 0;
    const bool hasDiffuse = m_nFvf & D3DFVF_DIFFUSE, hasSpecular = m_nFvf & D3DFVF_SPECULAR;
    if (hasDiffuse)
        std::memcpy(&diffuse, p + m_nDiffuseOffset, 4);
    if (hasSpecular)
        std::memcpy(&specular, p + m_nSpecularOffset, 4);

    if (m_bRhw)
    {
        // A reciprocal w of 0 is taken as 1, avoiding a division by zero.
        double rhw = pos[3] == 0.0f ? 1.0 : double(pos[3]);
        double w = 1.0 / rhw;
        // Multiplying by w brings these vertices to the same form as transformed ones. With x =
        // 100 and rhw = 0.5, w is 2 and h[0] is 200, and 200 / 2 gives 100 again.
        out->h[0] = pos[0] * w;
        out->h[1] = pos[1] * w;
        out->h[2] = pos[2] * w;
        out->h[3] = w;
    }
    else
    {
        double clip[4];
        for (int c = 0; c < 4; ++c)
            clip[c] = pos[0] * m_wvp[c] + pos[1] * m_wvp[4 + c] + pos[2] * m_wvp[8 + c] + m_wvp[12 + c];
        // The viewport mapping is folded in without dividing: h[0] / w equals vpX + (x / w + 1) *
        // width / 2, so x = 0 on a 640 wide viewport at 0 lands at 320. The y term is subtracted
        // because clip space points up and the screen down.
        out->h[0] = m_vpX * clip[3] + (clip[0] + clip[3]) * m_vpW * 0.5;
        out->h[1] = m_vpY * clip[3] + (clip[3] - clip[1]) * m_vpH * 0.5;
        out->h[2] = clip[2];
        out->h[3] = clip[3];
    }
    // NaN must be stopped here, because a comparison such as NaN < 0 is false and the vertex would
    // count as inside every plane.
    for (double v : out->h)
        if (!std::isfinite(v))
            return;

    if (m_bLighting)
    {
        double position[3], normal[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            position[c] = pos[0] * m_wv[c] + pos[1] * m_wv[4 + c] + pos[2] * m_wv[8 + c] + m_wv[12 + c];
        // Without a normal in the format it stays zero and the vertex gets only ambient and
        // emissive light.
        if (m_nFvf & D3DFVF_NORMAL)
        {
            float n[3];
            std::memcpy(n, p + m_nNormalOffset, 12);
            for (int c = 0; c < 3; ++c)
                normal[c] = n[0] * m_normal[c] + n[1] * m_normal[3 + c] + n[2] * m_normal[6 + c];
            if (m_bNormalize)
                Normalize(normal);
        }
        Light(position, normal, hasDiffuse ? &diffuse : nullptr, hasSpecular ? &specular : nullptr, out);
    }
    else
    {
        ColorToBytes(diffuse, out->color);
        ColorToBytes(specular, out->color + 4);
    }
    for (int s = 0; s < kStages; ++s)
    {
        float uv[2] = {0, 0};
        // A stage that asks for a set the vertex does not have reads (0, 0).
        if (m_nTexSet[s] < int(m_nTexCount))
            std::memcpy(uv, p + m_nTexOffset + 8 * m_nTexSet[s], 8);
        // Scaling to texels here lets SetPlanes read its gradients directly as texels per pixel.
        out->uv[s][0] = double(uv[0]) * m_pParams->texWidth[s];
        out->uv[s][1] = double(uv[1]) * m_pParams->texHeight[s];
        // One bad coordinate resets the pair, so infinities cannot spread through the planes; the
        // vertex itself stays valid.
        if (!std::isfinite(out->uv[s][0]) || !std::isfinite(out->uv[s][1]))
            out->uv[s][0] = out->uv[s][1] = 0;
    }
    uint32_t code = 0;
    // Already transformed vertices skip planes 0 and 1 and are not clipped in depth.
    for (int plane = m_bRhw ? 2 : 0; plane < kClipPlanes; ++plane)
        if (PlaneDistance(*out, plane) < 0)
            code |= 1u << plane;
    out->outcode = code;
    out->valid = true;
}

// Looks the vertex up in the cache when the index falls in the range Draw chose, transforming it
// on first use. Other indices go to the ring entry for the slot, so that reference lasts only
// until the next Fetch with the same slot.
const CVertexPipeline::SVertex& CVertexPipeline::Fetch(int64_t index, int slot)
{
    int64_t at = index - m_nCacheFirst;
    if (at >= 0 && at < m_nCacheCount)
    {
        // An entry is filled in this call only if its stamp equals the current one; an older stamp
        // means data from an earlier draw.
        if (m_cacheStamp[size_t(at)] != m_nStamp)
        {
            ProcessVertex(index, &m_cache[size_t(at)]);
            m_cacheStamp[size_t(at)] = m_nStamp;
        }
        return m_cache[size_t(at)];
    }
    ProcessVertex(index, &m_ring[slot]);
    return m_ring[slot];
}

// Clips in place against the planes named in the mask and returns the new vertex count, 0 when
// nothing is left. The caller's array must hold kMaxPolygonVertices, since each plane can add a
// corner.
int CVertexPipeline::ClipPolygon(SVertex* poly, int count, uint32_t planes) const
{
    SVertex buffer[kMaxPolygonVertices];
    SVertex* in = poly;
    SVertex* out = buffer;
    for (int plane = 0; plane < kClipPlanes && count > 0; ++plane)
    {
        // No vertex lies outside a plane whose bit is clear, so the pass is skipped and the
        // buffers are not swapped.
        if (!(planes & (1u << plane)))
            continue;
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            const SVertex& a = in[i];
            const SVertex& b = in[(i + 1) % count];
            double da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            if (da >= 0 && n < kMaxPolygonVertices)
                out[n++] = a;
            // The edge crosses the plane, so the distances differ in sign and da - db cannot be 0.
            // With da = 3 and db = -1, t is 3 / 4 and the new vertex sits three quarters of the
            // way to b.
            if ((da >= 0) != (db >= 0) && n < kMaxPolygonVertices)
                Lerp(a, b, da / (da - db), &out[n++]);
        }
        count = n;
        std::swap(in, out);
    }
    // After an odd number of passes the result lies in the local buffer and has to be copied back.
    if (in != poly)
        std::copy(in, in + count, poly);
    return count;
}

// Takes three vertices with their pixel positions, which must not be collinear because the
// gradients divide by det. The provoking vertex comes separately, since clipping may have removed
// it from the polygon.
void CVertexPipeline::SetPlanes(SPrimitive* prim, const SVertex* const* v, const double* xs, const double* ys,
                                const SVertex* provoking) const
{
    const SPixelState& ps = *m_pParams->pixel;
    const double dx1 = xs[1] - xs[0], dy1 = ys[1] - ys[0], dx2 = xs[2] - xs[0], dy2 = ys[2] - ys[0];
    const double det = dx1 * dy2 - dx2 * dy1;
    double q[3], z[3];
    for (int i = 0; i < 3; ++i)
    {
        q[i] = 1.0 / v[i]->h[3];
        z[i] = m_zOffset + m_zScale * v[i]->h[2] * q[i];
    }
    // With equal w at all three vertices 1 / w is constant, so values are linear on screen and the
    // cheaper fixed-point planes are exact enough.
    prim->perspective = !(v[0]->h[3] == v[1]->h[3] && v[0]->h[3] == v[2]->h[3]);
    // Set-up slots are reused: what this state does not set stays at its default.
    prim->diffuseFlat = prim->specularFlat = true;
    prim->flatDiffuse = 0xFFFFFFFFu;
    prim->flatSpecular = 0;
    for (bool& linear : prim->texLinear)
        linear = false;
    // The float planes take their constant at this vertex, so they are to be evaluated relative to
    // (ox, oy).
    prim->ox = xs[0];
    prim->oy = ys[0];

    // Gradients of a value given at the three vertices.
    auto gradient = [&](const double* a, double* gx, double* gy) {
        *gx = ((a[1] - a[0]) * dy2 - (a[2] - a[0]) * dy1) / det;
        *gy = ((a[2] - a[0]) * dx1 - (a[1] - a[0]) * dx2) / det;
    };
    // Builds a + b * x + c * y from the screen origin in fixed point. Passing g also returns the
    // unscaled gradients, which the filter choice needs.
    auto fixedPlane = [&](const double* a, double scale, double bias, SPlane64* out, double* g = nullptr) {
        double gx, gy;
        gradient(a, &gx, &gy);
        if (g)
            g[0] = gx, g[1] = gy;
        out->b = ToFixed(gx * scale, kPlaneCoefLimit);
        out->c = ToFixed(gy * scale, kPlaneCoefLimit);
        out->a = ToFixed((a[0] - gx * xs[0] - gy * ys[0]) * scale + bias, kPlaneBaseLimit);
    };
    // A value divided by w is linear on screen even when the value is not, so the plane holds
    // value / w; dividing by the q plane recovers the value at a pixel.
    auto floatPlane = [&](const double* a, SPlaneF* out) {
        double aq[3] = {a[0] * q[0], a[1] * q[1], a[2] * q[2]};
        gradient(aq, &out->b, &out->c);
        out->a = aq[0];
    };

    // Depth becomes 24 bits plus 16 fraction bits, with half a unit added so that dropping the
    // fraction rounds. Depth 0.5 gives 8388607.5 + 0.5 = 8388608.
    fixedPlane(z, 16777215.0 * 65536.0, 32768.0, &prim->depth);
    const double one[3] = {1, 1, 1};
    if (prim->perspective)
        floatPlane(one, &prim->q);

    auto colors = [&](int base, bool needed, bool* flat, uint32_t* flatValue, SPlane64* planes, SPlaneF* fplanes) {
        if (!needed)
            return;
        bool same = true;
        for (int k = 0; k < 4; ++k)
            same &= v[0]->color[base + k] == v[1]->color[base + k] && v[0]->color[base + k] == v[2]->color[base + k];
        // A colour that is constant needs no planes, only one packed word. In flat mode it comes
        // from the provoking vertex, otherwise from the first, as all three agree.
        if (m_bFlat || same)
        {
            *flat = true;
            *flatValue = PackBytes((m_bFlat ? provoking : v[0])->color + base);
            return;
        }
        *flat = false;
        for (int k = 0; k < 4; ++k)
        {
            const double a[3] = {v[0]->color[base + k], v[1]->color[base + k], v[2]->color[base + k]};
            if (prim->perspective)
                floatPlane(a, &fplanes[k]);
            else
                fixedPlane(a, 65536.0, 32768.0, &planes[k]);
        }
    };
    colors(0, ps.needDiffuse, &prim->diffuseFlat, &prim->flatDiffuse, prim->diffuse, prim->diffuseP);
    colors(4, ps.needSpecular, &prim->specularFlat, &prim->flatSpecular, prim->specular, prim->specularP);

    for (int st = 0; st < ps.stageCount; ++st)
    {
        if (!ps.stage[st].usesTexture)
            continue;
        // Indexed by coordinate (u, v), then by screen direction (x, y), in texels per pixel.
        double grad[2][2];
        for (int k = 0; k < 2; ++k)
        {
            const double a[3] = {v[0]->uv[st][k], v[1]->uv[st][k], v[2]->uv[st][k]};
            if (prim->perspective)
            {
                floatPlane(a, &prim->texP[st][k]);
                // Derivatives at the first vertex, enough to tell magnification from minification.
                grad[k][0] = (prim->texP[st][k].b - a[0] * prim->q.b) / q[0];
                // This is the quotient rule for u = U / Q: u' = (U' - u * Q') / Q. With u = 10, U'
                // = 0.3, Q' = 0.02 and Q = 0.5 it gives (0.3 - 0.2) / 0.5 = 0.2 texels per pixel.
                grad[k][1] = (prim->texP[st][k].c - a[0] * prim->q.c) / q[0];
            }
            else
                fixedPlane(a, 65536.0, 0.0, &prim->tex[st][k], grad[k]);
        }
        // These are squared lengths of the texel step for one pixel across and one down. Comparing
        // the larger with 1 avoids a square root: a step of (0.5, 0.5) gives 0.5 and uses the
        // magnification filter, a step of (2, 0) gives 4 and uses the other.
        double rx = grad[0][0] * grad[0][0] + grad[1][0] * grad[1][0];
        double ry = grad[0][1] * grad[0][1] + grad[1][1] * grad[1][1];
        bool magnified = std::max(rx, ry) <= 1.0;
        prim->texLinear[st] = magnified ? ps.stage[st].magLinear : ps.stage[st].minLinear;
    }
}

// Expects a convex polygon, clockwise on screen, with xs and ys the snapped corners. On false the
// primitive may be partly filled and must not be submitted.
bool CVertexPipeline::SetupPolygon(SPrimitive* prim, const SVertex* poly, int count, const int32_t* xs,
                                   const int32_t* ys, const SVertex* provoking) const
{
    // The planes come from the polygon's largest fan triangle, for precision.
    int best = 1;
    int64_t bestArea = 0;
    for (int i = 1; i + 1 < count; ++i)
    {
        int64_t a = Cross(xs[0], ys[0], xs[i], ys[i], xs[i + 1], ys[i + 1]);
        if (a > bestArea)
        {
            bestArea = a;
            best = i;
        }
    }
    // No fan triangle with a positive area means snapping collapsed the polygon, and there would
    // be no plane to derive.
    if (bestArea <= 0)
        return false;
    const SVertex* tri[3] = {&poly[0], &poly[best], &poly[best + 1]};
    // Planes from the exact positions (coverage uses the snapped ones): values stay exact at the vertices.
    double fx[3], fy[3];
    for (int k = 0; k < 3; ++k)
    {
        fx[k] = tri[k]->h[0] / tri[k]->h[3];
        fy[k] = tri[k]->h[1] / tri[k]->h[3];
    }
    const double det = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    // The negated comparison also catches NaN. The snapped corners do have an area, as bestArea is
    // at least 1 in units of 1/65536 square pixel, so det cannot be 0 afterwards.
    if (!(std::abs(det) > 1e-9))
    {
        // A sliver that only snapping gave an area: its planes come from the snapped corners.
        const int corner[3] = {0, best, best + 1};
        for (int k = 0; k < 3; ++k)
        {
            fx[k] = xs[corner[k]] / double(kSubPixel);
            fy[k] = ys[corner[k]] / double(kSubPixel);
        }
    }
    prim->kind = ePrimPolygon;
    prim->state = m_pParams->stateIndex;
    SetPlanes(prim, tri, fx, fy, provoking);
    // Coverage uses all corners, although the planes came from just three of them.
    PolygonEdges(prim, xs, ys, count, m_viewport);
    return prim->bounds.x0 < prim->bounds.x1 && prim->bounds.y0 < prim->bounds.y1;
}

namespace
{
inline int32_t SnapCoordinate(double v)
{
    // Clipping leaves positions at the guard band give or take rounding, so one extra pixel is
    // allowed before the clamp. A coordinate of 10.3 becomes floor(2636.8 + 0.5) = 2637.
    const double limit = (kGuardBand + 1.0) * kSubPixel;
    return int32_t(std::clamp<int64_t>(FloatToIntClamp<int64_t>(std::floor(v * kSubPixel + 0.5)), int64_t(-limit),
                                       int64_t(limit)));
}

// Snaps a vertex's screen position to 1/256 pixel.
inline void SnapVertex(const CVertexPipeline::SVertex& v, int32_t* x, int32_t* y)
{
    *x = SnapCoordinate(v.h[0] / v.h[3]);
    *y = SnapCoordinate(v.h[1] / v.h[3]);
}

// Twice the signed area of a snapped polygon: screen y grows downwards, so a positive area is clockwise on screen.
inline int64_t PolygonArea(const int32_t* xs, const int32_t* ys, int n)
{
    int64_t area = 0;
    for (int i = 0; i < n; ++i)
    {
        int j = (i + 1) % n;
        area += int64_t(xs[i]) * ys[j] - int64_t(xs[j]) * ys[i];
    }
    return area;
}

inline bool SameVertex(const CVertexPipeline::SVertex& a, const CVertexPipeline::SVertex& b)
{
    // The comparison is on bytes, so 0.0 and -0.0 count as different; that only loses a merge.
    // Validity and outcode are left out.
    return std::memcmp(a.h, b.h, sizeof a.h) == 0 && std::memcmp(a.color, b.color, sizeof a.color) == 0 &&
           std::memcmp(a.uv, b.uv, sizeof a.uv) == 0;
}
} // namespace

// Handles a filled triangle that needs no clipping. True means out holds a finished primitive that
// the caller must submit or merge.
bool CVertexPipeline::LoneTriangle(const SVertex* const* v, const SVertex* provoking, SPending* out)
{
    int32_t xs[3], ys[3];
    for (int i = 0; i < 3; ++i)
        SnapVertex(*v[i], &xs[i], &ys[i]);
    const int64_t area = PolygonArea(xs, ys, 3);
    // The signed area still shows the original winding here, so culling has to be decided before
    // the triangle is turned round.
    if (Culled(area) || area == 0)
        return false;
    // Counter-clockwise triangles are turned round.
    const bool reverse = area < 0;
    for (int i = 0; i < 3; ++i)
    {
        // Reversed order takes corners 2, 1, 0. The vertices are copied because TryMerge compares
        // them after Fetch may have overwritten the originals.
        const int from = reverse ? 2 - i : i;
        out->v[i] = *v[from];
        out->xs[i] = xs[from];
        out->ys[i] = ys[from];
    }
    return SetupPolygon(&out->prim, out->v, 3, out->xs, out->ys, provoking);
}

// Returns true only when LoneTriangle left its result in out. In all other cases false is returned
// and whatever there is to draw, possibly nothing, has been added to m_out.
bool CVertexPipeline::Triangle(const SVertex* const* v, const SVertex* provoking, SPending* out)
{
    // A common bit means all three vertices are outside the same plane, so no part can be visible;
    // different bits only mean that clipping is needed.
    const uint32_t all = v[0]->outcode & v[1]->outcode & v[2]->outcode;
    const uint32_t any = v[0]->outcode | v[1]->outcode | v[2]->outcode;
    if (all)
        return false;
    if (!any && !m_bWireframe)
        return LoneTriangle(v, provoking, out);
    SVertex poly[kMaxPolygonVertices];
    for (int i = 0; i < 3; ++i)
        poly[i] = *v[i];
    int n = 3;
    if (any)
    {
        n = ClipPolygon(poly, 3, any);
        if (n < 3)
            return false;
    }
    int32_t xs[kMaxPolygonVertices], ys[kMaxPolygonVertices];
    for (int i = 0; i < n; ++i)
        SnapVertex(poly[i], &xs[i], &ys[i]);
    const int64_t area = PolygonArea(xs, ys, n);
    // Culling applies to wireframe too, so it comes before the edges are drawn. The zero-area test
    // comes after them, because a triangle seen edge-on can still show as lines.
    if (Culled(area))
        return false;
    if (m_bWireframe)
    {
        for (int i = 0; i < n; ++i)
            SetupLine(poly[i], poly[(i + 1) % n], provoking);
        return false;
    }
    if (area == 0)
        return false;
    if (area < 0)
    {
        // Vertices and both snapped arrays must be turned round together, since SetupPolygon pairs
        // them by index.
        std::reverse(poly, poly + n);
        std::reverse(xs, xs + n);
        std::reverse(ys, ys + n);
    }
    bool convex = true;
    // Collinear neighbours give 0 and are accepted; only a corner that turns the wrong way makes
    // the polygon unfit for the edge tests.
    for (int i = 0; i < n && convex; ++i)
        convex = Cross(xs[(i + n - 1) % n], ys[(i + n - 1) % n], xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n]) >= 0;
    SPrimitive prim;
    if (convex)
    {
        if (SetupPolygon(&prim, poly, n, xs, ys, provoking))
            m_out.push_back(prim);
        return false;
    }
    // Snapping bent the clipped polygon: draw it as a fan of triangles instead.
    for (int i = 1; i + 1 < n; ++i)
    {
        SVertex tri[3] = {poly[0], poly[i], poly[i + 1]};
        int32_t tx[3] = {xs[0], xs[i], xs[i + 1]}, ty[3] = {ys[0], ys[i], ys[i + 1]};
        // Fan triangles that snapping flattened or flipped are left out.
        if (Cross(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]) > 0 && SetupPolygon(&prim, tri, 3, tx, ty, provoking))
            m_out.push_back(prim);
    }
    return false;
}

// On success a's primitive covers both triangles as one quad; on false it is unchanged. Both
// triangles are clockwise, because LoneTriangle turned them.
bool CVertexPipeline::TryMerge(SPending* pa, const SPending& b) const
{
    // b must share an edge with a, walked the other way round.
    const SPending& a = *pa;
    for (int i = 0; i < 3; ++i)
    {
        const SVertex& p = a.v[i];
        const SVertex& q = a.v[(i + 1) % 3];
        for (int j = 0; j < 3; ++j)
        {
            if (!SameVertex(b.v[j], q) || !SameVertex(b.v[(j + 1) % 3], p))
                continue;
            // The corner of b that is not on the shared edge goes between p and q, giving the quad
            // p, b's corner, q, a's third corner, still clockwise.
            const int r = (j + 2) % 3;
            int32_t xs[4] = {a.xs[i], b.xs[r], a.xs[(i + 1) % 3], a.xs[(i + 2) % 3]};
            int32_t ys[4] = {a.ys[i], b.ys[r], a.ys[(i + 1) % 3], a.ys[(i + 2) % 3]};
            // All four corners must turn strictly clockwise. A concave outline cannot be described
            // by its edges alone, and a straight corner is refused as well.
            for (int k = 0; k < 4; ++k)
                if (Cross(xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4], xs[(k + 2) % 4], ys[(k + 2) % 4]) <= 0)
                    return false;
            if (!SameShading(a.prim, b.prim, *m_pParams->pixel))
                return false;
            // Only edges and bounds are replaced; a's planes stay and hold for b's half because
            // the shading was found equal.
            PolygonEdges(&pa->prim, xs, ys, 4, m_viewport);
            return true;
        }
    }
    return false;
}

void CVertexPipeline::SetupLine(const SVertex& a, const SVertex& b, const SVertex* provoking)
{
    SPrimitive prim;
    prim.kind = ePrimLine;
    prim.state = m_pParams->stateIndex;
    SnapVertex(a, &prim.lineX0, &prim.lineY0);
    SnapVertex(b, &prim.lineX1, &prim.lineY1);
    prim.lineLastPixel = m_pState->renderStates[D3DRS_LASTPIXEL] != 0;
    const int64_t dx = prim.lineX1 - prim.lineX0, dy = prim.lineY1 - prim.lineY0;
    // Ends that snap to the same point draw nothing, and would leave no major axis to derive
    // gradients from.
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // A third point one pixel off along the minor axis with the start's values: the planes then vary along
    // the major axis only.
    SVertex c = a;
    // Adding w to the product moves the point by exactly one pixel after the division: (h + w) / w
    // = h / w + 1.
    c.h[xMajor ? 1 : 0] += a.h[3];
    const SVertex* tri[3] = {&a, &b, &c};
    const double ax = a.h[0] / a.h[3], ay = a.h[1] / a.h[3];
    const double fx[3] = {ax, b.h[0] / b.h[3], ax + (xMajor ? 0.0 : 1.0)};
    const double fy[3] = {ay, b.h[1] / b.h[3], ay + (xMajor ? 1.0 : 0.0)};
    SetPlanes(&prim, tri, fx, fy, provoking);
    auto round = [](int64_t v) { return int((v + kSubPixel / 2) >> kSubPixelBits); };
    int x0 = round(std::min(prim.lineX0, prim.lineX1)), x1 = round(std::max(prim.lineX0, prim.lineX1));
    int y0 = round(std::min(prim.lineY0, prim.lineY1)), y1 = round(std::max(prim.lineY0, prim.lineY1));
    // Leaves a margin of one pixel around the rounded ends. For x from 10 to 15 the bounds are 9
    // to 17 with 17 excluded, so columns 9 to 16.
    prim.bounds = {std::max(x0 - 1, m_viewport.x0), std::max(y0 - 1, m_viewport.y0), std::min(x1 + 2, m_viewport.x1),
                   std::min(y1 + 2, m_viewport.y1)};
    if (prim.bounds.x0 < prim.bounds.x1 && prim.bounds.y0 < prim.bounds.y1)
        m_out.push_back(prim);
}

// Cuts the segment by narrowing a parameter range [t0, t1] plane by plane, so new vertices are
// computed only once.
void CVertexPipeline::Line(const SVertex& a, const SVertex& b, const SVertex* provoking)
{
    if (a.outcode & b.outcode)
        return;
    SVertex p = a, q = b;
    const uint32_t any = a.outcode | b.outcode;
    if (any)
    {
        double t0 = 0, t1 = 1;
        for (int plane = 0; plane < kClipPlanes; ++plane)
        {
            if (!(any & (1u << plane)))
                continue;
            double da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            if (da < 0 && db < 0)
                return;
            // If a is outside, the line enters at the crossing and t0 rises; if b is outside, it
            // leaves there and t1 falls. With da = -1 and db = 3 the crossing is at -1 / -4 =
            // 0.25.
            if (da < 0)
                t0 = std::max(t0, da / (da - db));
            else if (db < 0)
                t1 = std::min(t1, da / (da - db));
        }
        // The line leaves one plane before it enters another, so no part lies inside all of them.
        if (t0 >= t1)
            return;
        // Both ends are cut from the original a and b, because t0 and t1 refer to the whole
        // segment.
        Lerp(a, b, t0, &p);
        Lerp(a, b, t1, &q);
    }
    SetupLine(p, q, provoking);
}

void CVertexPipeline::Point(const SVertex& v)
{
    // A point whose centre leaves the depth range (or the guard band) is not drawn at all.
    if (!v.valid || v.outcode)
        return;
    const DWORD* rs = m_pState->renderStates;
    // Render states are DWORDs, and the point sizes store the bits of a float in them.
    float size = DwordToFloat(rs[D3DRS_POINTSIZE]);
    float minSize = std::max(DwordToFloat(rs[D3DRS_POINTSIZE_MIN]), 0.0f);
    float maxSize = std::min(DwordToFloat(rs[D3DRS_POINTSIZE_MAX]), m_pParams->maxPointSize);
    // The maximum is applied last and wins when the minimum is larger.
    size = std::min(std::max(size, minSize), maxSize);
    if (!(size > 0.0f))
        return;
    const double w = v.h[3], x = v.h[0] / w, y = v.h[1] / w, half = size * 0.5;
    const bool sprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
    SVertex corners[4];
    int32_t xs[4], ys[4];
    // Corners run clockwise from the top left, as SetupPolygon expects. A point of size 4 at (10,
    // 10) spans 8 to 12 on both axes.
    const double cx[4] = {-half, half, half, -half}, cy[4] = {-half, -half, half, half};
    for (int i = 0; i < 4; ++i)
    {
        corners[i] = v;
        // Multiplied by w again because SetupPolygon divides by h[3].
        corners[i].h[0] = (x + cx[i]) * w;
        corners[i].h[1] = (y + cy[i]) * w;
        xs[i] = SnapCoordinate(x + cx[i]);
        ys[i] = SnapCoordinate(y + cy[i]);
        if (sprite)
            for (int s = 0; s < kStages; ++s)
            {
                // A sprite ignores the vertex's own coordinates and stretches the whole texture
                // over the square; texture sizes are in texels, as in ProcessVertex.
                corners[i].uv[s][0] = (cx[i] > 0 ? 1.0 : 0.0) * m_pParams->texWidth[s];
                corners[i].uv[s][1] = (cy[i] > 0 ? 1.0 : 0.0) * m_pParams->texHeight[s];
            }
    }
    SPrimitive prim;
    if (SetupPolygon(&prim, corners, 4, xs, ys, &v))
        m_out.push_back(prim);
}

void CVertexPipeline::Draw(const SDrawParams& params, D3DPRIMITIVETYPE type, UINT primitiveCount,
                           const SVertexSource& vertices, UINT first, const SIndexSource* indices, UINT firstIndex,
                           CRasterizer& rasterizer)
{
    Prepare(params, vertices);
    m_pRasterizer = &rasterizer;
    const UINT count = VerticesForPrimitives(type, primitiveCount);
    if (count == 0 || m_nVertexSize == 0 || vertices.bytes < m_nVertexSize || vertices.stride == 0)
        return;
    // The last vertex that lies completely in the buffer. With 100 bytes and both size and stride
    // 24 it is 76 / 24 = 3, which ends at byte 96.
    const int64_t lastVertex = int64_t((vertices.bytes - m_nVertexSize) / vertices.stride);

    // The absolute vertex of the k-th vertex of the call, or -1 when it lies outside the buffers.
    auto vertexAt = [&](UINT k) -> int64_t {
        int64_t index;
        if (!indices)
            index = int64_t(first) + k;
        else
        {
            // Added in 64 bits so that a large firstIndex cannot wrap round to the start of the
            // index buffer.
            uint64_t pos = uint64_t(firstIndex) + k;
            if (pos >= indices->count)
                return -1;
            uint32_t raw = 0;
            if (indices->size == 2)
            {
                uint16_t v16;
                // Copied bytewise because the index data need not be aligned.
                std::memcpy(&v16, indices->data + pos * 2, 2);
                raw = v16;
            }
            else
                std::memcpy(&raw, indices->data + pos * 4, 4);
            index = int64_t(raw) + indices->base;
        }
        return (index >= 0 && index <= lastVertex) ? index : -1;
    };

    // Each vertex is transformed once per call when the range it spans is reasonable.
    int64_t lo = INT64_MAX, hi = -1;
    if (!indices)
    {
        lo = first;
        // If first lies past the buffer, hi ends up below lo and no cache is used.
        hi = std::min<int64_t>(int64_t(first) + count - 1, lastVertex);
    }
    else
        for (UINT k = 0; k < count; ++k)
        {
            int64_t v = vertexAt(k);
            // Indices outside the buffer are left out so that one stray value does not stretch the
            // range.
            if (v >= 0)
            {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    // The cache keeps its size from call to call: the stamps tell which entries this call has filled.
    m_nCacheCount = 0;
    // Limits the cache when a few indices are spread widely: 3000 indices allow a range below
    // 12000. Beyond that m_nCacheCount stays 0 and Fetch uses the ring.
    if (hi >= lo && hi - lo < std::max<int64_t>(4096, 4 * int64_t(count)))
    {
        m_nCacheFirst = lo;
        size_t n = size_t(hi - lo + 1);
        if (m_cache.size() < n)
            m_cache.resize(n);
        // New stamps start at 0, a value m_nStamp does not keep, so fresh entries count as empty.
        if (m_cacheStamp.size() < n)
            m_cacheStamp.resize(n, 0);
        // When the counter wraps, old stamps could match the new numbers and pass off stale
        // vertices as current, so all are reset and counting restarts at 1.
        if (++m_nStamp == 0)
        {
            std::fill(m_cacheStamp.begin(), m_cacheStamp.end(), 0);
            m_nStamp = 1;
        }
        m_nCacheCount = int64_t(n);
    }
    auto fetch = [&](UINT k, int slot) -> const SVertex& {
        static const SVertex invalid{};
        int64_t v = vertexAt(k);
        return v < 0 ? invalid : Fetch(v, slot);
    };
    auto flushOut = [&] {
        for (const SPrimitive& p : m_out)
            m_pRasterizer->Submit(p);
        m_out.clear();
    };

    m_out.clear();
    switch (type)
    {
    case D3DPT_POINTLIST:
        for (UINT k = 0; k < count; ++k)
        {
            Point(fetch(k, 0));
            flushOut();
        }
        break;
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
        for (UINT p = 0; p < primitiveCount; ++p)
        {
            UINT k = type == D3DPT_LINELIST ? 2 * p : p;
            SVertex a = fetch(k, 0);
            const SVertex& b = fetch(k + 1, 1);
            if (a.valid && b.valid)
                Line(a, b, &a);
            flushOut();
        }
        break;
    default: {
        // Two slots kept from call to call: the triangle waiting for its partner, and the one being set up.
        SPending* pending = &m_pending[0];
        SPending* current = &m_pending[1];
        pending->active = current->active = false;
        for (UINT p = 0; p < primitiveCount; ++p)
        {
            UINT k[3];
            UINT provoking;
            // In a strip, triangle 2 uses vertices 2, 3, 4 and triangle 3 uses 3, 5, 4. Swapping
            // the last two leaves the provoking vertex first; a fan puts the shared vertex 0 last
            // for the same reason.
            if (type == D3DPT_TRIANGLELIST)
                k[0] = 3 * p, k[1] = 3 * p + 1, k[2] = 3 * p + 2, provoking = 3 * p;
            else if (type == D3DPT_TRIANGLESTRIP)
            {
                // Odd triangles are turned round so that a strip keeps one winding.
                k[0] = p, k[1] = (p & 1) ? p + 2 : p + 1, k[2] = (p & 1) ? p + 1 : p + 2;
                provoking = p;
            }
            else
                k[0] = p + 1, k[1] = p + 2, k[2] = 0, provoking = p + 1;
            // Each vertex of the triangle has its own fetch slot, so the three stay valid together.
            const SVertex* v[3];
            bool valid = true;
            for (int i = 0; i < 3 && valid; ++i)
            {
                v[i] = &fetch(k[i], i);
                valid = v[i]->valid;
            }
            // The loop above stops at the first invalid vertex and leaves the remaining pointers
            // unset, so the triangle has to be skipped here.
            if (!valid)
                continue;
            const SVertex* provokingVertex = v[0];
            for (int i = 0; i < 3; ++i)
                if (k[i] == provoking)
                    provokingVertex = v[i];
            if (Triangle(v, provokingVertex, current))
            {
                if (m_bMerge && pending->active && TryMerge(pending, *current))
                {
                    // A merged quad goes out at once and is not extended further; the next
                    // triangle starts a new pair.
                    m_pRasterizer->Submit(pending->prim);
                    pending->active = false;
                    continue;
                }
                // No merge was possible, so the older triangle is submitted first and the new one
                // takes its place as the one waiting, which keeps the draw order.
                if (pending->active)
                    m_pRasterizer->Submit(pending->prim);
                std::swap(pending, current);
                pending->active = true;
                continue;
            }
            // This triangle left its output in m_out, so the waiting one must be submitted before
            // it to keep the order. A triangle that produced nothing leaves the waiting one free
            // to merge later.
            if (!m_out.empty() && pending->active)
            {
                m_pRasterizer->Submit(pending->prim);
                pending->active = false;
            }
            flushOut();
        }
        // The last triangle may still be waiting for a partner that will not come.
        if (pending->active)
            m_pRasterizer->Submit(pending->prim);
        break;
    }
    }
}
