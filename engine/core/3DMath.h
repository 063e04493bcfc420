// The engine's stateless vector and matrix library; one instance per world, reached through the shared record.
//
// Vectors are 2, 3 or 4 floats. Matrices are 16 floats, row-major, used with row vectors (p x M), translation
// in the fourth row (elements 12, 13, 14); rows 0, 1 and 2 are a transform's X, Y and Z axes. Transform
// operations pre-multiply (M becomes T x M). Angles are radians. Intermediate values are computed in double
// precision and stored as floats.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

class C3DMath : public CEngineObject
{
  public:
    // v / |v|, or v unchanged when its length is 0.
    virtual void Vec2Normalize(float* out, const float* v);
    virtual float Vec2Length(const float* v);
    // a x b; the inputs are read before out is written, so out may alias them.
    virtual void Vec3Cross(float* out, const float* a, const float* b);
    virtual float Vec3Dot(const float* a, const float* b);
    virtual void Vec3Normalize(float* out, const float* v);
    virtual float Vec3Length(const float* v);
    // (x, y, z, 1) x M, first three components, no division by w.
    virtual void Vec3TransformCoord(float* out, const float* v, const float* m);
    // The z of (x, y, z, 1) x M.
    virtual float Vec3TransformZ(const float* v, const float* m);
    virtual void Vec3CrossCopy(float* out, const float* a, const float* b);
    // World point to screen point (y grows downwards; z in 0..1). A null world matrix is the identity.
    virtual void Vec3Project(float* out, uint32_t width, uint32_t height, const float* world, const float* view,
                             const float* projection, const float* v);
    // Screen point back to world; m is the inverse of view x projection. y is not flipped.
    virtual void Vec3Unproject(float* out, uint32_t width, uint32_t height, const float* m, const float* v);
    // In place, per component: below min becomes min, then above max becomes max.
    virtual void Vec3Clamp(float* v, const float* max, const float* min);
    virtual void Vec3Clamped(float* out, const float* v, const float* max, const float* min);
    // True when the sphere may be visible through view x projection.
    virtual bool SphereInFrustum(const float* view, const float* projection, const float* centre, float radius);
    // Distance from p to the segment a-b.
    virtual float PointSegmentDistance(const float* p, const float* a, const float* b);
    // (x, y, z, w) x M.
    virtual void Vec4Transform(float* out, const float* v, const float* m);
    virtual void MatrixIdentity2(float* m);
    virtual float MatrixDeterminant(const float* m);
    virtual void MatrixGetTranslation(float* out, const float* m);
    virtual void MatrixSetTranslation(float* m, const float* v);
    virtual void MatrixSetTranslationXYZ(float* m, float x, float y, float z);
    virtual void MatrixIdentity(float* m);
    // 1 when the diagonal is exactly 1.0 and every other element compares equal to 0.
    virtual int MatrixIsIdentity(const float* m);
    // 1 when all 16 elements compare equal.
    virtual int MatrixEqual(const float* a, const float* b);
    // out may be m.
    virtual void MatrixTranspose(float* out, const float* m);
    // out = A x B; out may be A or B.
    virtual void MatrixMultiply(float* out, const float* a, const float* b);
    // Inverse of an affine matrix; the inverse determinant goes to *inverseDeterminant when given.
    // A singular matrix gives the identity and an inverse determinant of 0.
    virtual void MatrixInverseAffine(float* out, float* inverseDeterminant, const float* m);
    virtual void MatrixInvert(float* m);
    // Normalizes the three axis rows; when one is zero they become the unit axes.
    virtual void MatrixNormalizeAxes(float* m);
    // The lengths of the X, Y and Z axis rows.
    virtual void MatrixGetScale(float* out, const float* m);
    virtual void MatrixScaleUniform(float* m, float s);
    virtual void MatrixScaleVector(float* m, const float* v);
    // M = S x M.
    virtual void MatrixScale(float* m, float x, float y, float z);
    virtual void MatrixTranslateX(float* m, float d);
    virtual void MatrixTranslateY(float* m, float d);
    virtual void MatrixTranslateZ(float* m, float d);
    virtual void MatrixTranslateVector(float* m, const float* v);
    // M = T x M.
    virtual void MatrixTranslate(float* m, float x, float y, float z);
    // M = Rz x Ry x Rx x M.
    virtual void MatrixRotateXYZ(float* m, const float* angles);
    // M = R x M, updating only the rows R changes.
    virtual void MatrixRotateX(float* m, float angle);
    virtual void MatrixRotateY(float* m, float angle);
    virtual void MatrixRotateZ(float* m, float angle);
    // The full rotations about X, Y and Z in that order (the same result as MatrixRotateXYZ).
    virtual void MatrixRotateVector(float* m, const float* angles);
    // M = R x M by a full product.
    virtual void MatrixRotateXFull(float* m, float angle);
    virtual void MatrixRotateYFull(float* m, float angle);
    virtual void MatrixRotateZFull(float* m, float angle);
    // Turns M's axes towards a point, keeping its translation.
    virtual void MatrixLookAt(float* m, const float* target);
    virtual void MatrixLookAt2(float* m, const float* target);
    // M = M x B, then M's former translation is put back.
    virtual void MatrixMultiplyKeepTranslation(float* m, const float* b);
    // Perspective projections with depth mapped to -1..1 (the camera uses the left-handed one).
    virtual void MatrixPerspectiveRH(float* out, float fov, float aspect, float zNear, float zFar);
    virtual void MatrixPerspectiveLH(float* out, float fov, float aspect, float zNear, float zFar);
    // Two fixed matrices for screen-space texturing; returns 0.
    virtual RESULT MatrixTextureScreen(float* out, float* out2, float width, float height);
    // Orthographic projection without translation terms (callers translate afterwards).
    virtual void MatrixOrtho(float* out, float left, float right, float bottom, float top, float zNear, float zFar);
    virtual void MatrixGetAxisZ(float* out, const float* m);
    virtual void MatrixGetAxisY(float* out, const float* m);
    virtual void MatrixGetAxisX(float* out, const float* m);
    virtual void MatrixSetAxisZ(float* m, const float* v);
    virtual void MatrixSetAxisY(float* m, const float* v);
    virtual void MatrixSetAxisX(float* m, const float* v);
    // (pitch, heading, roll).
    virtual void MatrixGetEuler(float* out, const float* m);
    virtual float MatrixGetHeading(const float* m);
    virtual void MatrixDecomposeEuler(const float* m, float* pitch, float* heading, float* roll);
    // 0 keeps the triangle, eFAILED culls it: mode 0 keeps all, mode 2 culls when the screen normal's z > 0,
    // any other mode culls when it is not.
    virtual RESULT TriangleFacing(const float* a, const float* b, const float* c, const float* ignored, int mode);
    // Two-sided ray test: the distance along the normalized direction (may be negative), 0 for no hit;
    // the barycentric u and v go to the outputs that are not null.
    virtual float RayTriangle(const float* origin, const float* direction, const float* v0, const float* v1,
                              const float* v2, float* u, float* v);
    // Low bit 1 when a circle and a triangle in the plane overlap.
    virtual int CircleTriangle2D(float cx, float cy, float r, float x0, float y0, float x1, float y1, float x2,
                                 float y2);
    // Row i of out = row i of A x B.
    virtual void MatrixMultiplyRow0(float* out, const float* a, const float* b);
    virtual void MatrixMultiplyRow1(float* out, const float* a, const float* b);
    virtual void MatrixMultiplyRow2(float* out, const float* a, const float* b);
    virtual void MatrixMultiplyRow3(float* out, const float* a, const float* b);
};

void Vector3Set(float* v, float x, float y, float z);
void Vector4Set(float* v, float a, float b, float c, float d);
// Vec3TransformCoord without an instance.
void Vec3TransformCoordFree(float* out, const float* v, const float* m);
