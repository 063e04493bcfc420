#include "engine/3d/3DStencilShadow.h"

#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"
#include "engine/core/3DMath.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"

#include <cfloat>
#include <cstring>
#include <new>

namespace
{
// Positions per shadowed-mesh vertex that the item arrays hold.
constexpr uint32_t kPositionsPerVertex = 200;

struct SEdge
{
    uint32_t m_dwA, m_dwB;
};

// Silhouette edges of one group: an edge seen twice (shared by two lit triangles) cancels out.
class CEdgeList
{
  public:
    explicit CEdgeList(uint32_t capacity)
        : m_pEdges(new (std::nothrow) SEdge[capacity ? capacity : 1]), m_dwCapacity(capacity)
    {
    }
    ~CEdgeList()
    {
        delete[] m_pEdges;
    }
    CEdgeList(const CEdgeList&) = delete;
    CEdgeList& operator=(const CEdgeList&) = delete;

    bool IsValid() const
    {
        return m_pEdges != nullptr;
    }
    void Toggle(uint32_t a, uint32_t b)
    {
        for (uint32_t i = 0; i < m_dwCount; ++i)
        {
            if ((m_pEdges[i].m_dwA == a && m_pEdges[i].m_dwB == b) ||
                (m_pEdges[i].m_dwA == b && m_pEdges[i].m_dwB == a))
            {
                m_pEdges[i] = m_pEdges[--m_dwCount];
                return;
            }
        }
        if (m_dwCount < m_dwCapacity)
            m_pEdges[m_dwCount++] = {a, b};
    }
    uint32_t Count() const
    {
        return m_dwCount;
    }
    const SEdge& operator[](uint32_t i) const
    {
        return m_pEdges[i];
    }

  private:
    SEdge* m_pEdges;
    uint32_t m_dwCapacity;
    uint32_t m_dwCount = 0;
};

void Append(float* array, uint32_t& count, const float* p)
{
    std::memcpy(array + 3 * count, p, 3 * sizeof(float));
    ++count;
}
} // namespace

C3DStencilShadow::C3DStencilShadow(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos)
{
    m_pSharedInfos->m_p3DMath->MatrixIdentity(m_matWorld);
}

C3DStencilShadow::~C3DStencilShadow()
{
    Release();
    delete[] m_pItems;
}

void C3DStencilShadow::FreeItemArrays(SShadowItem& item)
{
    delete[] item.m_pSideVertices;
    delete[] item.m_pCapVertices;
    item.m_pSideVertices = nullptr;
    item.m_pCapVertices = nullptr;
    item.m_dwCapacity = 0;
    item.m_dwSideCount = 0;
    item.m_dwCapCount = 0;
}

RESULT C3DStencilShadow::Init(uint32_t itemCount, uint32_t shadowColor)
{
    Release();
    delete[] m_pItems;
    m_pItems = nullptr;
    m_dwItemCount = 0;
    if (itemCount)
    {
        m_pItems = new (std::nothrow) SShadowItem[itemCount];
        if (!m_pItems)
            return eOUT_OF_MEMORY;
    }
    m_dwItemCount = itemCount;
    const CParam* param = m_pSharedInfos->m_pEngineParam;
    m_bShowConstruct = param ? param->GetBool(u"STENCIL_SHADOW", u"SHOW_CONSTRUCT", 0) : 0;
    m_dwShadowColor = shadowColor;
    m_pSharedInfos->m_p3DMath->MatrixIdentity(m_matWorld);
    for (uint32_t i = 0; i < m_dwItemCount; ++i)
    {
        SShadowItem& item = m_pItems[i];
        std::memset(&item, 0, sizeof(item));
        for (int k = 0; k < 3; ++k)
        {
            item.m_vBoxMin[k] = FLT_MAX;
            item.m_vBoxMax[k] = -FLT_MAX;
        }
    }
    return eOK;
}

RESULT C3DStencilShadow::Release()
{
    for (uint32_t i = 0; i < m_dwItemCount; ++i)
        FreeItemArrays(m_pItems[i]);
    return eOK;
}

RESULT C3DStencilShadow::SetItem(uint32_t i, C3DObject* object, float* matrix, const float* boxMin, const float* boxMax)
{
    if (i >= m_dwItemCount)
        return eFAILED;
    SShadowItem& item = m_pItems[i];
    FreeItemArrays(item);
    item.m_pObject = object;
    item.m_pMatrix = matrix;
    std::memcpy(item.m_vBoxMin, boxMin, sizeof(item.m_vBoxMin));
    std::memcpy(item.m_vBoxMax, boxMax, sizeof(item.m_vBoxMax));
    if (!object)
        return eOK;
    // Computed in 64 bits: a huge mesh must not wrap to a small array.
    const uint64_t capacity = uint64_t(object->GetVertexCount()) * kPositionsPerVertex;
    if (capacity == 0)
        return eOK;
    if (capacity > UINT32_MAX / 3)
        return eOUT_OF_MEMORY;
    item.m_pSideVertices = new (std::nothrow) float[capacity * 3];
    item.m_pCapVertices = new (std::nothrow) float[capacity * 3];
    if (!item.m_pSideVertices || !item.m_pCapVertices)
    {
        FreeItemArrays(item);
        return eOUT_OF_MEMORY;
    }
    item.m_dwCapacity = static_cast<uint32_t>(capacity);
    return eOK;
}

