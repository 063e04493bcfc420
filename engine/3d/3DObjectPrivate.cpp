#include "engine/3d/3DObjectPrivate.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/3d/3DTexture.h"
#include "engine/core/3DMath.h"
#include "base/FormatText.h"
#include "engine/core/Log.h"
#include "base/Text.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

namespace
{
// Calls f(a, b, c) for every triangle of a group record, with vertex numbers (index + base vertex).
// Strips exchange the first two vertices of every second triangle, so all keep one winding.
template <class F> void ForEachTriangle(C3DObject* object, const SPrimitiveGroup& g, F&& f)
{
    if (g.m_nStartIndex < 0 || g.m_nIndexCount <= 0)
        return;
    const uint32_t s = uint32_t(g.m_nStartIndex);
    const uint32_t end = s + uint32_t(g.m_nIndexCount);
    const uint32_t base = uint32_t(g.m_nBaseVertex);
    auto v = [&](uint32_t k) { return object->GetIndex(k) + base; };
    switch (g.m_nPrimitiveType)
    {
    case PRIMITIVE_TRIANGLE_LIST:
        for (uint32_t k = s; k + 2 < end; k += 3)
            f(v(k), v(k + 1), v(k + 2));
        break;
    case PRIMITIVE_TRIANGLE_STRIP:
        for (uint32_t t = 0; t < uint32_t(std::max(g.m_nPrimitiveCount, 0)) && s + t + 2 < end; ++t)
        {
            const uint32_t i = s + t;
            if (t & 1)
                f(v(i + 1), v(i), v(i + 2));
            else
                f(v(i), v(i + 1), v(i + 2));
        }
        break;
    case PRIMITIVE_TRIANGLE_FAN:
        for (uint32_t k = s + 1; k + 1 < end; ++k)
            f(v(s), v(k), v(k + 1));
        break;
    default:
        break;
    }
}

// The unit vector of cross(a - b, a - c).
void FaceNormal(C3DObject* object, C3DMath* math, uint32_t a, uint32_t b, uint32_t c, float* out)
{
    float pa[3], pb[3], pc[3];
    object->GetVertexPosition(pa, a);
    object->GetVertexPosition(pb, b);
    object->GetVertexPosition(pc, c);
    const float u[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
    const float w[3] = {pa[0] - pc[0], pa[1] - pc[1], pa[2] - pc[2]};
    math->Vec3Cross(out, u, w);
    math->Vec3Normalize(out, out);
}

bool Contains(C3DObject** objects, uint32_t count, const C3DObject* target)
{
    for (uint32_t i = 0; i < count; ++i)
        if (objects[i] == target)
            return true;
    return false;
}

// A vertex of a group's range and its position, for welding equal positions.
struct SWeldEntry
{
    float m_fPos[3];
    uint32_t m_dwVertex;
};

bool WeldLess(const SWeldEntry& a, const SWeldEntry& b)
{
    for (int k = 0; k < 3; ++k)
    {
        if (a.m_fPos[k] < b.m_fPos[k])
            return true;
        if (b.m_fPos[k] < a.m_fPos[k])
            return false;
    }
    return a.m_dwVertex < b.m_dwVertex;
}

bool SamePosition(const SWeldEntry& a, const SWeldEntry& b)
{
    return a.m_fPos[0] == b.m_fPos[0] && a.m_fPos[1] == b.m_fPos[1] && a.m_fPos[2] == b.m_fPos[2];
}
} // namespace

C3DObjectPrivate::C3DObjectPrivate(SSharedInfos* sharedInfos) : C3DObject(sharedInfos)
{
}

uint32_t C3DObjectPrivate::SetTexture(C3DTexture* texture, uint32_t stage)
{
    for (uint32_t g = 0; g < m_dwGroupCount; ++g)
        SetGroupTexture(texture, g, stage);
    return m_dwGroupCount;
}

RESULT C3DObjectPrivate::SetGroupTexture(C3DTexture* texture, uint32_t group, uint32_t stage)
{
    if (!m_pTextures || group >= m_dwGroupCount || stage >= 2)
        return eFAILED;
    C3DTexture*& slot = m_pTextures[2 * group + stage];
    if (slot == texture)
        return eOK;
    // The new reference first, so replacing a texture by itself or by a texture that only this slot
    // keeps alive can never free it in between.
    if (texture && (!m_p3DEngine || Failed(m_p3DEngine->AddTextureRef(texture))))
        return eFAILED;
    C3DTexture* old = slot;
    slot = texture;
    if (old && m_p3DEngine)
        m_p3DEngine->DeleteTexture(old);
    return eOK;
}

void C3DObjectPrivate::GetVertex(uint32_t i, float* position, uint32_t* diffuse, float* uv, float* normal,
                                 uint32_t* specular)
{
    if (position)
        GetVertexPosition(position, i);
    if (diffuse)
        *diffuse = GetVertexColor(i);
    if (uv)
        GetVertexUV(uv, i);
    if (normal)
        GetVertexNormal(normal, i);
    if (specular)
        *specular = GetVertexSpecular(i);
}

RESULT C3DObjectPrivate::Unlock(uint8_t rerecord)
{
    if (!(m_dwFlags & (OBJECT_FORMAT_3 | OBJECT_FORMAT_4)))
    {
        if (m_dwFlags & OBJECT_SMOOTH_NORMALS)
            ComputeSmoothNormals();
        else if (m_dwFlags & OBJECT_FACE_NORMALS)
            ComputeFaceNormals();
        m_dwFlags &= ~(OBJECT_FACE_NORMALS | OBJECT_SMOOTH_NORMALS);
    }
    return rerecord ? RecordStates() : eOK;
}

void C3DObjectPrivate::ComputeFaceNormals()
{
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < m_dwVertexCount; ++i)
        SetVertexNormal(i, zero);
    if (!m_pIndexInUse)
        return;
    for (uint32_t g = 0; g < m_dwGroupCount; ++g)
    {
        const SPrimitiveGroup* record = m_pIndexInUse->GetGroup(g);
        if (!record)
            continue;
        ForEachTriangle(this, *record, [&](uint32_t a, uint32_t b, uint32_t c) {
            float f[3];
            FaceNormal(this, math, a, b, c, f);
            for (uint32_t x : {a, b, c})
            {
                float n[3];
                GetVertexNormal(n, x);
                for (int k = 0; k < 3; ++k)
                    n[k] += f[k];
                math->Vec3Normalize(n, n);
                SetVertexNormal(x, n);
            }
        });
    }
}

