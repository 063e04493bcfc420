#include "engine/core/3DMath.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double kPi = 3.14159265358979323846;

void RowTimesMatrix(float* out, const float* row, const float* m)
{
    double r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = double(row[0]) * m[c] + double(row[1]) * m[4 + c] + double(row[2]) * m[8 + c] +
               double(row[3]) * m[12 + c];
    for (int c = 0; c < 4; ++c)
        out[c] = float(r[c]);
}

double Length3(const float* v)
{
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

void Normalize3(float* out, const float* v)
{
    double len = Length3(v);
    if (len == 0.0)
    {
        if (out != v)
            memcpy(out, v, 3 * sizeof(float));
        return;
    }
    float x = float(v[0] / len), y = float(v[1] / len), z = float(v[2] / len);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void Cross3(float* out, const float* a, const float* b)
{
    double x = double(a[1]) * b[2] - double(a[2]) * b[1];
    double y = double(a[2]) * b[0] - double(a[0]) * b[2];
    double z = double(a[0]) * b[1] - double(a[1]) * b[0];
    out[0] = float(x);
    out[1] = float(y);
    out[2] = float(z);
}

double Dot3(const float* a, const float* b)
{
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

// atan(num / den) as IEEE arithmetic would give it, with 0/0 taken as 0 so that no NaN escapes.
double AtanRatio(double num, double den)
{
    if (den == 0.0)
    {
        if (num == 0.0)
            return 0.0;
        bool positive = (num > 0.0) == !std::signbit(den);
        return positive ? kPi / 2 : -kPi / 2;
    }
    return std::atan(num / den);
}

// The 3 x 3 rotation rows of an axis rotation, in the engine's row convention.
void RotationMatrix(float* r, int axis, double angle)
{
    float c = float(std::cos(angle)), s = float(std::sin(angle));
    memset(r, 0, 16 * sizeof(float));
    r[15] = 1.0f;
    switch (axis)
    {
    case 0: // rows (1, 0, 0), (0, c, s), (0, -s, c)
        r[0] = 1.0f;
        r[5] = c, r[6] = s;
        r[9] = -s, r[10] = c;
        break;
    case 1: // rows (c, 0, -s), (0, 1, 0), (s, 0, c)
        r[0] = c, r[2] = -s;
        r[5] = 1.0f;
        r[8] = s, r[10] = c;
        break;
    default: // rows (c, s, 0), (-s, c, 0), (0, 0, 1)
        r[0] = c, r[1] = s;
        r[4] = -s, r[5] = c;
        r[10] = 1.0f;
        break;
    }
}

// Row i := cA x row i + sA x row j, row j := cB x row i + sB x row j (both from the old rows).
void MixRows(float* m, int i, int j, float cA, float sA, float cB, float sB)
{
    for (int k = 0; k < 4; ++k)
    {
        double ri = m[4 * i + k], rj = m[4 * j + k];
        m[4 * i + k] = float(cA * ri + sA * rj);
        m[4 * j + k] = float(cB * ri + sB * rj);
    }
}
} // namespace

void Vector3Set(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void Vector4Set(float* v, float a, float b, float c, float d)
{
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
}

void Vec3TransformCoordFree(float* out, const float* v, const float* m)
{
    float p[4] = {v[0], v[1], v[2], 1.0f}, r[4];
    RowTimesMatrix(r, p, m);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void C3DMath::Vec2Normalize(float* out, const float* v)
{
    double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1]);
    if (len == 0.0)
    {
        out[0] = v[0];
        out[1] = v[1];
        return;
    }
    float x = float(v[0] / len), y = float(v[1] / len);
    out[0] = x;
    out[1] = y;
}

float C3DMath::Vec2Length(const float* v)
{
    return float(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1]));
}

void C3DMath::Vec3Cross(float* out, const float* a, const float* b)
{
    Cross3(out, a, b);
}

float C3DMath::Vec3Dot(const float* a, const float* b)
{
    return float(Dot3(a, b));
}

void C3DMath::Vec3Normalize(float* out, const float* v)
{
    Normalize3(out, v);
}

float C3DMath::Vec3Length(const float* v)
{
    return float(Length3(v));
}

