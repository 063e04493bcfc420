// Drives the .3dx reader with arbitrary blocks: a model that reads must keep every rule the meshes rely
// on, and loading it into a memory mesh must stay inside its arrays.
#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/ModelFormats.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static C3DMath math;
    static SSharedInfos infos = [] {
        SSharedInfos i;
        InitSharedInfos(i);
        i.m_p3DMath = &math;
        return i;
    }();
    C3DObjectRaw raw(&infos);
    if (Succeeded(raw.MakeFromAddress(data, uint32_t(size), u"fuzz.3dx")))
    {
        const SObjectRawModel* m = raw.GetModel();
        if (!m || !ValidateRawModel(*m, nullptr))
            __builtin_trap();
        // Touch what a mesh reads: every group's indices and the vertices they name.
        volatile float sum = 0;
        for (uint32_t g = 0; g < m->m_dwGroupCount; ++g)
        {
            const SPrimitiveGroup& r = m->m_pGroups[m->m_pGroups[g].m_nDrawId];
            for (int32_t k = 0; k < r.m_nIndexCount; ++k)
                sum = sum + m->m_pPositions[3 * (size_t(m->m_pIndices[r.m_nStartIndex + k]) + r.m_nBaseVertex)];
        }
    }
    raw.Release();
    return 0;
}
