// The generated shapes of C3DObject::CreatePrimitive: spheres, a disc or cone, a plane grid, a box, axis
// lines, a view-cone marker, a random terrain, a tube and a bowl. Sizes are checked before the object is
// touched, so a refused shape leaves the object as it was.
#include "engine/3d/3DObjectPrivate.h"

#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/ProceduralShapes.h"
#include "engine/core/Random.h"
#include "engine/core/SharedInfos.h"

#include <cmath>
#include <new>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr uint64_t kMaxShapeCount = 0x7FFFFFFF; // vertex and index counts of a shape

// a x b + c in 64 bits; false when it passes kMaxShapeCount (or 64 bits).
bool CountFits(uint64_t a, uint64_t b, uint64_t c, uint64_t& out)
{
    uint64_t product;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &out))
        return false;
    return out <= kMaxShapeCount;
}

// The cull code of generated groups, from the object's render flags.
int32_t ShapeCullMode(uint32_t renderFlags)
{
    if (renderFlags & RENDER_CULL_NONE)
        return CULL_NONE;
    if (renderFlags & RENDER_CULL_CW)
        return CULL_CW;
    if (renderFlags & RENDER_CULL_CCW)
        return CULL_CCW;
    return CULL_NONE;
}

// The box's faces: a normal, four corners as signs of the half sizes, four (u, v) pairs of the values a, b.
struct SBoxFace
{
    float m_fNormal[3];
    const char* m_szCorners[4]; // "-++" is (-x, y, z)
    const char* m_szCoords[4];  // "ba" is (b, a)
};

const SBoxFace kBoxFaces[3][6] = {
    {
        {{0, 0, 1}, {"-++", "--+", "+++", "+-+"}, {"ba", "bb", "aa", "ab"}},
        {{0, 0, -1}, {"++-", "+--", "-+-", "---"}, {"ba", "bb", "aa", "ab"}},
        {{1, 0, 0}, {"+++", "+-+", "++-", "+--"}, {"ba", "bb", "aa", "ab"}},
        {{-1, 0, 0}, {"-++", "-+-", "--+", "---"}, {"aa", "ba", "ab", "bb"}},
        {{0, -1, 0}, {"--+", "---", "+-+", "+--"}, {"ab", "aa", "bb", "ba"}},
        {{0, 1, 0}, {"-++", "+++", "-+-", "++-"}, {"aa", "ba", "ab", "bb"}},
    },
    {
        {{0, 0, 1}, {"-++", "--+", "+++", "+-+"}, {"ab", "aa", "bb", "ba"}},
        {{0, 0, -1}, {"++-", "+--", "-+-", "---"}, {"ba", "bb", "aa", "ab"}},
        {{1, 0, 0}, {"+++", "+-+", "++-", "+--"}, {"aa", "ba", "ab", "bb"}},
        {{-1, 0, 0}, {"-++", "-+-", "--+", "---"}, {"ba", "bb", "aa", "ab"}},
        {{0, -1, 0}, {"--+", "---", "+-+", "+--"}, {"aa", "ba", "ab", "bb"}},
        {{0, 1, 0}, {"-++", "+++", "-+-", "++-"}, {"ab", "aa", "bb", "ba"}},
    },
    {
        {{0, 0, -1}, {"++-", "+--", "+++", "+-+"}, {"ba", "bb", "aa", "ab"}},
        {{0, 0, 1}, {"-++", "--+", "-+-", "---"}, {"ba", "bb", "aa", "ab"}},
        {{-1, 0, 0}, {"+++", "+-+", "-++", "--+"}, {"ba", "bb", "aa", "ab"}},
        {{1, 0, 0}, {"++-", "-+-", "+--", "---"}, {"aa", "ba", "ab", "bb"}},
        {{0, 1, 0}, {"+--", "---", "+-+", "--+"}, {"aa", "ba", "ab", "bb"}},
        {{0, -1, 0}, {"++-", "+++", "-+-", "-++"}, {"aa", "ba", "ab", "bb"}},
    },
};