void C3DMath::Vec3TransformCoord(float* out, const float* v, const float* m)
{
    Vec3TransformCoordFree(out, v, m);
}

float C3DMath::Vec3TransformZ(const float* v, const float* m)
{
    return float(double(v[0]) * m[2] + double(v[1]) * m[6] + double(v[2]) * m[10] + m[14]);
}

void C3DMath::Vec3CrossCopy(float* out, const float* a, const float* b)
{
    Cross3(out, a, b);
}

void C3DMath::Vec3Project(float* out, uint32_t width, uint32_t height, const float* world, const float* view,
                          const float* projection, const float* v)
{
    float p[4] = {v[0], v[1], v[2], 1.0f};
    if (world)
    {
        Vec3TransformCoordFree(p, p, world);
        p[3] = 1.0f;
    }
    RowTimesMatrix(p, p, view);
    RowTimesMatrix(p, p, projection);
    double w = p[3];
    if (w == 0.0)
    {
        Vector3Set(out, 0.0f, 0.0f, -1.0f);
        return;
    }
    double halfW = double(width / 2), halfH = double(height / 2);
    out[0] = float((p[0] / w + 1.0) * halfW);
    out[1] = float(double(height) - (p[1] / w + 1.0) * halfH);
    out[2] = float((p[2] / w + 1.0) * 0.5);
}

void C3DMath::Vec3Unproject(float* out, uint32_t width, uint32_t height, const float* m, const float* v)
{
    float p[4] = {float(2.0 * v[0] / double(width) - 1.0), float(2.0 * v[1] / double(height) - 1.0),
                  float(2.0 * v[2] - 1.0), 1.0f};
    RowTimesMatrix(p, p, m);
    if (p[3] == 0.0f)
    {
        Vector3Set(out, 0.0f, 0.0f, 0.0f);
        return;
    }
    double w = p[3];
    out[0] = float(p[0] / w);
    out[1] = float(p[1] / w);
    out[2] = float(p[2] / w);
}

void C3DMath::Vec3Clamp(float* v, const float* max, const float* min)
{
    for (int i = 0; i < 3; ++i)
    {
        if (v[i] < min[i])
            v[i] = min[i];
        if (v[i] > max[i])
            v[i] = max[i];
    }
}

void C3DMath::Vec3Clamped(float* out, const float* v, const float* max, const float* min)
{
    float t[3] = {v[0], v[1], v[2]};
    Vec3Clamp(t, max, min);
    memcpy(out, t, sizeof t);
}

bool C3DMath::SphereInFrustum(const float* view, const float* projection, const float* centre, float radius)
{
    float vp[16], c[16];
    MatrixMultiply(vp, view, projection);
    MatrixTranspose(c, vp);
    // Six planes: the fourth row of C plus and minus each of its first three rows.
    double planes[6][4];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
        {
            planes[2 * i][k] = double(c[12 + k]) + c[4 * i + k];
            planes[2 * i + 1][k] = double(c[12 + k]) - c[4 * i + k];
        }
    auto outside = [&](const double* plane, const double* p) {
        return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] < 0.0;
    };
    for (int axis = 0; axis < 3; ++axis)
    {
        double a[3] = {centre[0], centre[1], centre[2]}, b[3] = {centre[0], centre[1], centre[2]};
        a[axis] -= radius;
        b[axis] += radius;
        bool rejected = false;
        for (auto& plane : planes)
            if (outside(plane, a) && outside(plane, b))
            {
                rejected = true;
                break;
            }
        if (!rejected)
            return true;
    }
    return false;
}

float C3DMath::PointSegmentDistance(const float* p, const float* a, const float* b)
{
    auto dist2 = [](const float* u, const float* w) {
        double dx = double(u[0]) - w[0], dy = double(u[1]) - w[1], dz = double(u[2]) - w[2];
        return dx * dx + dy * dy + dz * dz;
    };
    double c = dist2(p, a), b2 = dist2(a, b), a2 = dist2(p, b);
    if (b2 == 0.0)
        return float(std::sqrt(c)); // a degenerate segment is a point
    double len = std::sqrt(b2);
    double k = (c + b2 - a2) / (2.0 * len);
    if (k < 0.0)
        return float(std::sqrt(c));
    if (k > len)
        return float(std::sqrt(a2));
    double h = c - k * k;
    return float(std::sqrt(h < 0.0 ? 0.0 : h));
}