void C3DObjectPrivate::ComputeSmoothNormals()
{
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < m_dwVertexCount; ++i)
        SetVertexNormal(i, zero);
    if (!m_pIndexInUse || m_dwVertexCount == 0)
        return;

    // Per-group tables: the triangle count of every vertex and the weld list.
    uint32_t* counts = new (std::nothrow) uint32_t[m_dwVertexCount];
    SWeldEntry* weld = new (std::nothrow) SWeldEntry[m_dwVertexCount];
    if (!counts || !weld)
    {
        delete[] counts;
        delete[] weld;
        return;
    }
    for (uint32_t g = 0; g < m_dwGroupCount; ++g)
    {
        const SPrimitiveGroup* record = m_pIndexInUse->GetGroup(g);
        if (!record)
            continue;
        auto inRange = [&](uint32_t x) { return x < m_dwVertexCount; };

        // a. How many of the group's own triangles use each vertex, so every vertex of a triangle counts
        //    at least once whatever the primitive type.
        std::fill(counts, counts + m_dwVertexCount, 0u);
        ForEachTriangle(this, *record, [&](uint32_t a, uint32_t b, uint32_t c) {
            for (uint32_t x : {a, b, c})
                if (inRange(x))
                    ++counts[x];
        });
        // b. Weighted sums of the face normals.
        ForEachTriangle(this, *record, [&](uint32_t a, uint32_t b, uint32_t c) {
            float f[3];
            FaceNormal(this, math, a, b, c, f);
            for (uint32_t x : {a, b, c})
            {
                if (!inRange(x))
                    continue;
                float n[3];
                GetVertexNormal(n, x);
                const float inv = 1.0f / float(counts[x]);
                for (int k = 0; k < 3; ++k)
                    n[k] = (n[k] + f[k]) * inv;
                SetVertexNormal(x, n);
            }
        });
        // c. Unit vectors.
        ForEachTriangle(this, *record, [&](uint32_t a, uint32_t b, uint32_t c) {
            for (uint32_t x : {a, b, c})
            {
                if (!inRange(x))
                    continue;
                float n[3];
                GetVertexNormal(n, x);
                math->Vec3Normalize(n, n);
                SetVertexNormal(x, n);
            }
        });
        // d. Weld the group's vertex range: vertices at exactly one position share the unit average of
        //    their normals. The first vertex (in range order) at a position leads; sorting by position and
        //    vertex number finds the same leaders and members as comparing every pair, in n log n.
        if (record->m_nBaseVertex < 0 || record->m_nVertexCount <= 0)
            continue;
        const uint32_t first = uint32_t(record->m_nBaseVertex);
        const uint32_t last =
            uint32_t(std::min<uint64_t>(uint64_t(first) + uint32_t(record->m_nVertexCount), m_dwVertexCount));
        uint32_t n = 0;
        for (uint32_t x = first; x < last; ++x)
        {
            SWeldEntry& e = weld[n];
            GetVertexPosition(e.m_fPos, x);
            e.m_dwVertex = x;
            // A NaN position equals nothing, not even itself: it never welds (and would break the sort).
            if (!std::isnan(e.m_fPos[0]) && !std::isnan(e.m_fPos[1]) && !std::isnan(e.m_fPos[2]))
                ++n;
        }
        std::sort(weld, weld + n, WeldLess);
        for (uint32_t runStart = 0; runStart < n;)
        {
            uint32_t runEnd = runStart + 1;
            while (runEnd < n && SamePosition(weld[runStart], weld[runEnd]))
                ++runEnd;
            const uint32_t m = runEnd - runStart;
            if (m >= 2)
            {
                const float inv = 1.0f / float(m);
                const uint32_t leader = weld[runStart].m_dwVertex;
                float sum[3];
                GetVertexNormal(sum, leader);
                for (int k = 0; k < 3; ++k)
                    sum[k] *= inv;
                for (uint32_t r = runStart + 1; r < runEnd; ++r)
                {
                    float other[3];
                    GetVertexNormal(other, weld[r].m_dwVertex);
                    for (int k = 0; k < 3; ++k)
                        sum[k] += other[k] * inv;
                }
                math->Vec3Normalize(sum, sum);
                for (uint32_t r = runStart; r < runEnd; ++r)
                    SetVertexNormal(weld[r].m_dwVertex, sum);
            }
            runStart = runEnd;
        }
    }
    delete[] counts;
    delete[] weld;
}

