#include "engine/3d/3DObjectRaw.h"

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace
{
// A zeroed array of n elements (null for n = 0); ok becomes false when the allocation fails.
template <class T> T* NewZeroed(uint64_t n, bool& ok)
{
    if (n == 0)
        return nullptr;
    T* p = new (std::nothrow) T[n]();
    if (!p)
        ok = false;
    return p;
}

// Replaces *array by a zeroed array of newCount elements that starts with the first oldCount ones.
template <class T> bool Grow(T*& array, uint64_t oldCount, uint64_t newCount)
{
    T* p = new (std::nothrow) T[newCount]();
    if (!p)
        return false;
    if (array && oldCount)
        std::memcpy(static_cast<void*>(p), array, sizeof(T) * std::min<uint64_t>(oldCount, newCount));
    delete[] array;
    array = p;
    return true;
}

void CopyName(char* dst, const char* src)
{
    size_t n = 0;
    if (src)
        while (n + 1 < kRawNameBytes && src[n])
        {
            dst[n] = src[n];
            ++n;
        }
    std::memset(dst + n, 0, kRawNameBytes - n);
}
} // namespace

C3DObjectRaw::C3DObjectRaw(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
}

C3DObjectRaw::~C3DObjectRaw()
{
    // Callers release first; a record left behind is not leaked.
    Release();
}

RESULT C3DObjectRaw::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    Release();
    SObjectRawModel* m = new (std::nothrow) SObjectRawModel();
    if (!m)
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    m_pModel = m;
    m->m_dwIndexCount = indexCount;
    m->m_dwVertexCount = vertexCount;
    m->m_dwGroupCount = groupCount;
    m_pSharedInfos->m_p3DMath->MatrixIdentity(m->m_matTransform);
    m->m_dwIndexType = 0;

    bool ok = true;
    m->m_pIndices = NewZeroed<uint32_t>(indexCount, ok);
    m->m_pPositions = NewZeroed<float>(uint64_t(vertexCount) * 3, ok);
    m->m_pDiffuse = NewZeroed<uint32_t>(vertexCount, ok);
    m->m_pSpecular = NewZeroed<uint32_t>(vertexCount, ok);
    m->m_pTexCoords = NewZeroed<float>(uint64_t(vertexCount) * 2, ok);
    m->m_pNormals = NewZeroed<float>(uint64_t(vertexCount) * 3, ok);
    m->m_pGroups = NewZeroed<SPrimitiveGroup>(groupCount, ok);
    m->m_pGroupNames = NewZeroed<SRawName>(groupCount, ok);
    m->m_pTextureNames = NewZeroed<SRawName>(groupCount, ok);
    m->m_pKindFlags = NewZeroed<uint32_t>(groupCount, ok);
    m->m_pTextureFlags = NewZeroed<uint32_t>(groupCount, ok);
    m->m_pMaterials = NewZeroed<SMaterial>(groupCount, ok);
    m->m_dwIndexCapacity = indexCount;
    m->m_dwVertexCapacity = vertexCount;
    if (!ok)
    {
        Release();
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    for (uint32_t g = 0; g < groupCount; ++g)
        SetDefaultMaterial(m->m_pMaterials[g]);
    return eOK;
}

RESULT C3DObjectRaw::Release()
{
    if (SObjectRawModel* m = m_pModel)
    {
        delete[] m->m_pIndices;
        delete[] m->m_pPositions;
        delete[] m->m_pDiffuse;
        delete[] m->m_pSpecular;
        delete[] m->m_pTexCoords;
        delete[] m->m_pNormals;
        delete[] m->m_pGroups;
        delete[] m->m_pMaterials;
        delete[] m->m_pGroupNames;
        delete[] m->m_pTextureNames;
        delete[] m->m_pKindFlags;
        delete[] m->m_pTextureFlags;
        delete m;
        m_pModel = nullptr;
    }
    return eOK;
}