RESULT C3DStencilShadow::Build(uint32_t i)
{
    if (i >= m_dwItemCount || !m_pItems[i].m_pObject)
        return eOK;
    SShadowItem& item = m_pItems[i];
    C3DObject* object = item.m_pObject;
    C3DObjectIndex* index = object->GetIndexObject();
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    item.m_dwSideCount = 0;
    item.m_dwCapCount = 0;
    const SLightInfos& light = m_pSharedInfos->m_Lights[0];
    const float L[3] = {light.m_fPosX, light.m_fPosY, light.m_fPosZ};

    object->SetMatrixPointer(item.m_pMatrix);
    object->Lock();
    const uint32_t groupCount = index ? object->GetGroupCount() : 0;
    for (uint32_t slot = 0; slot < groupCount; ++slot)
    {
        const SPrimitiveGroup* g = index->GetDrawGroup(slot);
        if (!g || g->m_nIndexCount <= 0 || g->m_nStartIndex < 0)
            continue;
        const uint32_t start = uint32_t(g->m_nStartIndex);
        const uint32_t count = uint32_t(g->m_nIndexCount);
        const uint32_t base = uint32_t(g->m_nBaseVertex);
        if (g->m_nPrimitiveType != PRIMITIVE_TRIANGLE_LIST && g->m_nPrimitiveType != PRIMITIVE_TRIANGLE_FAN)
            continue;
        if (g->m_nPrimitiveType == PRIMITIVE_TRIANGLE_FAN && count < 3)
            continue;
        // A list toggles three edges per triangle, a fan one: the index count bounds the edges in both.
        CEdgeList edges(count + 2);
        if (!edges.IsValid())
            continue;

        auto position = [&](uint32_t vertex, float* out) {
            float p[3];
            object->GetVertexPosition(p, vertex);
            math->Vec3TransformCoord(out, p, item.m_pMatrix);
        };
        // Lit when the face normal (pc - pb) x (pb - pa) does not point away from the light vector.
        auto lit = [&](uint32_t a, uint32_t b, uint32_t c) {
            float pa[3], pb[3], pc[3], u[3], v[3], n[3];
            position(a, pa);
            position(b, pb);
            position(c, pc);
            for (int k = 0; k < 3; ++k)
            {
                u[k] = pc[k] - pb[k];
                v[k] = pb[k] - pa[k];
            }
            math->Vec3Cross(n, u, v);
            return math->Vec3Dot(n, L) >= 0.0f;
        };

        if (g->m_nPrimitiveType == PRIMITIVE_TRIANGLE_LIST)
        {
            for (uint32_t k = 0; k + 2 < count; k += 3)
            {
                const uint32_t a = object->GetIndex(start + k) + base;
                const uint32_t b = object->GetIndex(start + k + 1) + base;
                const uint32_t c = object->GetIndex(start + k + 2) + base;
                if (lit(a, b, c))
                {
                    edges.Toggle(a, b);
                    edges.Toggle(b, c);
                    edges.Toggle(c, a);
                }
            }
        }
        else
        {
            const uint32_t f = object->GetIndex(start) + base;
            for (uint32_t k = 1; k + 1 < count; ++k)
            {
                const uint32_t a = object->GetIndex(start + k) + base;
                const uint32_t b = object->GetIndex(start + k + 1) + base;
                if (lit(f, a, b))
                    edges.Toggle(a, b);
            }
        }

        const uint32_t E = edges.Count();
        if (E == 0)
            continue;
        const float w = 1.0f / (2.0f * float(E));
        // The four points of an edge: its ends and their projections away from the light, in the box.
        auto points = [&](const SEdge& e, float* pu, float* pv, float* cu, float* cv) {
            position(e.m_dwA, pu);
            position(e.m_dwB, pv);
            for (int k = 0; k < 3; ++k)
            {
                cu[k] = pu[k] - 10.0f * L[k];
                cv[k] = pv[k] - 10.0f * L[k];
            }
            math->Vec3Clamp(pu, item.m_vBoxMax, item.m_vBoxMin);
            math->Vec3Clamp(pv, item.m_vBoxMax, item.m_vBoxMin);
            math->Vec3Clamp(cu, item.m_vBoxMax, item.m_vBoxMin);
            math->Vec3Clamp(cv, item.m_vBoxMax, item.m_vBoxMin);
        };
        float s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
        for (uint32_t e = 0; e < E; ++e)
        {
            float pu[3], pv[3], cu[3], cv[3];
            points(edges[e], pu, pv, cu, cv);
            for (int k = 0; k < 3; ++k)
            {
                s1[k] += w * pu[k] + w * pv[k];
                s2[k] += w * cu[k] + w * cv[k];
            }
            // The arrays hold what the mesh's size allows; a longer silhouette is cut.
            if (item.m_dwSideCount + 6 <= item.m_dwCapacity)
            {
                float* side = item.m_pSideVertices;
                Append(side, item.m_dwSideCount, pu);
                Append(side, item.m_dwSideCount, pv);
                Append(side, item.m_dwSideCount, cu);
                Append(side, item.m_dwSideCount, pv);
                Append(side, item.m_dwSideCount, cv);
                Append(side, item.m_dwSideCount, cu);
            }
        }
        for (uint32_t e = 0; e < E; ++e)
        {
            float pu[3], pv[3], cu[3], cv[3];
            points(edges[e], pu, pv, cu, cv);
            if (item.m_dwCapCount + 6 <= item.m_dwCapacity)
            {
                float* cap = item.m_pCapVertices;
                Append(cap, item.m_dwCapCount, s1);
                Append(cap, item.m_dwCapCount, pu);
                Append(cap, item.m_dwCapCount, pv);
                Append(cap, item.m_dwCapCount, s2);
                Append(cap, item.m_dwCapCount, cu);
                Append(cap, item.m_dwCapCount, cv);
            }
        }
    }
    object->Unlock(0);
    return eOK;
}

void C3DStencilShadow::Render(uint32_t)
{
}
