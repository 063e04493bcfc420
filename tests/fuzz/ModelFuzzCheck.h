// What the model fuzz targets share: one shared record for every run, and the check of a model that read.
#pragma once

#include "engine/3d/3DObjectRaw.h"
#include "engine/3d/ModelFormats.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

inline SSharedInfos& ModelFuzzInfos()
{
    static C3DMath math;
    static SSharedInfos infos = [] {
        SSharedInfos i;
        InitSharedInfos(i);
        i.m_p3DMath = &math;
        return i;
    }();
    return infos;
}

// A model that reads must keep every rule the meshes rely on, and what a mesh reads of it must lie inside its
// arrays: every group's indices and the vertices they name.
inline void CheckReadModel(const C3DObjectRaw& raw)
{
    const SObjectRawModel* m = raw.GetModel();
    if (!m || !ValidateRawModel(*m, nullptr))
        __builtin_trap();
    volatile float sum = 0;
    for (uint32_t g = 0; g < m->m_dwGroupCount; ++g)
    {
        const SPrimitiveGroup& r = m->m_pGroups[m->m_pGroups[g].m_nDrawId];
        for (int32_t k = 0; k < r.m_nIndexCount; ++k)
            sum = sum + m->m_pPositions[3 * (size_t(m->m_pIndices[r.m_nStartIndex + k]) + r.m_nBaseVertex)];
    }
}
