/*
 * Turns a scene object's description into pixels with cairo. DrawObjectPicture sizes a CPicture,
 * opens a context on its surface and traces and paints either one shape or a landscape; the
 * picture can then be encoded as PNG or read pixel by pixel. CPicture owns its surface, which
 * Create and DecodePng replace and the destructor frees. The free drawing helpers work on the
 * current path and source of whatever context they are given, so a path must be built before Fill
 * or Stroke uses it up.
 */
#include "tools/datakit/ScenePictures.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

void SetSourceColor(cairo_t* cr, uint32_t argb)
{
    // Cairo takes channels from 0 to 1 that are not premultiplied: 0x80FF0000 becomes red 1.0 with
    // alpha 128/255, about 0.5.
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

void AddColorStop(cairo_pattern_t* pattern, double offset, uint32_t argb)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                      (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void Fill(cairo_t* cr, uint32_t color)
{
    SetSourceColor(cr, color);
    cairo_fill(cr);
}

// Width, cap and join stay set on the context afterwards; the path is consumed.
void Stroke(cairo_t* cr, uint32_t color, double width)
{
    SetSourceColor(cr, color);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points, double size)
{
    bool first = true;
    for (const auto& [x, y] : points)
    {
        // Starting with a move keeps the polygon from being joined to a point left over from an
        // earlier path.
        if (first)
            cairo_move_to(cr, x * size, y * size);
        else
            cairo_line_to(cr, x * size, y * size);
        first = false;
    }
    cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points)
{
    for (int i = 0; i < 2 * points; ++i)
    {
        // Y runs down, so -90 degrees is straight up. Five points give ten corners 36 degrees
        // apart, outer at even i and inner at odd i.
        const double angle = -M_PI / 2 + i * M_PI / points;
        const double r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
        else
            cairo_line_to(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    cairo_close_path(cr);
}

namespace
{

// The colour with its red, green and blue scaled by f.
uint32_t Shade(uint32_t argb, double f)
{
    uint32_t out = argb & 0xFF000000u;
    // Each channel is scaled and rounded alone, alpha kept: 0xFF by 0.8 gives 204. A factor above
    // 1 could carry a channel into its neighbour.
    for (int shift : {16, 8, 0})
        out |= uint32_t(std::lround(((argb >> shift) & 0xFF) * f)) << shift;
    return out;
}

// A sky falling to the horizon, a meadow below, two darker hills on the horizon.
void DrawLandscape(cairo_t* cr, const SObjectDesc& o, double w, double h)
{
    const double horizon = h * o.m_fHorizon;
    // With the horizon at the top edge the gradient would have no length, so it gets 1.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, horizon > 0 ? horizon : 1);
    AddColorStop(sky, 0, o.m_dwSkyTop);
    AddColorStop(sky, 1, o.m_dwSkyBottom);
    cairo_rectangle(cr, 0, 0, w, horizon);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);

    SetSourceColor(cr, Shade(o.m_dwGround, 0.8));
    for (const double centre : {0.25, 0.7})
    {
        // The unit half circle, its upper half since y runs down, is stretched to a hill. On a 100
        // x 100 picture the first is centred at x 25, 30 wide each way and 8 high. Restoring the
        // matrix leaves the path as traced.
        cairo_save(cr);
        cairo_translate(cr, w * centre, horizon);
        cairo_scale(cr, w * 0.3, h * 0.08);
        cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    SetSourceColor(cr, o.m_dwGround);
    cairo_rectangle(cr, 0, horizon, w, h - horizon);
    cairo_fill(cr);
}
} // namespace

CPicture::~CPicture()
{
    if (m_pSurface)
        cairo_surface_destroy(m_pSurface);
}

bool CPicture::Create(int width, int height)
{
    if (m_pSurface)
        cairo_surface_destroy(m_pSurface);
    m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo returns an error surface rather than null, so only its status tells of failure.
    return cairo_surface_status(m_pSurface) == CAIRO_STATUS_SUCCESS;
}

bool CPicture::DecodePng(const std::vector<uint8_t>& png)
{
    struct SReader
    {
        const std::vector<uint8_t>* bytes;
        size_t position;
    } reader{&png, 0};
    if (m_pSurface)
        cairo_surface_destroy(m_pSurface);
    m_pSurface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            SReader* r = static_cast<SReader*>(closure);
            // The position never passes the size, so the subtraction cannot wrap; a truncated PNG
            // ends as a read error.
            if (length > r->bytes->size() - r->position)
                return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->position, length);
            r->position += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    return cairo_surface_status(m_pSurface) == CAIRO_STATUS_SUCCESS;
}

bool CPicture::EncodePng(std::vector<uint8_t>& png) const
{
    png.clear();
    if (!m_pSurface)
        return false;
    cairo_surface_flush(m_pSurface);
    // The bytes are appended as cairo produces them, so a failed write can leave part of a PNG
    // behind.
    return cairo_surface_write_to_png_stream(
               m_pSurface,
               [](void* closure, const unsigned char* data, unsigned int length) {
                   std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(closure);
                   out->insert(out->end(), data, data + length);
                   return CAIRO_STATUS_SUCCESS;
               },
               &png) == CAIRO_STATUS_SUCCESS;
}

int CPicture::Width() const
{
    return m_pSurface ? cairo_image_surface_get_width(m_pSurface) : 0;
}

int CPicture::Height() const
{
    return m_pSurface ? cairo_image_surface_get_height(m_pSurface) : 0;
}

uint32_t CPicture::Pixel(int x, int y) const
{
    if (!m_pSurface || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(m_pSurface);
    const unsigned char* row =
        cairo_image_surface_get_data(m_pSurface) + size_t(y) * size_t(cairo_image_surface_get_stride(m_pSurface));
    uint32_t p;
    std::memcpy(&p, row + size_t(x) * 4, 4); // native-endian premultiplied ARGB
    const uint32_t a = p >> 24;
    // A clear pixel has no colour to recover, and dividing by its alpha would fail.
    if (a == 0)
        return 0;
    uint32_t out = a << 24;
    // Undoes the premultiplication, rounding to nearest: alpha 128 with stored red 64 gives (64 *
    // 255 + 64) / 128 = 128.
    for (int shift : {16, 8, 0})
        out |= ((((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
    return out;
}

bool DrawObjectPicture(const SObjectDesc& o, CPicture& out, std::string& error)
{
    const int w = int(std::ceil(o.m_fWidth)), h = int(std::ceil(o.m_fHeight));
    if (!out.Create(w, h))
    {
        error = "cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " picture";
        return false;
    }
    cairo_t* cr = cairo_create(out.Surface());
    if (o.m_Shape == EShape::Landscape)
        DrawLandscape(cr, o, w, h);
    else
    {
        // The outline lies inside the box, so the picture holds all of it.
        const double inset = o.m_fOutlineWidth / 2;
        switch (o.m_Shape)
        {
        case EShape::Box:
            cairo_rectangle(cr, inset, inset, w - 2 * inset, h - 2 * inset);
            break;
        case EShape::Ellipse:
            cairo_save(cr);
            cairo_translate(cr, w / 2.0, h / 2.0);
            // An outline wider than the box would make a radius zero or negative; 0.5 keeps the
            // scale usable. The matrix is restored before stroking so that the outline keeps an
            // even width.
            cairo_scale(cr, std::max(w / 2.0 - inset, 0.5), std::max(h / 2.0 - inset, 0.5));
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            break;
        default:
            // Corners are fractions of the inset box: at width 100 and outline 4, x 0 lands on 2
            // and x 1 on 98. The first line_to acts as a move, as the new context has no current
            // point.
            for (const SPoint& p : o.m_Corners)
                cairo_line_to(cr, inset + p.x * (w - 2 * inset), inset + p.y * (h - 2 * inset));
            cairo_close_path(cr);
            break;
        }
        SetSourceColor(cr, o.m_dwColor);
        if (o.m_fOutlineWidth > 0)
        {
            // The path is kept for the outline, stroked over the fill's edge.
            cairo_fill_preserve(cr);
            SetSourceColor(cr, o.m_dwOutlineColor);
            cairo_set_line_width(cr, o.m_fOutlineWidth);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
        else
            cairo_fill(cr);
    }
    // A cairo context keeps its first error, so one check covers all the drawing, but it must come
    // before the destroy.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok)
        error = "cairo could not draw the picture";
    return ok;
}
