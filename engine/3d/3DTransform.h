// A transform: its own 4 x 4 matrix and the matrix in use, which is normally the own one but may point at a
// matrix owned by somebody else (a scene's, a container's world matrix). The base of meshes, containers,
// scenes and dialog frames. Matrices follow the math helper: row vectors, translation in the fourth row;
// the operations pre-multiply, so the newest operation applies first.
#pragma once

#include "engine/core/EngineObject.h"

struct SSharedInfos;

class C3DTransform : public CEngineObject
{
  public:
    // Stores the shared record, points the matrix in use at the own matrix and sets it to identity.
    explicit C3DTransform(SSharedInfos* sharedInfos);

    // The matrix in use becomes matrix (not copied).
    virtual void SetMatrixPointer(float* matrix);
    // Copies 16 floats into the matrix in use.
    virtual void SetMatrix(const float* matrix);
    // The matrix in use becomes the own matrix, which is returned.
    virtual float* UseOwnMatrix();
    // Sets the matrix in use to identity.
    virtual void Identity();
    // Replaces the translation row of the matrix in use.
    virtual void SetPosition(const float* position);
    // Multiplies the matrix in use by a translation.
    virtual void Translate(const float* offset);
    // Multiplies the matrix in use by a rotation about z (radians).
    virtual void Rotate(float angle);
    // Multiplies the matrix in use by a uniform scale.
    virtual void Scale(float factor);
    // Multiplies the matrix in use by a scale of the vector's components.
    virtual void ScaleVector(const float* factors);
    // Multiplies the matrix in use by the scale (x, y, z).
    virtual void ScaleXYZ(float x, float y, float z);

    float* GetMatrix() const
    {
        return m_pMatrix;
    }
    float* GetOwnMatrix()
    {
        return m_matOwn;
    }

  protected:
    SSharedInfos* m_pSharedInfos;
    float m_matOwn[16];
    float* m_pMatrix;
};
