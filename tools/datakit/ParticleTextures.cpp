#include "tools/datakit/ParticleTextures.h"

#include "engine/core/BuiltinParams.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleText.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace
{
// A tint as cairo's red, green and blue.
struct STint
{
    double r, g, b;
};

void AddStop(cairo_pattern_t* pattern, double offset, const STint& tint, double alpha)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, tint.r, tint.g, tint.b, alpha);
}

// A radial fill around (cx, cy) out to radius through the stops {offset, tint, alpha}.
struct SStop
{
    double m_dOffset;
    STint m_Tint;
    double m_dAlpha;
};
template <size_t N> void FillRadial(cairo_t* cr, double cx, double cy, double radius, const SStop (&stops)[N])
{
    cairo_pattern_t* pattern = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    for (const SStop& s : stops)
        AddStop(pattern, s.m_dOffset, s.m_Tint, s.m_dAlpha);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

// A star outline of points tips around (cx, cy): the tips alternate between the two outer radii, with the
// inner radius between them.
void StarPath(cairo_t* cr, double cx, double cy, int points, double outer, double outerAlternate, double inner,
              double turn)
{
    for (int i = 0; i < 2 * points; ++i)
    {
        const double angle = turn + M_PI * i / points;
        const double r = i % 2 ? inner : (i / 2) % 2 ? outerAlternate : outer;
        cairo_line_to(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    cairo_close_path(cr);
}

constexpr STint kWhite = {1.0, 1.0, 1.0};

// One spark: a soft glow behind a star of the kind's shape, white at its heart and tinted at its tips.
void DrawSpark(cairo_t* cr, int kind, double cx, double cy, double radius)
{
    static const STint kTints[4] = {{1.0, 0.8, 0.35}, {0.6, 0.8, 1.0}, {1.0, 0.55, 0.75}, {0.6, 1.0, 0.6}};
    const STint& tint = kTints[kind];
    cairo_arc(cr, cx, cy, radius * 0.55, 0, 2 * M_PI);
    FillRadial(cr, cx, cy, radius * 0.55, {SStop{0.0, tint, 0.6}, SStop{1.0, tint, 0.0}});
    switch (kind)
    {
    case 0: // four long rays
        StarPath(cr, cx, cy, 4, radius, radius, radius * 0.12, -M_PI / 2);
        break;
    case 1: // eight rays, the diagonal ones shorter
        StarPath(cr, cx, cy, 8, radius, radius * 0.55, radius * 0.1, -M_PI / 2);
        break;
    case 2: // a round spark in a thin ring
        cairo_set_line_width(cr, radius * 0.08);
        cairo_arc(cr, cx, cy, radius * 0.7, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, tint.r, tint.g, tint.b, 0.8);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, radius * 0.3, 0, 2 * M_PI);
        break;
    default: // six broad points
        StarPath(cr, cx, cy, 6, radius * 0.9, radius * 0.9, radius * 0.35, -M_PI / 2);
        break;
    }
    FillRadial(cr, cx, cy, radius, {SStop{0.0, kWhite, 1.0}, SStop{0.35, tint, 0.95}, SStop{1.0, tint, 0.2}});
}

// The pulse: a soft round glow, brightest at its centre and gone at its rim.
void DrawGlow(cairo_t* cr, double cx, double cy, double radius)
{
    const STint warm = {1.0, 0.92, 0.65};
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    FillRadial(cr, cx, cy, radius,
               {SStop{0.0, kWhite, 1.0}, SStop{0.3, warm, 0.8}, SStop{0.7, warm, 0.25}, SStop{1.0, warm, 0.0}});
}

// Draws into each quarter of a side x side picture, clipped to it, with the quarter's centre and a radius
// that leaves its border transparent (the sprites' filtering reads across the cuts).
template <class F> bool DrawQuarters(CPicture& out, int side, F draw)
{
    if (!out.Create(side, side))
        return false;
    cairo_t* cr = cairo_create(out.Surface());
    const double half = side / 2.0;
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        const double x = (quarter % 2) * half, y = (quarter / 2) * half;
        cairo_save(cr);
        cairo_rectangle(cr, x, y, half, half);
        cairo_clip(cr);
        draw(cr, quarter, x + half / 2, y + half / 2, half / 2 - 2);
        cairo_restore(cr);
    }
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
}

// Draws one picture and adds it at the name the engine's game parameters give key.
bool AddSheet(CDataKit& kit, CSampleText& builtin, const char* key, bool (*draw)(CPicture&))
{
    std::string name;
    if (!builtin.String("PARTICULES", key, name))
        return kit.Error(std::string("the engine's game parameters name no particle texture (PARTICULES ") + key + ")");
    CPicture picture;
    if (!draw(picture))
        return kit.Error(name + ": the picture cannot be drawn");
    const uint16_t side = uint16_t(picture.Width());
    return kit.AddPicture(name, side, side, PremultipliedPixels(picture));
}
} // namespace

std::vector<uint8_t> PremultipliedPixels(const CPicture& picture)
{
    cairo_surface_t* surface = picture.Surface();
    cairo_surface_flush(surface);
    const int w = picture.Width(), h = picture.Height(), stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint32_t argb;
            std::memcpy(&argb, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4); // native-endian ARGB
            uint8_t* p = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(argb >> 16);
            p[1] = uint8_t(argb >> 8);
            p[2] = uint8_t(argb);
            p[3] = uint8_t(argb >> 24);
        }
    return out;
}

bool DrawSparkSheet(CPicture& out)
{
    return DrawQuarters(out, kSparkSheetSide, [](cairo_t* cr, int quarter, double cx, double cy, double radius) {
        DrawSpark(cr, quarter, cx, cy, radius);
    });
}

bool DrawPulseSheet(CPicture& out)
{
    return DrawQuarters(out, kPulseSheetSide,
                        [](cairo_t* cr, int, double cx, double cy, double radius) { DrawGlow(cr, cx, cy, radius); });
}

bool BuildParticleTextures(CDataKit& kit)
{
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    const bool sparks = AddSheet(kit, builtin, "STAR_TEXTURE_FILE_NAME", DrawSparkSheet);
    return AddSheet(kit, builtin, "PULSE_TEXTURE_FILE_NAME", DrawPulseSheet) && sparks;
}