// The rim point of codes 3 and 10 for an axis: axis 0 the xy plane at z = offset, 1 the yz plane at
// x = offset, 2 the xz plane at y = offset.
void RimPoint(uint32_t axis, float radius, float theta, float offset, float* out)
{
    const float s = radius * std::sin(theta), c = radius * std::cos(theta);
    switch (axis)
    {
    case 0:
        out[0] = s, out[1] = c, out[2] = offset;
        break;
    case 1:
        out[0] = offset, out[1] = c, out[2] = s;
        break;
    case 2:
        out[0] = s, out[1] = offset, out[2] = c;
        break;
    default:
        out[0] = out[1] = out[2] = 0;
        break;
    }
}

void AxisNormal(uint32_t axis, float* out)
{
    out[0] = axis == 1 ? 1.0f : 0.0f;
    out[1] = axis == 2 ? 1.0f : 0.0f;
    out[2] = axis == 0 ? -1.0f : 0.0f;
}

// The terrain is built in a raw model and loaded from it, then its normals are computed.
RESULT CreateTerrain(C3DObject& object, SSharedInfos* shared, const SShapeTerrain& p)
{
    const uint32_t n = uint32_t(p.m_nCells), side = n + 1;
    C3DObjectRaw* raw = new (std::nothrow) C3DObjectRaw(shared);
    if (!raw)
        return eFAILED;
    RESULT result = raw->Create(1, side * side, 6 * n * n);
    if (Failed(result))
    {
        delete raw;
        return eFAILED;
    }
    SObjectRawModel& m = *raw->GetModel();
    const float s = p.m_fSize;
    std::vector<float> heights(size_t(side) * side);
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i)
        {
            const size_t v = i + size_t(side) * j;
            m.m_pPositions[3 * v] = float(i) * s / float(n) - s / 2;
            m.m_pPositions[3 * v + 2] = float(j) * s / float(n) - s / 2;
            heights[v] = double(RandomNext(shared)) / 4294967296.0 >= 0.55 ? 100.0f : 0.0f;
            m.m_pTexCoords[2 * v] = float(i) / float(n) * p.m_fScaleU;
            m.m_pTexCoords[2 * v + 1] = (1 - float(j) / float(n)) * p.m_fScaleV;
            m.m_pDiffuse[v] = m.m_pSpecular[v] = 0xFFFFFFFF;
        }
    // Two smoothing passes in place over the 3 x 3 neighbourhood, the grid wrapping at its edges.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t j = 0; j < side; ++j)
            for (uint32_t i = 0; i < side; ++i)
            {
                float sum = 0;
                for (uint32_t dj = side - 1; dj <= side + 1; ++dj)
                    for (uint32_t di = side - 1; di <= side + 1; ++di)
                        sum += heights[(i + di) % side + size_t(side) * ((j + dj) % side)];
                heights[i + size_t(side) * j] = 0.1f * sum;
            }
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i)
        {
            const size_t v = i + size_t(side) * j;
            float h = p.m_fLow + (p.m_fHigh - p.m_fLow) * (1 - 0.02f * heights[v]);
            if (!p.m_bKeepBorder && (i == 0 || j == 0 || i == n || j == n))
                h = 0;
            m.m_pPositions[3 * v + 1] = h;
        }
    uint32_t x = 0;
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t a = i + side * j, b = a + 1, c = a + side, d = c + 1;
            for (uint32_t v : {a, c, b, b, c, d})
                m.m_pIndices[x++] = v;
        }
    m.m_pGroups[0] = {
        0, 0, int32_t(side * side), 0, int32_t(6 * n * n), int32_t(2 * n * n), PRIMITIVE_TRIANGLE_LIST, CULL_CCW};
    result = object.LoadFromRaw(raw, nullptr, nullptr, nullptr);
    raw->Release();
    delete raw;
    if (Failed(result))
        return eFAILED;

    // Face normals, then each pair of vertices on opposite edges shares the unit sum of its two normals, so
    // copies of the terrain placed side by side join without a seam.
    object.Lock();
    object.ComputeFaceNormals();
    auto join = [&object](uint32_t a, uint32_t b) {
        float na[3], nb[3];
        object.GetVertexNormal(na, a);
        object.GetVertexNormal(nb, b);
        float sum[3] = {na[0] + nb[0], na[1] + nb[1], na[2] + nb[2]};
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (length > 0)
            for (float& c : sum)
                c /= length;
        object.SetVertexNormal(a, sum);
        object.SetVertexNormal(b, sum);
    };
    for (uint32_t k = 0; k < side; ++k)
    {
        join(side * k, side * k + n); // first and last column
        join(k, k + side * n);        // first and last row
    }
    object.Unlock(1);
    return eOK;
}
} // namespace

