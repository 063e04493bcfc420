/*
 * Builds meshes of independent rectangles. SheetCell works out a rectangle and its texture cell,
 * CreateQuadMesh allocates the mesh and fills it while it is locked, and SetQuadVertices can later
 * rewrite one group under a new lock.
 */
#include "game/interface/QuadMesh.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DObjectIndex.h"

SQuad SheetCell(float half, uint32_t column, uint32_t row, uint32_t cells)
{
    // cells must not be 0. Column 1, row 0 of 2 cells gives u 0.5 to 1 and v 0 to 0.5.
    const float cell = 1.0f / static_cast<float>(cells);
    return {-half, -half, half, half, column * cell, row * cell, (column + 1) * cell, (row + 1) * cell};
}

void SetQuadVertices(C3DObject* mesh, uint32_t group, const SQuad& q, uint32_t color)
{
    const uint32_t v = 4 * group;
    mesh->SetVertex(v + 0, q.m_fX0, q.m_fY0, 0.0f, color, q.m_fU0, q.m_fV0, 0, 0, 0, 0);
    mesh->SetVertex(v + 1, q.m_fX1, q.m_fY0, 0.0f, color, q.m_fU1, q.m_fV0, 0, 0, 0, 0);
    mesh->SetVertex(v + 2, q.m_fX0, q.m_fY1, 0.0f, color, q.m_fU0, q.m_fV1, 0, 0, 0, 0);
    mesh->SetVertex(v + 3, q.m_fX1, q.m_fY1, 0.0f, color, q.m_fU1, q.m_fV1, 0, 0, 0, 0);
}

C3DObject* CreateQuadMesh(C3DEngine* renderer, uint32_t flags, uint32_t renderFlags, const SQuad* quads, uint32_t count)
{
    C3DObject* mesh = renderer ? renderer->CreateObject(flags, renderFlags) : nullptr;
    if (!mesh)
        return nullptr;
    if (Failed(mesh->Create(count, 4 * count, 4 * count)) || Failed(mesh->Lock()))
    {
        renderer->DeleteObject(mesh);
        return nullptr;
    }
    for (uint32_t g = 0; g < count; ++g)
    {
        const int32_t first = static_cast<int32_t>(4 * g);
        SetQuadVertices(mesh, g, quads[g], 0xFFFFFFFF);
        // Groups share no vertices, so one can change alone: group 2 owns vertices and indices 8
        // to 11.
        mesh->SetPrimitiveGroup(g, first, 4, first, 4, 2, PRIMITIVE_TRIANGLE_STRIP, CULL_CCW, -1);
        mesh->FillIndexRange(4 * g, 4);
    }
    mesh->Unlock(1);
    return mesh;
}