RESULT C3DObjectRaw::AddGroups(uint32_t count, int32_t primitiveType, int32_t cullMode, const char* name)
{
    if (!m_pModel)
        return eFAILED;
    SObjectRawModel* m = m_pModel;
    const uint32_t old = m->m_dwGroupCount;
    const uint64_t total = uint64_t(old) + count;
    if (count == 0)
        return eOK;
    if (total > UINT32_MAX || !Grow(m->m_pGroups, old, total) || !Grow(m->m_pGroupNames, old, total) ||
        !Grow(m->m_pTextureNames, old, total) || !Grow(m->m_pKindFlags, old, total) ||
        !Grow(m->m_pTextureFlags, old, total) || !Grow(m->m_pMaterials, old, total))
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    for (uint32_t g = old; g < uint32_t(total); ++g)
    {
        SPrimitiveGroup& r = m->m_pGroups[g];
        // Each new group draws its own record (a zero draw id would draw group 0's range instead).
        r.m_nDrawId = int32_t(g);
        r.m_nPrimitiveType = primitiveType;
        r.m_nCullMode = cullMode;
        if (name && name[0])
            CopyName(m->m_pGroupNames[g], name);
        SetDefaultMaterial(m->m_pMaterials[g]);
    }
    m->m_dwGroupCount = uint32_t(total);
    return eOK;
}

RESULT C3DObjectRaw::Reserve(uint32_t vertices, uint32_t indices)
{
    SObjectRawModel* m = m_pModel;
    if (uint64_t(m->m_dwVertexCount) + vertices > m->m_dwVertexCapacity)
    {
        uint64_t cap =
            std::max<uint64_t>({uint64_t(m->m_dwVertexCapacity) * 2, uint64_t(m->m_dwVertexCount) + vertices, 16});
        cap = std::min<uint64_t>(cap, UINT32_MAX);
        if (cap < uint64_t(m->m_dwVertexCount) + vertices)
            return eOUT_OF_MEMORY;
        const uint32_t n = m->m_dwVertexCount;
        if (!Grow(m->m_pPositions, uint64_t(n) * 3, cap * 3) || !Grow(m->m_pDiffuse, n, cap) ||
            !Grow(m->m_pSpecular, n, cap) || !Grow(m->m_pTexCoords, uint64_t(n) * 2, cap * 2) ||
            !Grow(m->m_pNormals, uint64_t(n) * 3, cap * 3))
            return eOUT_OF_MEMORY;
        m->m_dwVertexCapacity = uint32_t(cap);
    }
    if (uint64_t(m->m_dwIndexCount) + indices > UINT32_MAX)
        return eOUT_OF_MEMORY;
    return eOK;
}

RESULT C3DObjectRaw::AddVertex(uint32_t group, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                               float ny, float nz, uint32_t specular)
{
    assert(m_pModel && group < m_pModel->m_dwGroupCount);
    if (!m_pModel || group >= m_pModel->m_dwGroupCount)
        return eFAILED;
    if (Failed(Reserve(1, 1)))
    {
        m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
        return eOUT_OF_MEMORY;
    }
    SObjectRawModel* m = m_pModel;
    const uint32_t i = m->m_dwVertexCount;
    m->m_pPositions[3 * i] = x;
    m->m_pPositions[3 * i + 1] = y;
    m->m_pPositions[3 * i + 2] = z;
    m->m_pDiffuse[i] = diffuse;
    m->m_pTexCoords[2 * i] = u;
    m->m_pTexCoords[2 * i + 1] = v;
    m->m_pNormals[3 * i] = nx;
    m->m_pNormals[3 * i + 1] = ny;
    m->m_pNormals[3 * i + 2] = nz;
    m->m_pSpecular[i] = specular;
    m->m_pGroups[group].m_nVertexCount++;
    m->m_pGroups[group].m_nIndexCount++;
    m->m_dwVertexCount++;
    m->m_dwIndexCount++; // the index array follows at Finish
    return eOK;
}

RESULT C3DObjectRaw::SetGroupTexture(uint32_t group, const char* name, uint32_t kindFlags, uint32_t textureFlags)
{
    assert(m_pModel && group < m_pModel->m_dwGroupCount);
    if (!m_pModel || group >= m_pModel->m_dwGroupCount)
        return eFAILED;
    CopyName(m_pModel->m_pTextureNames[group], name);
    m_pModel->m_pKindFlags[group] = kindFlags;
    m_pModel->m_pTextureFlags[group] = textureFlags;
    return eOK;
}

