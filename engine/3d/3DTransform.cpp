#include "engine/3d/3DTransform.h"

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

#include <cstring>

C3DTransform::C3DTransform(SSharedInfos* sharedInfos) : m_pSharedInfos(sharedInfos), m_pMatrix(m_matOwn)
{
    m_pSharedInfos->m_p3DMath->MatrixIdentity(m_matOwn);
}

void C3DTransform::SetMatrixPointer(float* matrix)
{
    m_pMatrix = matrix;
}

void C3DTransform::SetMatrix(const float* matrix)
{
    std::memmove(m_pMatrix, matrix, 16 * sizeof(float));
}

float* C3DTransform::UseOwnMatrix()
{
    m_pMatrix = m_matOwn;
    return m_matOwn;
}

void C3DTransform::Identity()
{
    m_pSharedInfos->m_p3DMath->MatrixIdentity(m_pMatrix);
}

void C3DTransform::SetPosition(const float* position)
{
    m_pSharedInfos->m_p3DMath->MatrixSetTranslation(m_pMatrix, position);
}

void C3DTransform::Translate(const float* offset)
{
    m_pSharedInfos->m_p3DMath->MatrixTranslateVector(m_pMatrix, offset);
}

void C3DTransform::Rotate(float angle)
{
    m_pSharedInfos->m_p3DMath->MatrixRotateZ(m_pMatrix, angle);
}

void C3DTransform::Scale(float factor)
{
    m_pSharedInfos->m_p3DMath->MatrixScaleUniform(m_pMatrix, factor);
}

void C3DTransform::ScaleVector(const float* factors)
{
    m_pSharedInfos->m_p3DMath->MatrixScaleVector(m_pMatrix, factors);
}

void C3DTransform::ScaleXYZ(float x, float y, float z)
{
    m_pSharedInfos->m_p3DMath->MatrixScale(m_pMatrix, x, y, z);
}