void C3DMath::Vec4Transform(float* out, const float* v, const float* m)
{
    RowTimesMatrix(out, v, m);
}

void C3DMath::MatrixIdentity2(float* m)
{
    MatrixIdentity(m);
}

float C3DMath::MatrixDeterminant(const float* m)
{
    // Laplace expansion by 2 x 2 minors of the first two and last two rows.
    double s0 = double(m[0]) * m[5] - double(m[4]) * m[1];
    double s1 = double(m[0]) * m[6] - double(m[4]) * m[2];
    double s2 = double(m[0]) * m[7] - double(m[4]) * m[3];
    double s3 = double(m[1]) * m[6] - double(m[5]) * m[2];
    double s4 = double(m[1]) * m[7] - double(m[5]) * m[3];
    double s5 = double(m[2]) * m[7] - double(m[6]) * m[3];
    double c5 = double(m[10]) * m[15] - double(m[14]) * m[11];
    double c4 = double(m[9]) * m[15] - double(m[13]) * m[11];
    double c3 = double(m[9]) * m[14] - double(m[13]) * m[10];
    double c2 = double(m[8]) * m[15] - double(m[12]) * m[11];
    double c1 = double(m[8]) * m[14] - double(m[12]) * m[10];
    double c0 = double(m[8]) * m[13] - double(m[12]) * m[9];
    return float(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

void C3DMath::MatrixGetTranslation(float* out, const float* m)
{
    Vector3Set(out, m[12], m[13], m[14]);
}

void C3DMath::MatrixSetTranslation(float* m, const float* v)
{
    m[12] = v[0];
    m[13] = v[1];
    m[14] = v[2];
}

void C3DMath::MatrixSetTranslationXYZ(float* m, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    MatrixSetTranslation(m, v);
}

void C3DMath::MatrixIdentity(float* m)
{
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

int C3DMath::MatrixIsIdentity(const float* m)
{
    for (int i = 0; i < 16; ++i)
    {
        bool diagonal = i % 5 == 0;
        if (diagonal ? !(m[i] == 1.0f) : !(m[i] == 0.0f))
            return 0;
    }
    return 1;
}

int C3DMath::MatrixEqual(const float* a, const float* b)
{
    for (int i = 0; i < 16; ++i)
        if (!(a[i] == b[i]))
            return 0;
    return 1;
}

void C3DMath::MatrixTranspose(float* out, const float* m)
{
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * c + r] = m[4 * r + c];
    memcpy(out, t, sizeof t);
}

void C3DMath::MatrixMultiply(float* out, const float* a, const float* b)
{
    float ca[16], cb[16];
    if (out == a)
    {
        memcpy(ca, a, sizeof ca);
        a = ca;
    }
    if (out == b)
    {
        memcpy(cb, b, sizeof cb);
        b = cb;
    }
    MatrixMultiplyRow0(out, a, b);
    MatrixMultiplyRow1(out, a, b);
    MatrixMultiplyRow2(out, a, b);
    MatrixMultiplyRow3(out, a, b);
}

void C3DMath::MatrixInverseAffine(float* out, float* inverseDeterminant, const float* m)
{
    double det = MatrixDeterminant(m);
    if (det == 0.0)
    {
        // Singular: nothing sensible to invert, and 1/0 would spread infinities into the caller.
        MatrixIdentity(out);
        if (inverseDeterminant)
            *inverseDeterminant = 0.0f;
        return;
    }
    double inv = 1.0 / det;
    if (inverseDeterminant)
        *inverseDeterminant = float(inv);
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], k = m[10];
    double r[9] = {(e * k - f * h) * inv, (c * h - b * k) * inv, (b * f - c * e) * inv,
                   (f * g - d * k) * inv, (a * k - c * g) * inv, (c * d - a * f) * inv,
                   (d * h - e * g) * inv, (b * g - a * h) * inv, (a * e - b * d) * inv};
    double t[3] = {m[12], m[13], m[14]};
    float col3[4] = {m[3], m[7], m[11], m[15]};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[4 * row + col] = float(r[3 * row + col]);
    for (int col = 0; col < 3; ++col)
        out[12 + col] = float(-(t[0] * r[col] + t[1] * r[3 + col] + t[2] * r[6 + col]));
    out[3] = col3[0];
    out[7] = col3[1];
    out[11] = col3[2];
    out[15] = col3[3];
}

void C3DMath::MatrixInvert(float* m)
{
    MatrixInverseAffine(m, nullptr, m);
}

void C3DMath::MatrixNormalizeAxes(float* m)
{
    if (Length3(m) == 0.0 || Length3(m + 4) == 0.0 || Length3(m + 8) == 0.0)
    {
        Vector3Set(m, 1.0f, 0.0f, 0.0f);
        Vector3Set(m + 4, 0.0f, 1.0f, 0.0f);
        Vector3Set(m + 8, 0.0f, 0.0f, 1.0f);
        return;
    }
    Normalize3(m, m);
    Normalize3(m + 4, m + 4);
    Normalize3(m + 8, m + 8);
}

void C3DMath::MatrixGetScale(float* out, const float* m)
{
    Vector3Set(out, float(Length3(m)), float(Length3(m + 4)), float(Length3(m + 8)));
}

void C3DMath::MatrixScaleUniform(float* m, float s)
{
    MatrixScale(m, s, s, s);
}

void C3DMath::MatrixScaleVector(float* m, const float* v)
{
    MatrixScale(m, v[0], v[1], v[2]);
}

void C3DMath::MatrixScale(float* m, float x, float y, float z)
{
    for (int k = 0; k < 4; ++k)
    {
        m[k] *= x;
        m[4 + k] *= y;
        m[8 + k] *= z;
    }
}

void C3DMath::MatrixTranslateX(float* m, float d)
{
    MatrixTranslate(m, d, 0.0f, 0.0f);
}

void C3DMath::MatrixTranslateY(float* m, float d)
{
    MatrixTranslate(m, 0.0f, d, 0.0f);
}

void C3DMath::MatrixTranslateZ(float* m, float d)
{
    MatrixTranslate(m, 0.0f, 0.0f, d);
}

void C3DMath::MatrixTranslateVector(float* m, const float* v)
{
    MatrixTranslate(m, v[0], v[1], v[2]);
}

void C3DMath::MatrixTranslate(float* m, float x, float y, float z)
{
    // T x M changes only the fourth row: x row0 + y row1 + z row2 + row3.
    for (int k = 0; k < 4; ++k)
        m[12 + k] = float(double(x) * m[k] + double(y) * m[4 + k] + double(z) * m[8 + k] + m[12 + k]);
}

void C3DMath::MatrixRotateXYZ(float* m, const float* angles)
{
    MatrixRotateX(m, angles[0]);
    MatrixRotateY(m, angles[1]);
    MatrixRotateZ(m, angles[2]);
}

void C3DMath::MatrixRotateX(float* m, float angle)
{
    float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
    MixRows(m, 1, 2, c, s, -s, c);
}

void C3DMath::MatrixRotateY(float* m, float angle)
{
    float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
    MixRows(m, 0, 2, c, -s, s, c);
}

void C3DMath::MatrixRotateZ(float* m, float angle)
{
    float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
    MixRows(m, 0, 1, c, s, -s, c);
}

void C3DMath::MatrixRotateVector(float* m, const float* angles)
{
    MatrixRotateXFull(m, angles[0]);
    MatrixRotateYFull(m, angles[1]);
    MatrixRotateZFull(m, angles[2]);
}

void C3DMath::MatrixRotateXFull(float* m, float angle)
{
    float r[16];
    RotationMatrix(r, 0, angle);
    MatrixMultiply(m, r, m);
}

void C3DMath::MatrixRotateYFull(float* m, float angle)
{
    float r[16];
    RotationMatrix(r, 1, angle);
    MatrixMultiply(m, r, m);
}

void C3DMath::MatrixRotateZFull(float* m, float angle)
{
    float r[16];
    RotationMatrix(r, 2, angle);
    MatrixMultiply(m, r, m);
}

void C3DMath::MatrixLookAt(float* m, const float* target)
{
    float f[3] = {target[0] - m[12], target[1] - m[13], target[2] - m[14]};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float r[3], u[3];
    Cross3(r, up, f);
    Cross3(u, f, r);
    Normalize3(r, r);
    Normalize3(u, u);
    Normalize3(f, f);
    Vector3Set(m, r[0], r[1], r[2]);
    Vector3Set(m + 4, u[0], u[1], u[2]);
    Vector3Set(m + 8, f[0], f[1], f[2]);
}

void C3DMath::MatrixLookAt2(float* m, const float* target)
{
    MatrixLookAt(m, target);
}

void C3DMath::MatrixMultiplyKeepTranslation(float* m, const float* b)
{
    float t[3] = {m[12], m[13], m[14]};
    MatrixMultiply(m, m, b);
    MatrixSetTranslation(m, t);
}

namespace
{
// Both perspective forms go through the near-plane half size, as the camera has always computed them.
void Perspective(float* out, float fov, float aspect, float zNear, float zFar, double handed)
{
    double t = std::tan(double(fov) / 2.0);
    double halfH = double(zNear) * t;
    double halfW = halfH * double(aspect);
    memset(out, 0, 16 * sizeof(float));
    out[0] = float(double(zNear) / halfW);
    out[5] = float(double(zNear) / halfH);
    out[10] = float(handed * (double(zNear) + zFar) / (double(zFar) - zNear));
    out[11] = float(handed);
    out[14] = float(-2.0 * zNear * double(zFar) / (double(zFar) - zNear));
    out[15] = 0.0f;
}
} // namespace

void C3DMath::MatrixPerspectiveRH(float* out, float fov, float aspect, float zNear, float zFar)
{
    Perspective(out, fov, aspect, zNear, zFar, -1.0);
}

void C3DMath::MatrixPerspectiveLH(float* out, float fov, float aspect, float zNear, float zFar)
{
    Perspective(out, fov, aspect, zNear, zFar, 1.0);
}

RESULT C3DMath::MatrixTextureScreen(float* out, float* out2, float width, float height)
{
    MatrixIdentity(out);
    out[0] = 0.49382713f;
    out[5] = 0.42735043f;
    out[10] = 0.5f;
    out[12] = -0.009876533f;
    out[13] = 0.94658118f;
    out[14] = 0.5f;
    MatrixIdentity(out2);
    out2[0] = width;
    out2[5] = -height;
    out2[13] = height;
    out2[12] = 0.0f;
    return eOK;
}

void C3DMath::MatrixOrtho(float* out, float left, float right, float bottom, float top, float zNear, float zFar)
{
    memset(out, 0, 16 * sizeof(float));
    out[0] = float(2.0 / (double(right) - left));
    out[5] = float(2.0 / (double(top) - bottom));
    out[10] = float(-2.0 / (double(zFar) - zNear));
    out[15] = 1.0f;
}

void C3DMath::MatrixGetAxisZ(float* out, const float* m)
{
    Vector3Set(out, m[8], m[9], m[10]);
}

void C3DMath::MatrixGetAxisY(float* out, const float* m)
{
    Vector3Set(out, m[4], m[5], m[6]);
}

void C3DMath::MatrixGetAxisX(float* out, const float* m)
{
    Vector3Set(out, m[0], m[1], m[2]);
}

void C3DMath::MatrixSetAxisZ(float* m, const float* v)
{
    Vector3Set(m + 8, v[0], v[1], v[2]);
}

void C3DMath::MatrixSetAxisY(float* m, const float* v)
{
    Vector3Set(m + 4, v[0], v[1], v[2]);
}

void C3DMath::MatrixSetAxisX(float* m, const float* v)
{
    Vector3Set(m, v[0], v[1], v[2]);
}

void C3DMath::MatrixGetEuler(float* out, const float* m)
{
    MatrixDecomposeEuler(m, &out[0], &out[1], &out[2]);
}

float C3DMath::MatrixGetHeading(const float* m)
{
    float z[3];
    Normalize3(z, m + 8); // the translation plays no part
    double heading = AtanRatio(z[0], z[2]);
    if (z[2] < 0.0f)
        heading += z[0] > 0.0f ? kPi : -kPi;
    return float(heading);
}

void C3DMath::MatrixDecomposeEuler(const float* m, float* pitch, float* heading, float* roll)
{
    float h = MatrixGetHeading(m);
    float r[16];
    MatrixIdentity(r);
    MatrixRotateY(r, -h);

    float y[4], x[4];
    Normalize3(y, m + 4);
    Normalize3(x, m);
    y[3] = x[3] = 0.0f;
    float yr[4], xr[4];
    RowTimesMatrix(yr, y, r);
    RowTimesMatrix(xr, x, r);

    double p = AtanRatio(yr[2], yr[1]);
    double a = AtanRatio(xr[0], xr[1]);
    if (xr[1] < 0.0f)
        a += kPi;
    if (pitch)
        *pitch = float(p);
    if (heading)
        *heading = h;
    if (roll)
        *roll = float(kPi / 2 - a);
}

RESULT C3DMath::TriangleFacing(const float* a, const float* b, const float* c, const float*, int mode)
{
    float ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    float ac[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    // Only the z of the normal matters: n . (0, 0, 1).
    double s = double(ab[0]) * ac[1] - double(ab[1]) * ac[0];
    if (mode == 0)
        return eOK;
    if (mode == 2)
        return s > 0.0 ? eFAILED : eOK;
    return s > 0.0 ? eOK : eFAILED;
}

float C3DMath::RayTriangle(const float* origin, const float* direction, const float* v0, const float* v1,
                           const float* v2, float* u, float* v)
{
    float d[3];
    Normalize3(d, direction);
    float e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    float e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    float p[3];
    Cross3(p, d, e2);
    double det = Dot3(e1, p);
    float s[3];
    if (det > 0.0)
        Vector3Set(s, origin[0] - v0[0], origin[1] - v0[1], origin[2] - v0[2]);
    else
    {
        Vector3Set(s, v0[0] - origin[0], v0[1] - origin[1], v0[2] - origin[2]);
        det = -det;
    }
    if (det < 0.0001)
        return 0.0f;
    double uu = Dot3(s, p);
    if (uu < 0.0 || uu > det)
        return 0.0f;
    float q[3];
    Cross3(q, s, e1);
    double vv = Dot3(d, q);
    if (vv < 0.0 || uu + vv > det)
        return 0.0f;
    double t = Dot3(e2, q) / det;
    if (u)
        *u = float(uu / det);
    if (v)
        *v = float(vv / det);
    return float(t);
}

int C3DMath::CircleTriangle2D(float cx, float cy, float r, float x0, float y0, float x1, float y1, float x2,
                              float y2)
{
    const double px[3] = {x0, x1, x2}, py[3] = {y0, y1, y2};
    const double r2 = double(r) * r;
    for (int i = 0; i < 3; ++i)
    {
        double dx = cx - px[i], dy = cy - py[i];
        if (dx * dx + dy * dy <= r2)
            return 1;
    }
    bool inside = true;
    for (int i = 0; i < 3 && inside; ++i)
    {
        int j = (i + 1) % 3;
        double cross = (px[j] - px[i]) * (cy - py[i]) - (py[j] - py[i]) * (cx - px[i]);
        if (cross < 0.0)
            inside = false;
    }
    if (inside)
        return 1;
    for (int i = 0; i < 3; ++i)
    {
        int j = (i + 1) % 3;
        double ex = px[j] - px[i], ey = py[j] - py[i];
        double len2 = ex * ex + ey * ey;
        if (len2 == 0.0)
            continue;
        double t = ((cx - px[i]) * ex + (cy - py[i]) * ey) / len2;
        if (t < 0.0 || t > 1.0)
            continue;
        double fx = px[i] + t * ex - cx, fy = py[i] + t * ey - cy;
        if (fx * fx + fy * fy <= r2)
            return 1;
    }
    return 0;
}

void C3DMath::MatrixMultiplyRow0(float* out, const float* a, const float* b)
{
    RowTimesMatrix(out, a, b);
}

void C3DMath::MatrixMultiplyRow1(float* out, const float* a, const float* b)
{
    RowTimesMatrix(out + 4, a + 4, b);
}

void C3DMath::MatrixMultiplyRow2(float* out, const float* a, const float* b)
{
    RowTimesMatrix(out + 8, a + 8, b);
}

void C3DMath::MatrixMultiplyRow3(float* out, const float* a, const float* b)
{
    RowTimesMatrix(out + 12, a + 12, b);
}
