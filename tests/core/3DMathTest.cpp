#include "engine/core/3DMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;

void ExpectMatrixNear(const float* got, const float* want, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

class Math : public testing::Test
{
  protected:
    C3DMath m;
    float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
} // namespace

TEST_F(Math, MultiplyMatchesHandComputedProductAndAllowsAliasing)
{
    const float a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float b[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    // Row r of A x B: each row of A scaled per column, plus its last element times B's translation row.
    const float want[16] = {6, 14, 24, 4, 18, 34, 52, 8, 30, 54, 80, 12, 42, 74, 108, 16};
    float out[16];
    m.MatrixMultiply(out, a, b);
    ExpectMatrixNear(out, want);

    float aliasA[16], aliasB[16];
    memcpy(aliasA, a, sizeof a);
    memcpy(aliasB, b, sizeof b);
    m.MatrixMultiply(aliasA, aliasA, b);
    ExpectMatrixNear(aliasA, want);
    m.MatrixMultiply(aliasB, a, aliasB);
    ExpectMatrixNear(aliasB, want);

    float self[16], selfWant[16];
    memcpy(self, a, sizeof a);
    m.MatrixMultiply(selfWant, a, a);
    m.MatrixMultiply(self, self, self);
    ExpectMatrixNear(self, selfWant);
}

TEST_F(Math, TransformsPreMultiply)
{
    // Scale then translate: the translation is applied in the object's scaled frame (T x S).
    float t[16];
    m.MatrixIdentity(t);
    m.MatrixScale(t, 2, 3, 4);
    m.MatrixTranslate(t, 1, 1, 1);
    const float want[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 3, 4, 1};
    ExpectMatrixNear(t, want);

    float p[3] = {1, 1, 1}, out[3];
    m.Vec3TransformCoord(out, p, t);
    EXPECT_FLOAT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 6);
    EXPECT_FLOAT_EQ(out[2], 8);
    EXPECT_FLOAT_EQ(m.Vec3TransformZ(p, t), 8);
}

TEST_F(Math, RotationsAndTheirFullForms)
{
    float r[16];
    m.MatrixIdentity(r);
    m.MatrixRotateZ(r, kPi / 2);
    const float want[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrixNear(r, want);

    const float angles[3] = {0.3f, -1.1f, 2.0f};
    float a[16], b[16], c[16];
    const float start[16] = {1, 2, 0, 0, 0, 1, 3, 0, 2, 0, 1, 0, 5, 6, 7, 1};
    memcpy(a, start, sizeof a);
    memcpy(b, start, sizeof b);
    m.MatrixRotateXYZ(a, angles);
    m.MatrixRotateVector(b, angles);
    ExpectMatrixNear(a, b);

    // Rz x Ry x Rx x M built by hand from the full rotations.
    float rx[16], ry[16], rz[16];
    m.MatrixIdentity(rx);
    m.MatrixRotateXFull(rx, angles[0]);
    m.MatrixIdentity(ry);
    m.MatrixRotateYFull(ry, angles[1]);
    m.MatrixIdentity(rz);
    m.MatrixRotateZFull(rz, angles[2]);
    m.MatrixMultiply(c, rx, start);
    m.MatrixMultiply(c, ry, c);
    m.MatrixMultiply(c, rz, c);
    ExpectMatrixNear(a, c);
}

TEST_F(Math, AffineInverseAndDeterminant)
{
    float t[16];
    m.MatrixIdentity(t);
    m.MatrixScale(t, 2, 4, 0.5f);
    m.MatrixRotateY(t, 0.7f);
    m.MatrixTranslate(t, 3, -2, 9);
    EXPECT_NEAR(m.MatrixDeterminant(t), 4.0f, 1e-5f);

    float inv[16], invDet, product[16];
    m.MatrixInverseAffine(inv, &invDet, t);
    EXPECT_NEAR(invDet, 0.25f, 1e-6f);
    m.MatrixMultiply(product, t, inv);
    ExpectMatrixNear(product, I);

    float copy[16];
    memcpy(copy, t, sizeof t);
    m.MatrixInvert(copy);
    ExpectMatrixNear(copy, inv);

    // A singular matrix gives the identity and an inverse determinant of 0, never infinities.
    float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    m.MatrixInverseAffine(inv, &invDet, flat);
    ExpectMatrixNear(inv, I, 0);
    EXPECT_EQ(invDet, 0.0f);
}

TEST_F(Math, IdentityAndEqualityCompareExactly)
{
    float a[16];
    memcpy(a, I, sizeof a);
    EXPECT_EQ(m.MatrixIsIdentity(a), 1);
    a[4] = -0.0f; // compares equal to 0
    EXPECT_EQ(m.MatrixIsIdentity(a), 1);
    a[5] = 1.0f + 1e-7f;
    EXPECT_EQ(m.MatrixIsIdentity(a), 0);
    EXPECT_EQ(m.MatrixEqual(a, a), 1);
    EXPECT_EQ(m.MatrixEqual(a, I), 0);
}

TEST_F(Math, ProjectionMatrices)
{
    float p[16];
    m.MatrixPerspectiveLH(p, kPi / 2, 2.0f, 1.0f, 3.0f);
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p[5], 1.0f, 1e-6f);
    EXPECT_NEAR(p[10], 2.0f, 1e-6f);
    EXPECT_EQ(p[11], 1.0f);
    EXPECT_NEAR(p[14], -3.0f, 1e-6f);
    EXPECT_EQ(p[15], 0.0f);
    m.MatrixPerspectiveRH(p, kPi / 2, 2.0f, 1.0f, 3.0f);
    EXPECT_NEAR(p[10], -2.0f, 1e-6f);
    EXPECT_EQ(p[11], -1.0f);

    float o[16];
    m.MatrixOrtho(o, 0, 1024, 0, 768, -1000, 1000);
    EXPECT_FLOAT_EQ(o[0], 2.0f / 1024);
    EXPECT_FLOAT_EQ(o[5], 2.0f / 768);
    EXPECT_FLOAT_EQ(o[10], -0.001f);
    EXPECT_EQ(o[12], 0.0f);
    EXPECT_EQ(o[15], 1.0f);

    float s1[16], s2[16];
    EXPECT_EQ(m.MatrixTextureScreen(s1, s2, 640, 480), eOK);
    EXPECT_EQ(s1[0], 0.49382713f);
    EXPECT_EQ(s2[5], -480.0f);
    EXPECT_EQ(s2[13], 480.0f);
}

TEST_F(Math, ProjectAndUnproject)
{
    const float origin[3] = {0, 0, 0};
    float out[3];
    m.Vec3Project(out, 1024, 768, nullptr, I, I, origin);
    EXPECT_FLOAT_EQ(out[0], 512);
    EXPECT_FLOAT_EQ(out[1], 384);
    EXPECT_FLOAT_EQ(out[2], 0.5f);

    // Integer halves of an odd width.
    const float right[3] = {1, 1, 1};
    m.Vec3Project(out, 101, 51, nullptr, I, I, right);
    EXPECT_FLOAT_EQ(out[0], 100);
    EXPECT_FLOAT_EQ(out[1], 1);

    // w == 0 gives (0, 0, -1).
    float zeroW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    m.Vec3Project(out, 1024, 768, nullptr, I, zeroW, origin);
    EXPECT_EQ(out[2], -1.0f);

    // Unprojection does not flip y.
    const float screen[3] = {1024, 0, 1};
    m.Vec3Unproject(out, 1024, 768, I, screen);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], -1);
    EXPECT_FLOAT_EQ(out[2], 1);
}

