// The parameter records of C3DObject::CreatePrimitive, one per shape code. Every field is 32 bits (floats
// IEEE, colours ARGB); the records are passed by pointer and the segment counts that the shapes clamp are
// written back into them.
#pragma once

#include <cstdint>

enum EPrimitiveShape : uint32_t
{
    SHAPE_SPHERE = 1,
    SHAPE_HALF_SPHERE = 2, // each ring spans half a turn
    SHAPE_DISC = 3,        // a cone when the height is not 0
    SHAPE_PLANE = 4,
    SHAPE_BOX = 5,
    SHAPE_AXES = 6,
    SHAPE_VIEW_CONE = 7,
    SHAPE_TERRAIN = 8,
    SHAPE_TUBE = 9,
    SHAPE_BOWL = 10,
};

// Codes 1 and 2. Segments are clamped to 3..255.
struct SShapeSphere
{
    float m_fRadius;
    uint32_t m_dwSegments;
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
};

// Code 3. Axis 0, 1 or 2 chooses the plane of the rim; coordinate mode 0 or 1 maps the texture, others
// give (0, 0). Segments are at least 3.
struct SShapeDisc
{
    float m_fDiameter;
    uint32_t m_dwSegments;
    float m_fHeight;
    uint32_t m_dwAxis;
    uint32_t m_dwMapping;
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fScaleU;
    float m_fScaleV;
};

// Code 4: columns x rows cells, at least one of each.
struct SShapePlane
{
    float m_fWidth;
    float m_fHeight;
    uint32_t m_dwColumns;
    uint32_t m_dwRows;
    uint32_t m_dwAxis;
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fScaleU;
    float m_fScaleV;
};

// Code 5: half sizes, a coordinate layout 0 to 2, and the two coordinate values a face's corners take.
struct SShapeBox
{
    float m_fHalfX, m_fHalfY, m_fHalfZ;
    uint32_t m_dwLayout;
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fA, m_fB;
};

// Code 6: three lines from the origin along x, y and z.
struct SShapeAxes
{
    float m_fLength;
    uint32_t m_dwColorX, m_dwColorY, m_dwColorZ;
};

// Code 7: a fan from the apex to a base of sides points (4: the screen's rectangle).
struct SShapeViewCone
{
    uint32_t m_dwSides;
    float m_fNear;
    float m_fFar;
    float m_fAngle; // radians
    uint32_t m_dwApexColor;
    uint32_t m_dwBaseColor;
};

// Code 8: a random height field of cells x cells squares.
struct SShapeTerrain
{
    float m_fSize;
    int32_t m_nCells;
    float m_fLow;
    float m_fHigh;
    uint8_t m_bKeepBorder;
    uint8_t m_Reserved[11];
    float m_fScaleU;
    float m_fScaleV;
};

// Code 9: axis 0 or 1 runs the tube along y, 2 along z; coordinate mode 0 scales, 1 is fixed. Segments are
// at least 3.
struct SShapeTube
{
    float m_fTopDiameter;
    float m_fBottomDiameter;
    float m_fHeight;
    uint32_t m_dwOne;
    uint32_t m_dwSegments;
    uint32_t m_dwAxis;
    uint32_t m_dwMapping;
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
    float m_fScaleU;
    float m_fScaleV;
};

// Code 10: rings of segments points around the axis (as code 3 chooses it), at least one of each.
struct SShapeBowl
{
    float m_fRadius;
    uint32_t m_dwSegments;
    float m_fDepth;
    float m_fRingFactor;
    uint32_t m_dwRings;
    uint32_t m_dwAxis;
    uint32_t m_dwDiffuse;
    uint32_t m_dwSpecular;
};

static_assert(sizeof(SShapeSphere) == 16 && sizeof(SShapeDisc) == 36 && sizeof(SShapePlane) == 36 &&
                  sizeof(SShapeBox) == 32 && sizeof(SShapeAxes) == 16 && sizeof(SShapeViewCone) == 24 &&
                  sizeof(SShapeTerrain) == 36 && sizeof(SShapeTube) == 44 && sizeof(SShapeBowl) == 32,
              "the records are 32-bit fields");