RESULT C3DObjectPrivate::StoreLoadedTexture(C3DTexture* texture, int32_t group, uint32_t stage)
{
    RESULT result = eOK;
    if (group == -1)
        SetTexture(texture, stage);
    else if (group < 0 || Failed(SetGroupTexture(texture, uint32_t(group), stage)))
        result = eFAILED;
    // The slots took their own references; the one the cache gave us is dropped.
    if (texture && m_p3DEngine)
        m_p3DEngine->DeleteTexture(texture);
    return result;
}

RESULT C3DObjectPrivate::MakeTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data,
                                                uint32_t size, uint32_t stage, const char16_t* name)
{
    return MakeOneTextureFromAddress(kindFlags, textureFlags, data, size, -1, stage, name);
}

RESULT C3DObjectPrivate::MakeOneTextureFromAddress(uint32_t kindFlags, uint32_t textureFlags, const void* data,
                                                   uint32_t size, int32_t group, uint32_t stage, const char16_t* name)
{
    C3DTexture* texture = nullptr;
    if (data && size)
    {
        texture =
            m_p3DEngine ? m_p3DEngine->MakeTextureFromAddress(kindFlags, textureFlags, data, size, name) : nullptr;
        if (!texture)
            return eFAILED;
    }
    return StoreLoadedTexture(texture, group, stage);
}