RESULT C3DObjectPrivate::CreatePrimitive(uint32_t shape, void* parameters)
{
    if (!parameters || shape < SHAPE_SPHERE || shape > SHAPE_BOWL)
        return eFAILED;
    const int32_t cull = ShapeCullMode(m_dwRenderFlags);

    // Every size is known and checked before the object changes.
    uint64_t vertices = 0, indices = 0;
    uint32_t groups = 1;
    switch (shape)
    {
    case SHAPE_SPHERE:
    case SHAPE_HALF_SPHERE: {
        auto* p = static_cast<SShapeSphere*>(parameters);
        p->m_dwSegments = p->m_dwSegments < 3 ? 3 : p->m_dwSegments > 255 ? 255 : p->m_dwSegments;
        const uint64_t n = p->m_dwSegments;
        vertices = n * n + 2 * n - 1;
        indices = 6 * n * (n - 1);
        break;
    }
    case SHAPE_DISC: {
        auto* p = static_cast<SShapeDisc*>(parameters);
        if (p->m_dwSegments < 3)
            p->m_dwSegments = 3;
        vertices = indices = uint64_t(p->m_dwSegments) + 2;
        break;
    }
    case SHAPE_PLANE: {
        auto* p = static_cast<SShapePlane*>(parameters);
        if (p->m_dwColumns == 0 || p->m_dwRows == 0)
            return eFAILED;
        if (!CountFits(uint64_t(p->m_dwColumns) + 1, uint64_t(p->m_dwRows) + 1, 0, vertices) ||
            !CountFits(6ull * p->m_dwColumns, p->m_dwRows, 0, indices))
            return eFAILED;
        break;
    }
    case SHAPE_BOX:
        vertices = indices = 24;
        groups = 6;
        break;
    case SHAPE_AXES:
        vertices = indices = 6;
        break;
    case SHAPE_VIEW_CONE: {
        auto* p = static_cast<SShapeViewCone*>(parameters);
        if (p->m_dwSides == 0)
            return eFAILED;
        vertices = indices = uint64_t(p->m_dwSides) + 2;
        break;
    }
    case SHAPE_TERRAIN: {
        auto* p = static_cast<SShapeTerrain*>(parameters);
        if (p->m_nCells < 1)
            return eFAILED;
        const uint64_t n = uint64_t(p->m_nCells);
        if (!CountFits(n + 1, n + 1, 0, vertices) || !CountFits(6 * n, n, 0, indices))
            return eFAILED;
        break;
    }
    case SHAPE_TUBE: {
        auto* p = static_cast<SShapeTube*>(parameters);
        if (p->m_dwSegments < 3)
            p->m_dwSegments = 3;
        vertices = indices = 2 * uint64_t(p->m_dwSegments);
        break;
    }
    case SHAPE_BOWL: {
        auto* p = static_cast<SShapeBowl*>(parameters);
        if (p->m_dwSegments == 0 || p->m_dwRings == 0)
            return eFAILED;
        if (!CountFits(p->m_dwSegments, uint64_t(p->m_dwRings) + 1, 1, vertices) ||
            !CountFits(3ull * p->m_dwSegments, 2 * uint64_t(p->m_dwRings) - 1, 0, indices))
            return eFAILED;
        break;
    }
    }
    if (vertices > kMaxShapeCount || indices > kMaxShapeCount)
        return eFAILED;

    if (shape == SHAPE_TERRAIN)
        return CreateTerrain(*this, m_pSharedInfos, *static_cast<SShapeTerrain*>(parameters));

    // No normals are computed over the generated ones at Unlock.
    if (shape <= SHAPE_BOX)
        m_dwFlags &= ~(OBJECT_FACE_NORMALS | OBJECT_SMOOTH_NORMALS);
    if (Failed(Create(groups, uint32_t(vertices), uint32_t(indices))))
        return eFAILED;
    Lock();
    const uint32_t V = uint32_t(vertices), N = uint32_t(indices);
    switch (shape)
    {
    case SHAPE_SPHERE:
    case SHAPE_HALF_SPHERE: {
        const auto* p = static_cast<const SShapeSphere*>(parameters);
        const uint32_t n = p->m_dwSegments;
        const float r = p->m_fRadius, fn = float(n);
        const float turn = shape == SHAPE_SPHERE ? 2 * kPi / fn : kPi / fn;
        const float flip = shape == SHAPE_SPHERE ? 1.0f : -1.0f;
        for (uint32_t i = 0; i < n; ++i)
            SetVertex(i, 0, r, 0, p->m_dwDiffuse, float(i) / fn, 0, 0, 1, 0, p->m_dwSpecular);
        auto ring = [n](uint32_t j) { return (n + 1) * j - 1; };
        for (uint32_t j = 1; j < n; ++j)
        {
            const float phi = kPi / 2 + float(j) * kPi / fn;
            for (uint32_t k = 0; k <= n; ++k)
            {
                const float theta = float(k) * turn;
                const float dx = flip * std::cos(phi) * std::cos(theta), dy = std::sin(phi),
                            dz = flip * std::cos(phi) * std::sin(theta);
                SetVertex(ring(j) + k, r * dx, r * dy, r * dz, p->m_dwDiffuse, float(k) / fn, float(j) / fn, dx, dy, dz,
                          p->m_dwSpecular);
            }
        }
        const uint32_t bottom = n * n + n - 1;
        for (uint32_t k = 0; k < n; ++k)
            SetVertex(bottom + k, 0, -r, 0, p->m_dwDiffuse, float(k) / fn, 1, 0, -1, 0, p->m_dwSpecular);
        uint32_t x = 0;
        auto triangle = [this, &x](uint32_t a, uint32_t b, uint32_t c) {
            SetIndex(x++, a);
            SetIndex(x++, b);
            SetIndex(x++, c);
        };
        for (uint32_t j = 0; j < n; ++j)
            triangle(j, n + j + 1, n + j);
        for (uint32_t d = 1; d + 1 < n; ++d)
            for (uint32_t k = 0; k < n; ++k)
            {
                triangle(ring(d) + k, ring(d + 1) + k + 1, ring(d + 1) + k);
                triangle(ring(d) + k, ring(d) + k + 1, ring(d + 1) + k + 1);
            }
        for (uint32_t k = 0; k < n; ++k)
            triangle(ring(n - 1) + k, ring(n - 1) + k + 1, bottom + k);
        SetPrimitiveGroup(0, 0, int32_t(V), 0, int32_t(N), int32_t(N / 3), PRIMITIVE_TRIANGLE_LIST, cull, 0);
        break;
    }
    case SHAPE_DISC: {
        const auto* p = static_cast<const SShapeDisc*>(parameters);
        const uint32_t n = p->m_dwSegments;
        float normal[3];
        AxisNormal(p->m_dwAxis, normal);
        SetVertex(0, 0, p->m_fHeight / 2, 0, p->m_dwDiffuse, 0.5f, 0.5f, normal[0], normal[1], normal[2],
                  p->m_dwSpecular);
        for (uint32_t k = 1; k <= n + 1; ++k)
        {
            const float theta = float(k) * 2 * kPi / float(n);
            float pos[3];
            switch (p->m_dwAxis)
            {
            case 0:
                pos[0] = p->m_fDiameter / 2 * std::sin(theta), pos[1] = p->m_fDiameter / 2 * std::cos(theta),
                pos[2] = -p->m_fHeight / 2;
                break;
            case 1:
                pos[0] = -p->m_fHeight / 2, pos[1] = p->m_fDiameter / 2 * std::cos(theta),
                pos[2] = p->m_fDiameter / 2 * std::sin(theta);
                break;
            default:
                RimPoint(p->m_dwAxis, p->m_fDiameter / 2, theta, -p->m_fHeight / 2, pos);
                break;
            }
            float u = 0, v = 0;
            if (p->m_dwMapping == 0 || p->m_dwMapping == 1)
            {
                u = p->m_fScaleU * 0.5f * std::cos(theta - kPi / 2) + 0.5f;
                v = p->m_fScaleV * 0.5f * std::sin(theta - kPi / 2) + 0.5f;
            }
            SetVertex(k, pos[0], pos[1], pos[2], p->m_dwDiffuse, u, v, normal[0], normal[1], normal[2],
                      p->m_dwSpecular);
        }
        FillIndices();
        SetPrimitiveGroup(0, 0, int32_t(V), 0, int32_t(N), int32_t(n), PRIMITIVE_TRIANGLE_FAN, cull, 0);
        break;
    }
    case SHAPE_PLANE: {
        const auto* p = static_cast<const SShapePlane*>(parameters);
        const uint32_t c = p->m_dwColumns, r = p->m_dwRows;
        float normal[3];
        AxisNormal(p->m_dwAxis, normal);
        for (uint32_t j = 0; j <= r; ++j)
            for (uint32_t i = 0; i <= c; ++i)
            {
                const float a = float(i) * p->m_fWidth / float(c) - p->m_fWidth / 2;
                const float b = p->m_fHeight / 2 - float(j) * p->m_fHeight / float(r);
                float pos[3] = {0, 0, 0};
                if (p->m_dwAxis == 0)
                    pos[0] = a, pos[1] = b;
                else if (p->m_dwAxis == 1)
                    pos[1] = b, pos[2] = a;
                else if (p->m_dwAxis == 2)
                    pos[0] = a, pos[2] = b;
                SetVertex(i + j * (c + 1), pos[0], pos[1], pos[2], p->m_dwDiffuse, float(i) / float(c) * p->m_fScaleU,
                          float(j) / float(r) * p->m_fScaleV, normal[0], normal[1], normal[2], p->m_dwSpecular);
            }
        uint32_t x = 0;
        for (uint32_t j = 0; j < r; ++j)
            for (uint32_t i = 0; i < c; ++i)
            {
                const uint32_t tl = i + j * (c + 1), tr = tl + 1, bl = tl + c + 1, br = bl + 1;
                for (uint32_t v : {bl, tl, tr, bl, tr, br})
                    SetIndex(x++, v);
            }
        SetPrimitiveGroup(0, 0, int32_t(V), 0, int32_t(N), int32_t(2ull * c * r), PRIMITIVE_TRIANGLE_LIST, cull, 0);
        break;
    }
    case SHAPE_BOX: {
        const auto* p = static_cast<const SShapeBox*>(parameters);
        const float half[3] = {p->m_fHalfX, p->m_fHalfY, p->m_fHalfZ};
        for (uint32_t f = 0; f < 6; ++f)
        {
            if (p->m_dwLayout <= 2)
            {
                const SBoxFace& face = kBoxFaces[p->m_dwLayout][f];
                for (uint32_t k = 0; k < 4; ++k)
                {
                    float pos[3];
                    for (int axis = 0; axis < 3; ++axis)
                        pos[axis] = face.m_szCorners[k][axis] == '-' ? -half[axis] : half[axis];
                    const float u = face.m_szCoords[k][0] == 'a' ? p->m_fA : p->m_fB;
                    const float v = face.m_szCoords[k][1] == 'a' ? p->m_fA : p->m_fB;
                    SetVertex(4 * f + k, pos[0], pos[1], pos[2], p->m_dwDiffuse, u, v, face.m_fNormal[0],
                              face.m_fNormal[1], face.m_fNormal[2], p->m_dwSpecular);
                }
            }
            FillIndexRange(4 * f, 4);
            SetPrimitiveGroup(f, int32_t(4 * f), 4, int32_t(4 * f), 4, 2, PRIMITIVE_TRIANGLE_STRIP, cull, int32_t(f));
        }
        break;
    }
    case SHAPE_AXES: {
        const auto* p = static_cast<const SShapeAxes*>(parameters);
        const float l = p->m_fLength;
        const uint32_t colors[3] = {p->m_dwColorX, p->m_dwColorY, p->m_dwColorZ};
        for (uint32_t axis = 0; axis < 3; ++axis)
        {
            SetVertex(2 * axis, 0, 0, 0, colors[axis], 0, 0, 0, 0, 0, 0);
            SetVertex(2 * axis + 1, axis == 0 ? l : 0, axis == 1 ? l : 0, axis == 2 ? l : 0, colors[axis], 0, 0, 0, 0,
                      0, 0);
        }
        FillIndices();
        SetPrimitiveGroup(0, 0, 6, 0, 6, 3, PRIMITIVE_LINE_LIST, -1, 0);
        break;
    }
    case SHAPE_VIEW_CONE: {
        const auto* p = static_cast<const SShapeViewCone*>(parameters);
        const uint32_t n = p->m_dwSides;
        const float z = p->m_fFar - p->m_fNear;
        SetVertex(0, 0, 0, -p->m_fNear, p->m_dwApexColor, 0, 0, 0, 0, 0, 0);
        const uint16_t vw = m_pSharedInfos->m_wVirtualWidth, vh = m_pSharedInfos->m_wVirtualHeight;
        const float aspect = vh ? float(vw) / float(vh) : 1.0f;
        for (uint32_t k = 1; k <= n + 1; ++k)
        {
            float x, y;
            if (n == 4)
            {
                // The screen's rectangle: corners at 3pi/4, 5pi/4, ... and the first again.
                const float alpha = kPi / 4 + float(k) * kPi / 2;
                const float e = std::tan(p->m_fAngle) * p->m_fFar;
                x = e * std::cos(alpha);
                y = e * std::sin(alpha) * aspect;
            }
            else
            {
                const float alpha = kPi / 2 + float(k) * 2 * kPi / float(n);
                const float radius = p->m_fAngle * p->m_fFar / 2;
                x = radius * std::cos(alpha);
                y = radius * std::sin(alpha);
            }
            SetVertex(k, x, y, z, p->m_dwBaseColor, 0, 0, 0, 0, 0, 0);
        }
        FillIndices();
        SetPrimitiveGroup(0, 0, int32_t(V), 0, int32_t(N), int32_t(n), PRIMITIVE_TRIANGLE_FAN, -1, 0);
        break;
    }
    case SHAPE_TUBE: {
        const auto* p = static_cast<const SShapeTube*>(parameters);
        const uint32_t n = p->m_dwSegments;
        const float h = p->m_fHeight / 2, top = p->m_fTopDiameter / 2, bottom = p->m_fBottomDiameter / 2;
        for (uint32_t i = 0; i < n; ++i)
        {
            const float t = float(i) / float(n - 1);
            const float theta = t * 2 * kPi;
            const float s = std::sin(theta), c = std::cos(theta);
            float lower[3], upper[3];
            if (p->m_dwAxis == 2)
            {
                lower[0] = c * bottom, lower[1] = s * bottom, lower[2] = -h;
                upper[0] = c * top, upper[1] = s * top, upper[2] = h;
            }
            else
            {
                lower[0] = s * bottom, lower[1] = -h, lower[2] = c * bottom;
                upper[0] = s * top, upper[1] = h, upper[2] = c * top;
            }
            float lowerUV[2] = {0, 0}, upperUV[2] = {0, 0};
            if (p->m_dwMapping == 0)
            {
                lowerUV[0] = upperUV[0] = (1 - t) * p->m_fScaleU;
                lowerUV[1] = p->m_fScaleV;
            }
            else if (p->m_dwMapping == 1)
                upperUV[0] = 1;
            SetVertex(2 * i + 1, lower[0], lower[1], lower[2], p->m_dwDiffuse, lowerUV[0], lowerUV[1], 0, 1, 0,
                      p->m_dwSpecular);
            SetVertex(2 * i, upper[0], upper[1], upper[2], p->m_dwDiffuse, upperUV[0], upperUV[1], 0, 1, 0,
                      p->m_dwSpecular);
        }
        FillIndices();
        SetPrimitiveGroup(0, 0, int32_t(V), 0, int32_t(N), int32_t(N - 2), PRIMITIVE_TRIANGLE_STRIP, cull, 0);
        break;
    }
    case SHAPE_BOWL: {
        const auto* p = static_cast<const SShapeBowl*>(parameters);
        const uint32_t n = p->m_dwSegments, a = p->m_dwRings;
        float normal[3];
        AxisNormal(p->m_dwAxis, normal);
        SetVertex(0, 0, 0, 0, p->m_dwDiffuse, 0.5f, 0.5f, normal[0], normal[1], normal[2], p->m_dwSpecular);
        // Ring k of a reaches the radius and the depth at k = a, approaching them geometrically: the steps
        // shrink by the ring factor (evenly spaced when the factor is 1 or not usable).
        const double f = p->m_fRingFactor;
        const bool geometric = std::isfinite(f) && f > 0 && std::fabs(f - 1) > 1e-6;
        for (uint32_t k = 1; k <= a + 1; ++k)
        {
            const uint32_t ring = k <= a ? k : a; // the last ring of vertices repeats the rim
            const double t = geometric ? (1 - std::pow(f, ring)) / (1 - std::pow(f, a)) : double(ring) / a;
            const float radius = float(t * p->m_fRadius), offset = float(t * p->m_fDepth);
            for (uint32_t s = 0; s < n; ++s)
            {
                const float theta = float(s) * 2 * kPi / float(n);
                float pos[3];
                RimPoint(p->m_dwAxis, radius, theta, offset, pos);
                // The ring position projected onto the unit disc, about (0.5, 0.5).
                const float u = 0.5f + 0.5f * float(t) * std::sin(theta);
                const float v = 0.5f + 0.5f * float(t) * std::cos(theta);
                SetVertex(1 + (k - 1) * n + s, pos[0], pos[1], pos[2], p->m_dwDiffuse, u, v, normal[0], normal[1],
                          normal[2], p->m_dwSpecular);
            }
        }
        uint32_t x = 0;
        auto at = [n](uint32_t k, uint32_t s) { return 1 + (k - 1) * n + s % n; };
        for (uint32_t s = 0; s < n; ++s)
            for (uint32_t v : {0u, at(1, s), at(1, s + 1)})
                SetIndex(x++, v);
        for (uint32_t k = 2; k <= a; ++k)
            for (uint32_t s = 0; s < n; ++s)
                for (uint32_t v : {at(k - 1, s), at(k, s), at(k, s + 1), at(k - 1, s), at(k, s + 1), at(k - 1, s + 1)})
                    SetIndex(x++, v);
        SetPrimitiveGroup(0, 0, int32_t(V), 0, int32_t(N), int32_t(N / 3), PRIMITIVE_TRIANGLE_LIST, cull, 0);
        break;
    }
    }
    Unlock(1);
    return eOK;
}