TEST_F(Math, VectorsAndNormalizationOfZero)
{
    const float zero[3] = {0, 0, 0};
    float out[3] = {9, 9, 9};
    m.Vec3Normalize(out, zero);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);

    float v[3] = {3, 4, 0};
    m.Vec3Normalize(v, v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);

    float a[3] = {1, 0, 0};
    const float b[3] = {0, 1, 0};
    m.Vec3Cross(a, a, b); // output aliases an input
    EXPECT_EQ(a[2], 1.0f);
    EXPECT_EQ(a[0], 0.0f);

    float c[3] = {-5, 0.5f, 20}, lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    m.Vec3Clamp(c, hi, lo);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(c[2], 1);

    const float s[16] = {3, 0, 4, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    float scale[3];
    m.MatrixGetScale(scale, s);
    EXPECT_FLOAT_EQ(scale[0], 5);
    float n[16];
    memcpy(n, s, sizeof n);
    m.MatrixNormalizeAxes(n); // the zero Z row resets all three axes
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(n[2], 0);
    EXPECT_EQ(n[10], 1);
}

TEST_F(Math, PointSegmentDistanceFallbacks)
{
    const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    const float above[3] = {5, 3, 0}, before[3] = {-3, 4, 0}, after[3] = {13, 4, 0}, on[3] = {7, 0, 0};
    EXPECT_FLOAT_EQ(m.PointSegmentDistance(above, a, b), 3);
    EXPECT_FLOAT_EQ(m.PointSegmentDistance(before, a, b), 5);
    EXPECT_FLOAT_EQ(m.PointSegmentDistance(after, a, b), 5);
    float d = m.PointSegmentDistance(on, a, b); // c - k² may round below 0
    EXPECT_FALSE(std::isnan(d));
    EXPECT_NEAR(d, 0, 1e-3f);
    EXPECT_FLOAT_EQ(m.PointSegmentDistance(above, a, a), std::sqrt(34.0f)); // a == b
}