RESULT C3DObjectPrivate::LoadTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry,
                                               uint32_t stage)
{
    return LoadOneTextureFromPacker(kindFlags, textureFlags, entry, -1, stage);
}

RESULT C3DObjectPrivate::LoadOneTextureFromPacker(uint32_t kindFlags, uint32_t textureFlags, SPackerFile* entry,
                                                  int32_t group, uint32_t stage)
{
    C3DTexture* texture = m_p3DEngine ? m_p3DEngine->LoadTextureFromPacker(kindFlags, textureFlags, entry) : nullptr;
    if (!texture)
        return eFAILED;
    return StoreLoadedTexture(texture, group, stage);
}

RESULT C3DObjectPrivate::LoadTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path,
                                             uint32_t stage)
{
    return LoadOneTextureFromFile(kindFlags, textureFlags, path, -1, stage);
}

RESULT C3DObjectPrivate::LoadOneTextureFromFile(uint32_t kindFlags, uint32_t textureFlags, const char16_t* path,
                                                int32_t group, uint32_t stage)
{
    C3DTexture* texture = nullptr;
    if (path && path[0])
    {
        texture = m_p3DEngine ? m_p3DEngine->LoadTextureFromFile(kindFlags, textureFlags, path) : nullptr;
        if (!texture)
            return eFAILED;
    }
    return StoreLoadedTexture(texture, group, stage);
}

RESULT C3DObjectPrivate::SaveTextureToFile(const char16_t*)
{
    LogMessage(m_pSharedInfos->m_szLogPath, 0, u"# C3DObjectPrivate::SaveTextureToFile not implemented !\n");
    return eFAILED;
}

C3DTexture* C3DObjectPrivate::GetGroupTexture(uint32_t group, uint32_t stage)
{
    if (!m_pTextures || group >= m_dwGroupCount || stage >= 2)
        return nullptr;
    return m_pTextures[2 * group + stage];
}

RESULT C3DObjectPrivate::ReleaseTextures(uint32_t stage)
{
    for (uint32_t g = 0; g < m_dwGroupCount; ++g)
        ReleaseGroupTexture(g, stage);
    return eOK;
}

RESULT C3DObjectPrivate::ReleaseGroupTexture(uint32_t group, uint32_t stage)
{
    if (!m_pTextures || group >= m_dwGroupCount || stage >= 2)
        return eOK;
    C3DTexture*& slot = m_pTextures[2 * group + stage];
    if (slot && m_p3DEngine)
        m_p3DEngine->DeleteTexture(slot);
    slot = nullptr;
    return eOK;
}

