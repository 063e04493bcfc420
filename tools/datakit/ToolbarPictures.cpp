#include "tools/datakit/ToolbarPictures.h"

#include "base/Text.h"
#include "engine/core/BuiltinParams.h"
#include "engine/core/ResourceLoading.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/ParticleTextures.h"
#include "tools/datakit/SampleText.h"

#include <cairo.h>

#include <cmath>
#include <functional>

namespace
{
// The palette of the play screen's pieces.
constexpr uint32_t kNight = 0xFF1B2438;
constexpr uint32_t kDusk = 0xFF2C3A5C;
constexpr uint32_t kGold = 0xFFE0BC5C;
constexpr uint32_t kGoldDark = 0xFF7A5A1E;
constexpr uint32_t kCream = 0xFFF4EBD0;
constexpr uint32_t kGrey = 0xFF707070;
constexpr uint32_t kGreyLight = 0xFFA8A8A8;

// The frame's pieces are this many pixels square; the border line runs this far in from the outer side.
constexpr int kPiece = 32;
constexpr double kBand = 10.0;

const char* const kFrameKeys[9] = {
    "DLG_UPPER_LEFT_TEXTURE_FILE_NAME", "DLG_UPPER_TEXTURE_FILE_NAME", "DLG_UPPER_RIGHT_TEXTURE_FILE_NAME",
    "DLG_LEFT_TEXTURE_FILE_NAME",       "DLG_BODY_TEXTURE_FILE_NAME",  "DLG_RIGHT_TEXTURE_FILE_NAME",
    "DLG_LOWER_LEFT_TEXTURE_FILE_NAME", "DLG_LOWER_TEXTURE_FILE_NAME", "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME",
};

int PowerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n && p < (1 << 14))
        p <<= 1;
    return p;
}

void StrokeTwice(cairo_t* cr)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    SetSourceColor(cr, kGoldDark);
    cairo_set_line_width(cr, 6);
    cairo_stroke_preserve(cr);
    SetSourceColor(cr, kGold);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// Piece (column, row) of the frame: the corners bend the border line round, the edges carry it straight
// (so it repeats along them) and the body is clear, as the entries under it must show.
void DrawFramePiece(cairo_t* cr, int column, int row)
{
    const double s = kPiece;
    if (column != 1 && row != 1)
    {
        const double cx = column == 0 ? s : 0.0, cy = row == 0 ? s : 0.0;
        const double from = row == 0 ? (column == 0 ? M_PI : 1.5 * M_PI) : (column == 0 ? 0.5 * M_PI : 0.0);
        cairo_arc(cr, cx, cy, s - kBand, from, from + 0.5 * M_PI);
    }
    else if (row != 1)
    {
        const double y = row == 0 ? kBand : s - kBand;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, s, y);
    }
    else if (column != 1)
    {
        const double x = column == 0 ? kBand : s - kBand;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, s);
    }
    else
        return;
    StrokeTwice(cr);
}

// The menubar as the game shows it (width x height units), scaled onto its power-of-two picture.
void DrawMenubar(cairo_t* cr, double width, double height)
{
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, width, 0);
    AddColorStop(shade, 0.0, kNight);
    AddColorStop(shade, 0.7, kDusk);
    AddColorStop(shade, 1.0, kNight);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_move_to(cr, width - 3.5, 0);
    cairo_line_to(cr, width - 3.5, height);
    StrokeTwice(cr);
}

// A round medallion filling a cell of side pixels, its face and ring in the given colours, then the symbol.
void Medallion(cairo_t* cr, double side, uint32_t face, uint32_t ring, const std::function<void(double)>& symbol)
{
    cairo_arc(cr, side / 2, side / 2, side * 0.45, 0, 2 * M_PI);
    SetSourceColor(cr, ring);
    cairo_fill(cr);
    cairo_arc(cr, side / 2, side / 2, side * 0.38, 0, 2 * M_PI);
    SetSourceColor(cr, face);
    cairo_fill(cr);
    symbol(side);
}