RESULT C3DObjectRaw::Finish()
{
    if (!m_pModel)
        return eFAILED;
    SObjectRawModel* m = m_pModel;
    int64_t start = 0, base = 0;
    for (uint32_t g = 0; g < m->m_dwGroupCount; ++g)
    {
        SPrimitiveGroup& r = m->m_pGroups[g];
        const int32_t n = r.m_nIndexCount;
        switch (r.m_nPrimitiveType)
        {
        case PRIMITIVE_TRIANGLE_LIST:
            r.m_nPrimitiveCount = n < 3 ? 0 : n / 3;
            break;
        case PRIMITIVE_LINE_LIST:
            r.m_nPrimitiveCount = n < 2 ? 0 : n / 2;
            break;
        case PRIMITIVE_LINE_STRIP:
            r.m_nPrimitiveCount = n < 2 ? 0 : n - 1;
            break;
        case PRIMITIVE_POINT_LIST:
            r.m_nPrimitiveCount = n;
            break;
        case PRIMITIVE_TRIANGLE_STRIP:
        case PRIMITIVE_TRIANGLE_FAN:
            r.m_nPrimitiveCount = n < 3 ? 0 : n - 2;
            break;
        default:
            break; // unknown codes keep their count
        }
        r.m_nStartIndex = int32_t(start);
        r.m_nBaseVertex = int32_t(base);
        start += std::max(n, 0);
        base += std::max(r.m_nVertexCount, 0);
    }
    if (m->m_dwIndexCapacity != m->m_dwIndexCount)
    {
        if (m->m_dwIndexCount &&
            !Grow(m->m_pIndices, std::min(m->m_dwIndexCapacity, m->m_dwIndexCount), m->m_dwIndexCount))
        {
            m_pSharedInfos->m_LastResult = eOUT_OF_MEMORY;
            return eOUT_OF_MEMORY;
        }
        m->m_dwIndexCapacity = m->m_dwIndexCount;
    }
    for (uint32_t g = 0; g < m->m_dwGroupCount; ++g)
    {
        const SPrimitiveGroup& r = m->m_pGroups[g];
        // Only indices inside the array are written, whatever the group counts say.
        for (int64_t k = 0; k < r.m_nIndexCount && r.m_nStartIndex + k < int64_t(m->m_dwIndexCount); ++k)
            m->m_pIndices[r.m_nStartIndex + k] = uint32_t(k);
    }
    return eOK;
}

RESULT C3DObjectRaw::AppendGroupFrom(uint32_t sourceGroup, C3DObjectRaw* source)
{
    if (!m_pModel || !source || !source->m_pModel || sourceGroup >= source->m_pModel->m_dwGroupCount)
        return eFAILED;
    // Copied first: the source may be this model, whose arrays move as they grow.
    const SPrimitiveGroup src = source->m_pModel->m_pGroups[sourceGroup];
    char textureName[kRawNameBytes];
    std::memcpy(textureName, source->m_pModel->m_pTextureNames[sourceGroup], kRawNameBytes);
    textureName[kRawNameBytes - 1] = 0;

    const uint32_t g = m_pModel->m_dwGroupCount;
    if (Failed(AddGroups(1, src.m_nPrimitiveType, src.m_nCullMode, nullptr)))
        return eFAILED;
    for (int64_t p = src.m_nStartIndex; p < int64_t(src.m_nStartIndex) + src.m_nIndexCount; ++p)
    {
        const SObjectRawModel* s = source->m_pModel;
        assert(p >= 0 && p < int64_t(s->m_dwVertexCount));
        if (p < 0 || p >= int64_t(s->m_dwVertexCount))
            return eFAILED;
        const float* pos = s->m_pPositions + 3 * p;
        const float* uv = s->m_pTexCoords + 2 * p;
        const float* n = s->m_pNormals + 3 * p;
        if (Failed(AddVertex(g, pos[0], pos[1], pos[2], s->m_pDiffuse[p], uv[0], uv[1], n[0], n[1], n[2],
                             s->m_pSpecular[p])))
            return eFAILED;
    }
    return Failed(SetGroupTexture(g, textureName, 1, 82)) ? eFAILED : eOK;
}