RESULT C3DObjectPrivate::Merge(C3DObject** objects, uint32_t count, const char16_t* texturePrefix)
{
    // Releasing a target that is among the sources would destroy what is about to be read.
    if ((count && !objects) || Contains(objects, count, this))
        return eFAILED;
    if (Failed(Release()))
        return eFAILED;
    uint64_t groups = 0, vertices = 0, indices = 0;
    for (uint32_t s = 0; s < count; ++s)
    {
        groups += objects[s]->GetGroupCount();
        vertices += objects[s]->GetVertexCount();
        indices += objects[s]->GetIndexCount();
    }
    if (groups > UINT32_MAX || vertices > UINT32_MAX || indices > UINT32_MAX)
        return eFAILED;
    m_dwFlags &= ~(OBJECT_FACE_NORMALS | OBJECT_SMOOTH_NORMALS);
    if (Failed(Create(uint32_t(groups), uint32_t(vertices), uint32_t(indices))))
        return eFAILED;
    Lock();
    C3DMath* math = m_pSharedInfos->m_p3DMath;

    uint32_t at = 0;
    for (uint32_t s = 0; s < count; ++s)
    {
        C3DObject* src = objects[s];
        src->Lock();
        const uint32_t n = src->GetIndexCount();
        for (uint32_t i = 0; i < n; ++i)
            SetIndex(at++, src->GetIndex(i));
        src->Unlock(0);
    }
    at = 0;
    for (uint32_t s = 0; s < count; ++s)
    {
        C3DObject* src = objects[s];
        src->Lock();
        for (uint32_t i = 0; i < src->GetVertexCount(); ++i)
        {
            float p[3] = {}, uv[2] = {}, n[3] = {}, q[3];
            uint32_t diffuse = 0, specular = 0;
            src->GetVertex(i, p, &diffuse, uv, n, &specular);
            math->Vec3TransformCoord(q, p, src->GetMatrix());
            SetVertex(at++, q[0], q[1], q[2], diffuse, uv[0], uv[1], n[0], n[1], n[2], specular);
        }
        src->Unlock(0);
    }

    RESULT result = eOK;
    uint32_t group = 0;
    int32_t vertexOffset = 0, indexOffset = 0;
    for (uint32_t s = 0; s < count; ++s)
    {
        C3DObject* src = objects[s];
        const uint32_t renderFlags = src->GetRenderFlags();
        for (uint32_t g = 0; g < src->GetGroupCount(); ++g, ++group)
        {
            SPrimitiveGroup r = {};
            src->GetGroup(g, &r);
            // The source's render flags win over the record, tested in this order.
            int32_t cull = r.m_nCullMode;
            if (renderFlags & RENDER_CULL_NONE)
                cull = CULL_NONE;
            else if (renderFlags & RENDER_CULL_CW)
                cull = CULL_CW;
            else if (renderFlags & RENDER_CULL_CCW)
                cull = CULL_CCW;
            SetPrimitiveGroup(group, r.m_nBaseVertex + vertexOffset, r.m_nVertexCount, r.m_nStartIndex + indexOffset,
                              r.m_nIndexCount, r.m_nPrimitiveCount, r.m_nPrimitiveType, cull, -1);
            for (uint32_t stage = 0; stage < 2; ++stage)
            {
                C3DTexture* texture = src->GetGroupTexture(g, stage);
                if (!texture)
                    continue;
                if (texturePrefix)
                {
                    char16_t path[kMaxPathChars];
                    FormatText(path, u"%s%s", texturePrefix, texture->GetName() ? texture->GetName() : u"");
                    if (Failed(LoadOneTextureFromFile(texture->GetKindFlags(), texture->GetTextureFlags(), path,
                                                      int32_t(group), stage)))
                        result = eFAILED;
                }
                else
                    SetGroupTexture(texture, group, stage); // a reference of the merged object's own
            }
        }
        vertexOffset += int32_t(src->GetVertexCount());
        indexOffset += int32_t(src->GetIndexCount());
    }
    Unlock(1);
    return result;
}

RESULT C3DObjectPrivate::MergeEx(C3DObject** objects, uint32_t count, float length, uint32_t color)
{
    if ((count && !objects) || Contains(objects, count, this))
        return eFAILED;
    if (Failed(Release()))
        return eFAILED;
    uint64_t lines = 0;
    for (uint32_t s = 0; s < count; ++s)
        lines += 2ull * objects[s]->GetVertexCount();
    if (lines > UINT32_MAX)
        return eFAILED;
    const uint32_t L = uint32_t(lines);
    m_dwFlags &= ~(OBJECT_FACE_NORMALS | OBJECT_SMOOTH_NORMALS);
    if (Failed(Create(1, L, L)))
        return eFAILED;
    Lock();
    FillIndices();
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    uint32_t at = 0;
    for (uint32_t s = 0; s < count; ++s)
    {
        C3DObject* src = objects[s];
        src->Lock();
        for (uint32_t i = 0; i < src->GetVertexCount(); ++i)
        {
            float p[3] = {}, n[3] = {}, q[3];
            src->GetVertex(i, p, nullptr, nullptr, n, nullptr);
            math->Vec3TransformCoord(q, p, src->GetMatrix());
            SetVertex(at, q[0], q[1], q[2], color, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
            SetVertex(at + 1, q[0] + length * n[0], q[1] + length * n[1], q[2] + length * n[2], color, 0.0f, 0.0f, 0.0f,
                      0.0f, 0.0f, 0);
            at += 2;
        }
        src->Unlock(0);
    }
    SetPrimitiveGroup(0, 0, int32_t(L), 0, int32_t(L), int32_t(L / 2), PRIMITIVE_LINE_LIST, CULL_NONE, -1);
    Unlock(1);
    return eOK;
}