// The objective: a scroll with lines of writing.
void Scroll(cairo_t* cr, double s, uint32_t ink, uint32_t paper)
{
    cairo_rectangle(cr, s * 0.32, s * 0.3, s * 0.36, s * 0.4);
    SetSourceColor(cr, paper);
    cairo_fill(cr);
    for (int line = 0; line < 3; ++line)
    {
        cairo_move_to(cr, s * 0.38, s * (0.4 + 0.1 * line));
        cairo_line_to(cr, s * 0.62, s * (0.4 + 0.1 * line));
    }
    SetSourceColor(cr, ink);
    cairo_set_line_width(cr, s * 0.03);
    cairo_stroke(cr);
}

// The zoom: a magnifying glass.
void Magnifier(cairo_t* cr, double s, uint32_t color)
{
    cairo_arc(cr, s * 0.45, s * 0.45, s * 0.13, 0, 2 * M_PI);
    cairo_move_to(cr, s * 0.55, s * 0.55);
    cairo_line_to(cr, s * 0.67, s * 0.67);
    SetSourceColor(cr, color);
    cairo_set_line_width(cr, s * 0.06);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// The menubar buttons in the quarters of the sheet: the objective and the zoom above, their inactive
// looks (no objective, the zoom of a fixed view) below.
void DrawButtons(cairo_t* cr, double side)
{
    const double cell = side / 2;
    const std::function<void(double)> symbols[4] = {
        [cr](double s) { Scroll(cr, s, kNight, kCream); },
        [cr](double s) { Magnifier(cr, s, kCream); },
        [cr](double s) { Scroll(cr, s, kGrey, kGreyLight); },
        [cr](double s) { Magnifier(cr, s, kGreyLight); },
    };
    const uint32_t faces[4] = {0xFF2F5D8A, 0xFF3C7A4A, kGrey, kGrey};
    for (int k = 0; k < 4; ++k)
    {
        cairo_save(cr);
        cairo_translate(cr, cell * (k % 2), cell * (k / 2));
        Medallion(cr, cell, faces[k], k < 2 ? kGold : kGreyLight, symbols[k]);
        cairo_restore(cr);
    }
}

// The timer: a ring that fills clockwise from the top, k fourteenths of the way; picture 15 is all grey.
void DrawTimer(cairo_t* cr, double side)
{
    const double cell = side / 4;
    for (int k = 0; k < 16; ++k)
    {
        cairo_save(cr);
        cairo_translate(cr, cell * (k % 4), cell * (k / 4));
        const double c = cell / 2, outer = cell * 0.46, inner = cell * 0.3;
        const bool disabled = k == 15;
        cairo_arc(cr, c, c, outer, 0, 2 * M_PI);
        SetSourceColor(cr, disabled ? kGrey : kNight);
        cairo_fill(cr);
        if (!disabled && k > 0)
        {
            const double top = -M_PI / 2;
            cairo_move_to(cr, c, c);
            cairo_arc(cr, c, c, outer, top, top + 2 * M_PI * k / 14.0);
            cairo_close_path(cr);
            SetSourceColor(cr, k == 14 ? kCream : kGold);
            cairo_fill(cr);
        }
        cairo_arc(cr, c, c, inner, 0, 2 * M_PI);
        SetSourceColor(cr, disabled ? kGreyLight : kDusk);
        cairo_fill(cr);
        cairo_arc(cr, c, c, outer, 0, 2 * M_PI);
        SetSourceColor(cr, disabled ? kGreyLight : kGoldDark);
        cairo_set_line_width(cr, cell * 0.04);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// The sparkle: a warm glow with eight rays, brightest at its heart; it is added to the screen.
void DrawSparkle(cairo_t* cr, double side)
{
    const double c = side / 2;
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, 1.0, 1.0, 0.95, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 0.25, 1.0, 0.85, 0.45, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, 1.0, 0.75, 0.3, 0.0);
    for (int i = 0; i < 16; ++i)
    {
        const double angle = M_PI * i / 8, r = i % 2 ? c * 0.16 : (i % 4 ? c * 0.7 : c * 0.98);
        cairo_line_to(cr, c + r * std::cos(angle), c + r * std::sin(angle));
    }
    cairo_close_path(cr);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_arc(cr, c, c, c * 0.45, 0, 2 * M_PI);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

// The size a picture name carries ("name.WxH.png"); (-1, -1) without one.
void NamedSize(const std::string& name, int& width, int& height)
{
    int32_t w = -1, h = -1;
    ParseSizeFromName(&w, &h, Utf8ToUtf16(name).c_str());
    width = w;
    height = h;
}

using FDraw = std::function<void(cairo_t*, const SToolbarPicture&)>;

// The drawing of each picture, in the order of ToolbarPictures.
std::vector<FDraw> Painters()
{
    std::vector<FDraw> painters;
    for (int piece = 0; piece < 9; ++piece)
        painters.push_back([piece](cairo_t* cr, const SToolbarPicture&) { DrawFramePiece(cr, piece % 3, piece / 3); });
    painters.push_back([](cairo_t* cr, const SToolbarPicture& p) {
        // The part the game shows is the size the name carries.
        int w = 0, h = 0;
        NamedSize(p.m_strName, w, h);
        cairo_scale(cr, double(p.m_nWidth) / w, double(p.m_nHeight) / h);
        DrawMenubar(cr, w, h);
    });
    painters.push_back([](cairo_t* cr, const SToolbarPicture& p) { DrawButtons(cr, p.m_nWidth); });
    painters.push_back([](cairo_t* cr, const SToolbarPicture& p) { DrawTimer(cr, p.m_nWidth); });
    painters.push_back([](cairo_t* cr, const SToolbarPicture& p) { DrawSparkle(cr, p.m_nWidth); });
    return painters;
}
} // namespace

std::vector<SToolbarPicture> ToolbarPictures()
{
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    std::vector<SToolbarPicture> pictures;
    const auto add = [&](const char* section, const char* key, int width, int height) {
        std::string name;
        builtin.String(section, key, name);
        pictures.push_back({section, key, name, width, height});
    };
    for (const char* key : kFrameKeys)
        add("TOOLBAR", key, kPiece, kPiece);
    add("MENUBAR", "MENUBAR_TEXTURE_FILE_NAME", 0, 0);
    add("MENUBAR", "BUTTONS_MENU_TEXTURE_1_FILE_NAME", 256, 256);
    add("HINT", "TIMER_TEXTURE_FILE_NAME", 256, 256);
    add("HINT", "HINT_TEXTURE_FILE_NAME", 256, 256);
    // The menubar's picture: the power-of-two size around the one its name carries.
    SToolbarPicture& menubar = pictures[9];
    int w = -1, h = -1;
    NamedSize(menubar.m_strName, w, h);
    menubar.m_nWidth = w > 0 ? PowerOfTwoAtLeast(w) : 0;
    menubar.m_nHeight = h > 0 ? PowerOfTwoAtLeast(h) : 0;
    return pictures;
}

bool BuildToolbarPictures(CDataKit& kit)
{
    const std::vector<SToolbarPicture> pictures = ToolbarPictures();
    const std::vector<FDraw> painters = Painters();
    bool ok = true;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const SToolbarPicture& p = pictures[i];
        if (p.m_strName.empty() || p.m_nWidth <= 0 || p.m_nHeight <= 0)
        {
            ok = kit.Error(std::string("the engine's game parameters give ") + p.m_szSection + " " + p.m_szKey +
                           " no picture name with a size");
            continue;
        }
        CPicture picture;
        if (!picture.Create(p.m_nWidth, p.m_nHeight))
        {
            ok = kit.Error(p.m_strName + ": cairo cannot make the picture");
            continue;
        }
        cairo_t* cr = cairo_create(picture.Surface());
        painters[i](cr, p);
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        if (!drawn)
        {
            ok = kit.Error(p.m_strName + ": the picture cannot be drawn");
            continue;
        }
        // The sparkle is added to the screen (texture flags 210): its colour must fade with its alpha.
        std::vector<uint8_t> png;
        if (std::string(p.m_szKey) == "HINT_TEXTURE_FILE_NAME")
            ok = kit.AddPicture(p.m_strName, uint16_t(p.m_nWidth), uint16_t(p.m_nHeight),
                                PremultipliedPixels(picture)) &&
                 ok;
        else if (!picture.EncodePng(png))
            ok = kit.Error(p.m_strName + ": the PNG was not written");
        else
            ok = kit.Add(p.m_strName, std::move(png)) && ok;
    }
    return ok;
}