TEST_F(Math, HeadingAndEulerAngles)
{
    float z[16];
    memcpy(z, I, sizeof z);
    z[10] = -1;
    z[12] = 100; // the translation plays no part
    EXPECT_FLOAT_EQ(m.MatrixGetHeading(z), -kPi);

    float r[16];
    memcpy(r, I, sizeof r);
    m.MatrixRotateY(r, 0.5f);
    // RotateY turns the Z axis to (sin, 0, cos), whose heading is atan(sin / cos).
    EXPECT_NEAR(m.MatrixGetHeading(r), 0.5f, 1e-6f);
    float euler[3];
    m.MatrixGetEuler(euler, r);
    EXPECT_NEAR(euler[0], 0, 1e-6f);      // pitch
    EXPECT_NEAR(euler[1], 0.5f, 1e-6f);   // heading
    EXPECT_NEAR(euler[2], 0, 1e-6f);      // roll: an upright X axis gives pi/2 - atan(1 / 0)

    // Degenerate axes never give NaN: 0/0 is 0, x/0 is +-pi/2.
    float degenerate[16] = {};
    EXPECT_EQ(m.MatrixGetHeading(degenerate), 0.0f);
    float side[16] = {};
    side[8] = 1; // Z axis (1, 0, 0): atan(1 / 0)
    EXPECT_NEAR(m.MatrixGetHeading(side), kPi / 2, 1e-6f);
    float pitch, heading, roll;
    m.MatrixDecomposeEuler(degenerate, &pitch, &heading, &roll);
    EXPECT_FALSE(std::isnan(pitch) || std::isnan(heading) || std::isnan(roll));
}

TEST_F(Math, LookAtKeepsThePosition)
{
    float t[16];
    memcpy(t, I, sizeof t);
    m.MatrixSetTranslationXYZ(t, 0, 0, -10);
    const float target[3] = {0, 0, 0};
    m.MatrixLookAt(t, target);
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    ExpectMatrixNear(t, want);
    const float side[3] = {10, 0, -10};
    m.MatrixLookAt(t, side);
    EXPECT_NEAR(t[8], 1, 1e-6f); // forward along +X
    EXPECT_NEAR(t[2], -1, 1e-6f); // right = up x forward
}

TEST_F(Math, RayTriangleHitsMissesAndEdges)
{
    const float v0[3] = {0, 0, 0}, v1[3] = {1, 0, 0}, v2[3] = {0, 1, 0};
    const float origin[3] = {0.25f, 0.25f, -5}, down[3] = {0, 0, 2};
    float u, v;
    EXPECT_FLOAT_EQ(m.RayTriangle(origin, down, v0, v1, v2, &u, &v), 5);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);

    const float back[3] = {0, 0, -1}; // two-sided, and behind: a negative distance
    EXPECT_FLOAT_EQ(m.RayTriangle(origin, back, v0, v1, v2, nullptr, nullptr), -5);

    const float parallel[3] = {1, 0, 0};
    EXPECT_EQ(m.RayTriangle(origin, parallel, v0, v1, v2, &u, &v), 0.0f);

    const float onEdge[3] = {0.5f, 0, -1};
    EXPECT_FLOAT_EQ(m.RayTriangle(onEdge, down, v0, v1, v2, &u, &v), 1);
    EXPECT_EQ(v, 0.0f);

    const float outside[3] = {0.9f, 0.9f, -1};
    EXPECT_EQ(m.RayTriangle(outside, down, v0, v1, v2, &u, &v), 0.0f);
}

TEST_F(Math, TriangleFacingModes)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    // (a - b) x (a - c) has z = (-1)(-1) - 0 = 1 > 0 for this winding.
    EXPECT_EQ(m.TriangleFacing(a, b, c, nullptr, 0), eOK);
    EXPECT_EQ(m.TriangleFacing(a, b, c, nullptr, 1), eOK);
    EXPECT_EQ(m.TriangleFacing(a, b, c, nullptr, 2), eFAILED);
    EXPECT_EQ(m.TriangleFacing(a, c, b, nullptr, 1), eFAILED);
    EXPECT_EQ(m.TriangleFacing(a, c, b, nullptr, 2), eOK);
    EXPECT_EQ(m.TriangleFacing(a, c, b, nullptr, 7), eFAILED);
}

TEST_F(Math, CircleTriangleOverlap)
{
    struct Row
    {
        float cx, cy, r;
        int want;
    };
    const Row rows[] = {
        {0.2f, 0.2f, 0.01f, 1}, // centre inside (counter-clockwise winding)
        {-1, 0, 1, 1},          // touches a vertex exactly
        {0.5f, -0.5f, 0.6f, 1}, // reaches an edge
        {0.5f, -0.5f, 0.4f, 0}, // short of it
        {5, 5, 1, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(m.CircleTriangle2D(r.cx, r.cy, r.r, 0, 0, 1, 0, 0, 1) & 1, r.want) << r.cx << "," << r.cy;
}

TEST_F(Math, SphereInFrustum)
{
    float proj[16];
    m.MatrixPerspectiveLH(proj, kPi / 2, 1.0f, 1.0f, 100.0f);
    const float ahead[3] = {0, 0, 10}, behind[3] = {0, 0, -10}, far[3] = {0, 0, 500}, edge[3] = {11, 0, 10};
    EXPECT_TRUE(m.SphereInFrustum(I, proj, ahead, 1));
    EXPECT_FALSE(m.SphereInFrustum(I, proj, behind, 1));
    EXPECT_FALSE(m.SphereInFrustum(I, proj, far, 1));
    EXPECT_TRUE(m.SphereInFrustum(I, proj, edge, 2)); // pokes in through the side
}
