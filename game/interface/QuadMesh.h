// The flat quads the toolbar, the hint and the stars draw with: each group of a mesh is one rectangle of
// four vertices, drawn as a two-triangle strip, with the texture coordinates of one cell of a sheet.
#pragma once

#include <cstdint>

class C3DEngine;
class C3DObject;

// A rectangle from (x0, y0) to (x1, y1) with the texture coordinates of its two corners; the smaller y is
// the upper side, v 0 the upper edge of the picture.
struct SQuad
{
    float m_fX0, m_fY0, m_fX1, m_fY1;
    float m_fU0, m_fV0, m_fU1, m_fV1;
};

// A square of half size half centred on the origin showing cell (column, row) of a sheet of cells x cells.
SQuad SheetCell(float half, uint32_t column, uint32_t row, uint32_t cells);

// Writes group of a locked mesh: vertices 4 x group to 4 x group + 3 in the order (x0, y0), (x1, y0),
// (x0, y1), (x1, y1), all of colour.
void SetQuadVertices(C3DObject* mesh, uint32_t group, const SQuad& quad, uint32_t color);

// A mesh of the renderer with one group per quad (white vertices, indices 0 to 3 from each group's first
// vertex, counter-clockwise culling); null when the renderer cannot make it.
C3DObject* CreateQuadMesh(C3DEngine* renderer, uint32_t flags, uint32_t renderFlags, const SQuad* quads,
                          uint32_t count);
