/*
 * Builds the menus' data from the sample's description: one raw file for the dialog and a PNG for
 * each menu picture. BuildMenus reads the item scale, click sound and item texts, resolves names
 * to numbers and adds the raw file only if they all resolve. It then goes through MenuPictures,
 * cutting the frame pieces from one shared panel and drawing the others with the function Painters
 * holds under the picture's file name. Larger pictures are mostly sheets of square cells, whose
 * symbols are drawn in fractions of the cell size. A problem in the dialog part does not stop the
 * pictures, so one run can report problems from both.
 */
#include "tools/datakit/MenuFiles.h"

#include "base/BinaryIO.h"
#include "engine/core/BuiltinParams.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleStrings.h"
#include "tools/datakit/SceneFiles.h"
#include "tools/datakit/ScenePictures.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <map>

const char* const kMenuDialogEntry = "_raw.full.Win32/_menu_dialog.raw";

namespace
{
// The palette of the menus' pictures.
constexpr uint32_t kPanel = 0xE8202C48;
constexpr uint32_t kGold = 0xFFE0BC5C;
constexpr uint32_t kGoldDark = 0xFF8A6A22;
constexpr uint32_t kLight = 0xFFF4F0E6;
constexpr uint32_t kInk = 0xFF1A1E2C;

using FDraw = std::function<void(cairo_t* cr, double size)>;

// A round button filling a square cell of the given size: a ring, a face, then the symbol.
void RoundButton(cairo_t* cr, double size, uint32_t face, const FDraw& symbol)
{
    // The ring is what the smaller face leaves uncovered: in a 128-pixel cell the outer radius is
    // 56.3 and the face's 48.4, so about 8 pixels of dark gold show.
    const double r = size * 0.44;
    cairo_arc(cr, size / 2, size / 2, r, 0, 2 * M_PI);
    SetSourceColor(cr, kGoldDark);
    cairo_fill(cr);
    cairo_arc(cr, size / 2, size / 2, r * 0.86, 0, 2 * M_PI);
    SetSourceColor(cr, face);
    cairo_fill(cr);
    // Calling an empty std::function throws, so a button without a symbol stops at its face.
    if (symbol)
    {
        // Save and restore keep the symbol's line settings and transform from reaching what is
        // drawn next.
        cairo_save(cr);
        symbol(cr, size);
        cairo_restore(cr);
    }
}

// ---- The symbols ----

void Cross(cairo_t* cr, double s)
{
    // The second move_to starts a separate subpath, so one stroke draws both diagonals without a
    // line joining them.
    cairo_move_to(cr, s * 0.34, s * 0.34);
    cairo_line_to(cr, s * 0.66, s * 0.66);
    cairo_move_to(cr, s * 0.66, s * 0.34);
    cairo_line_to(cr, s * 0.34, s * 0.66);
    Stroke(cr, kLight, s * 0.09);
}

void Arrow(cairo_t* cr, double s, bool right)
{
    const double d = right ? 1.0 : -1.0;
    cairo_move_to(cr, s * (0.5 - 0.16 * d), s * 0.5);
    cairo_line_to(cr, s * (0.5 + 0.16 * d), s * 0.5);
    cairo_move_to(cr, s * (0.5 + 0.02 * d), s * 0.35);
    cairo_line_to(cr, s * (0.5 + 0.17 * d), s * 0.5);
    cairo_line_to(cr, s * (0.5 + 0.02 * d), s * 0.65);
    Stroke(cr, kLight, s * 0.08);
}

void Check(cairo_t* cr, double s)
{
    cairo_move_to(cr, s * 0.32, s * 0.52);
    cairo_line_to(cr, s * 0.45, s * 0.65);
    cairo_line_to(cr, s * 0.69, s * 0.37);
    Stroke(cr, kLight, s * 0.09);
}

// A head above a half disc. Cairo's y axis points down, so the arc from pi to 2 pi is the upper
// half, and the fill closes it along its flat base.
void Player(cairo_t* cr, double s)
{
    cairo_arc(cr, s * 0.5, s * 0.4, s * 0.11, 0, 2 * M_PI);
    Fill(cr, kLight);
    cairo_arc(cr, s * 0.5, s * 0.72, s * 0.2, M_PI, 2 * M_PI);
    Fill(cr, kLight);
}

// The corners are fractions of the cell, listed in order around the outline; s scales them to
// pixels.
void Pencil(cairo_t* cr, double s)
{
    Polygon(cr, {{0.33, 0.67}, {0.36, 0.56}, {0.6, 0.32}, {0.68, 0.4}, {0.44, 0.64}}, s);
    Fill(cr, kLight);
}

void Clock(cairo_t* cr, double s)
{
    cairo_arc(cr, s * 0.5, s * 0.5, s * 0.22, 0, 2 * M_PI);
    Stroke(cr, kLight, s * 0.05);
    // Both hands start at the centre, each with its own move_to, so a single stroke draws them as
    // two lines.
    cairo_move_to(cr, s * 0.5, s * 0.5);
    cairo_line_to(cr, s * 0.5, s * 0.36);
    cairo_move_to(cr, s * 0.5, s * 0.5);
    cairo_line_to(cr, s * 0.6, s * 0.56);
    Stroke(cr, kLight, s * 0.05);
}

void Book(cairo_t* cr, double s)
{
    Polygon(cr, {{0.28, 0.34}, {0.5, 0.38}, {0.72, 0.34}, {0.72, 0.66}, {0.5, 0.7}, {0.28, 0.66}}, s);
    Fill(cr, kLight);
    // The spine goes on after the pages are filled, in the dark ink, as a light line would vanish
    // on them.
    cairo_move_to(cr, s * 0.5, s * 0.38);
    cairo_line_to(cr, s * 0.5, s * 0.7);
    Stroke(cr, kInk, s * 0.03);
}

// The bars span 0.37 to 0.46 and 0.54 to 0.63, so they sit evenly about the cell's middle.
void Pause(cairo_t* cr, double s)
{
    cairo_rectangle(cr, s * 0.37, s * 0.33, s * 0.09, s * 0.34);
    cairo_rectangle(cr, s * 0.54, s * 0.33, s * 0.09, s * 0.34);
    Fill(cr, kLight);
}

// A flag-like pattern per language (engine order), inside a cell.
void LanguageMark(cairo_t* cr, double s, uint32_t language)
{
    // The flag's box is centred: 0.14 + 0.72 + 0.14 and 0.24 + 0.52 + 0.24 both make 1.
    const double x = s * 0.14, y = s * 0.24, w = s * 0.72, h = s * 0.52;
    // Fills strip i of n equal ones, side by side when vertical is set, else stacked. The products
    // are doubles before the division, so thirds are not cut to whole numbers; band(0, 1, ...)
    // fills the entire box.
    const auto band = [&](int i, int n, uint32_t color, bool vertical) {
        if (vertical)
            cairo_rectangle(cr, x + w * i / n, y, w / n, h);
        else
            cairo_rectangle(cr, x, y + h * i / n, w, h / n);
        Fill(cr, color);
    };
    // The centre is a fraction of the box's width and height, but the radius is a fraction of the
    // height alone, so the disc stays round in a box wider than it is tall.
    const auto disc = [&](double cx, double cy, double r, uint32_t color) {
        cairo_arc(cr, x + w * cx, y + h * cy, h * r, 0, 2 * M_PI);
        Fill(cr, color);
    };
    // Both bars are 0.2 of the height thick, and cx places the upright one: 0.5 centres it, 0.36
    // moves it to the left. They are filled as one path after the field, which would otherwise
    // cover them.
    const auto crossBars = [&](double cx, uint32_t field, uint32_t bar) {
        cairo_rectangle(cr, x, y, w, h);
        Fill(cr, field);
        cairo_rectangle(cr, x + w * cx - h * 0.1, y, h * 0.2, h);
        cairo_rectangle(cr, x, y + h * 0.4, w, h * 0.2);
        Fill(cr, bar);
    };
    switch (language)
    {
    case 0: // en
        crossBars(0.5, 0xFFFFFFFF, 0xFFC8102E);
        break;
    case 1: // fr
        band(0, 3, 0xFF0055A4, true), band(1, 3, 0xFFFFFFFF, true), band(2, 3, 0xFFEF4135, true);
        break;
    case 2: // es
        // Four equal strips with the middle two alike give a centre band twice as high as the
        // outer ones.
        band(0, 4, 0xFFAA151B, false), band(1, 4, 0xFFF1BF00, false), band(2, 4, 0xFFF1BF00, false);
        band(3, 4, 0xFFAA151B, false);
        break;
    case 3: // de
        band(0, 3, 0xFF000000, false), band(1, 3, 0xFFDD0000, false), band(2, 3, 0xFFFFCE00, false);
        break;
    case 4: // it
        band(0, 3, 0xFF009246, true), band(1, 3, 0xFFFFFFFF, true), band(2, 3, 0xFFCE2B37, true);
        break;
    case 5: // jp
        band(0, 1, 0xFFFFFFFF, false), disc(0.5, 0.5, 0.3, 0xFFBC002D);
        break;
    case 6: // ch
        band(0, 1, 0xFFDE2910, false);
        Star(cr, x + w * 0.2, y + h * 0.3, h * 0.18, h * 0.07);
        Fill(cr, 0xFFFFDE00);
        break;
    case 7: // ko
        band(0, 1, 0xFFFFFFFF, false), disc(0.5, 0.5, 0.26, 0xFF0047A0);
        // The red upper half is painted over the full blue disc, leaving blue showing below.
        cairo_arc(cr, x + w * 0.5, y + h * 0.5, h * 0.26, M_PI, 2 * M_PI);
        Fill(cr, 0xFFCD2E3A);
        break;
    case 8: // ru
        band(0, 3, 0xFFFFFFFF, false), band(1, 3, 0xFF0039A6, false), band(2, 3, 0xFFD52B1E, false);
        break;
    case 9: // nl
        band(0, 3, 0xFFAE1C28, false), band(1, 3, 0xFFFFFFFF, false), band(2, 3, 0xFF21468B, false);
        break;
    case 10: // pt
        // The fields are split 0.4 to 0.6, which band cannot do with its equal strips; the disc is
        // centred on the line where they meet.
        cairo_rectangle(cr, x, y, w * 0.4, h);
        Fill(cr, 0xFF006600);
        cairo_rectangle(cr, x + w * 0.4, y, w * 0.6, h);
        Fill(cr, 0xFFFF0000);
        disc(0.4, 0.5, 0.22, 0xFFFFE900);
        break;
    // Takes language 11 and any higher number.
    default: // sv
        crossBars(0.36, 0xFF006AA7, 0xFFFECC00);
        break;
    }
    // The outline comes last so that the fields do not cover its inner half, and it gives white
    // fields a visible edge.
    cairo_rectangle(cr, x, y, w, h);
    Stroke(cr, kGoldDark, s * 0.03);
}

// ---- The pictures ----

// A sheet of cells x cells squares, each drawn by its own function (an empty function leaves it clear).
void Sheet(cairo_t* cr, double size, int cells, const std::vector<FDraw>& draw)
{
    const double cell = size / cells;
    // The shorter of the grid and the list ends the loop: missing functions leave the last cells
    // clear, and surplus ones are ignored.
    for (int i = 0; i < cells * cells && i < int(draw.size()); ++i)
        if (draw[i])
        {
            cairo_save(cr);
            // Cells run row by row: with 4 cells of 64 pixels a side, index 6 is column 2, row 1,
            // so its origin is (128, 64). The restore below undoes the shift; without it the
            // shifts would add up from cell to cell.
            cairo_translate(cr, cell * (i % cells), cell * (i / cells));
            draw[i](cr, cell);
            cairo_restore(cr);
        }
}

// The face and symbol are captured by value because the returned function outlives this call.
FDraw Button(uint32_t face, FDraw symbol)
{
    return [face, symbol](cairo_t* cr, double s) { RoundButton(cr, s, face, symbol); };
}

// The dialog's panel, 96 pixels square: the nine pieces are its thirds, so the middle ones repeat.
void Panel(cairo_t* cr, double size)
{
    // Inset plus radius is 27, less than the 32 pixels of a third, so each curve lies wholly in a
    // corner piece and the edge pieces hold only straight border. The 4-pixel stroke reaches 2
    // pixels outside the path and still fits in the inset of 3.
    const double inset = 3, r = 24;
    // Starts without a current point, so no stray line leads to the first arc. The arcs then go
    // clockwise on screen, and cairo joins each to the next with a straight side.
    cairo_new_sub_path(cr);
    cairo_arc(cr, size - r - inset, r + inset, r, -M_PI / 2, 0);
    cairo_arc(cr, size - r - inset, size - r - inset, r, 0, M_PI / 2);
    cairo_arc(cr, r + inset, size - r - inset, r, M_PI / 2, M_PI);
    cairo_arc(cr, r + inset, r + inset, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    SetSourceColor(cr, kPanel);
    // Preserving the path lets the border be stroked along the very outline that was filled.
    cairo_fill_preserve(cr);
    Stroke(cr, kGold, 4);
}

void Knob(cairo_t* cr, double w, double h)
{
    // The shade runs over the full width while the knob covers only 0.15 to 0.85 of it, so its
    // sides are already partly towards the bright middle.
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, w, 0);
    AddColorStop(shade, 0, kGoldDark);
    AddColorStop(shade, 0.5, kGold);
    AddColorStop(shade, 1, kGoldDark);
    cairo_rectangle(cr, w * 0.15, h * 0.05, w * 0.7, h * 0.9);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    // Releases this function's own reference; the context holds another while the pattern is its
    // source.
    cairo_pattern_destroy(shade);
}

void Badge(cairo_t* cr, double s)
{
    Polygon(cr, {{0.2, 0.15}, {0.8, 0.15}, {0.8, 0.55}, {0.5, 0.88}, {0.2, 0.55}}, s);
    SetSourceColor(cr, kGoldDark);
    cairo_fill_preserve(cr);
    Stroke(cr, kGold, s * 0.04);
    cairo_move_to(cr, s * 0.34, s * 0.3);
    cairo_line_to(cr, s * 0.5, s * 0.64);
    cairo_line_to(cr, s * 0.66, s * 0.3);
    Stroke(cr, kLight, s * 0.07);
}

// Painted from the back forward: the disc's radius of 0.3 is below the star's inner radius of
// 0.36, so a gold rim remains around it.
void Seal(cairo_t* cr, double s)
{
    Star(cr, s / 2, s / 2, s * 0.46, s * 0.36);
    Fill(cr, kGold);
    cairo_arc(cr, s / 2, s / 2, s * 0.3, 0, 2 * M_PI);
    Fill(cr, 0xFF7A1E2C);
    Star(cr, s / 2, s / 2, s * 0.16, s * 0.07);
    Fill(cr, kLight);
}

// Positions scale with the width and height separately, but the outline is a fixed 2 pixels.
void Monitor(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.36, h * 0.1, w * 0.28, h * 0.62);
    SetSourceColor(cr, kInk);
    cairo_fill_preserve(cr);
    Stroke(cr, kLight, 2);
    cairo_rectangle(cr, w * 0.44, h * 0.78, w * 0.12, h * 0.12);
    Fill(cr, kLight);
}

// The three credits logos: a book, a palette, a gear.
void CreditsLogo(cairo_t* cr, double s, int which)
{
    RoundButton(cr, s,
                which == 0   ? 0xFF2F5D8A
                : which == 1 ? 0xFF7A3E8E
                             : 0xFF3C7A4A,
                [which](cairo_t* c, double z) {
                    if (which == 0)
                        Book(c, z);
                    else if (which == 1)
                    {
                        for (int i = 0; i < 4; ++i)
                        {
                            // The four dots step right by 0.08 of the cell and alternate between
                            // two heights, 0.42 and 0.52.
                            cairo_arc(c, z * (0.38 + 0.08 * i), z * (0.42 + (i % 2) * 0.1), z * 0.05, 0, 2 * M_PI);
                            Fill(c, i == 0 ? 0xFFE04040 : i == 1 ? 0xFF40C040 : i == 2 ? 0xFF4060E0 : 0xFFF0D040);
                        }
                    }
                    else
                    {
                        Star(c, z / 2, z / 2, z * 0.24, z * 0.17);
                        Fill(c, kLight);
                        cairo_arc(c, z / 2, z / 2, z * 0.07, 0, 2 * M_PI);
                        // The gear's hole is only paint in the button's face colour, so the two
                        // values must be changed together.
                        Fill(c, 0xFF3C7A4A);
                    }
                });
}

// The mini-games' sixteen buttons: faces of four colours, each with one of four symbols.
std::vector<FDraw> GameButtons()
{
    // On a sheet four cells wide each row has one face colour and each column one symbol: button 6
    // gets face 1 and symbol 2, the star.
    const uint32_t faces[4] = {0xFF2F5D8A, 0xFF8A2F3C, 0xFF3C7A4A, 0xFF7A5A2A};
    std::vector<FDraw> draw;
    for (int i = 0; i < 16; ++i)
        draw.push_back(Button(faces[i / 4], [i](cairo_t* cr, double s) {
            switch (i % 4)
            {
            case 0:
                Arrow(cr, s, true);
                break;
            case 1:
                Check(cr, s);
                break;
            case 2:
                Star(cr, s / 2, s / 2, s * 0.2, s * 0.09);
                Fill(cr, kLight);
                break;
            default:
                Cross(cr, s);
                break;
            }
        }));
    return draw;
}

using FPicture = std::function<void(cairo_t* cr, int width, int height)>;

// Keys are the last part of a picture's default name, so a new entry in MenuPictures that is no
// frame piece needs a painter here under that name. The table is built once, at the first call.
// Painters of square pictures use the width alone.
const std::map<std::string, FPicture>& Painters()
{
    static const std::map<std::string, FPicture> painters = {
        {"buttons.slider.png", [](cairo_t* cr, int w, int h) { Knob(cr, w, h); }},
        {"buttons.navigation.png",
         [](cairo_t* cr, int w, int) {
             // This first sheet fills three of its four 128-pixel cells and leaves the last
             // quarter clear for the smaller buttons drawn next.
             Sheet(cr, w, 2,
                   {Button(0xFF8A2F3C, Cross), Button(0xFF2F5D8A, [](cairo_t* c, double s) { Arrow(c, s, true); }),
                    Button(0xFF2F5D8A, [](cairo_t* c, double s) { Arrow(c, s, false); })});
             // Cells 37 and 38 of the 4 x 4 grid lie in the last quarter.
             std::vector<FDraw> small(16);
             // In the grid of 64-pixel cells, 10 is column 2, row 2, with its origin at (128,
             // 128), and 15 is column 3, row 3, at (192, 192); both fall in the free quarter.
             small[10] = Button(0xFF3C7A4A, Check);
             small[15] = Button(0xFF8A2F3C, Cross);
             Sheet(cr, w, 4, small);
         }},
        {"buttons.vyx.png", [](cairo_t* cr, int w, int) { Badge(cr, w); }},
        {"extended.edition.png", [](cairo_t* cr, int w, int) { Seal(cr, w); }},
        {"buttons.profiles.png",
         [](cairo_t* cr, int w, int) {
             Sheet(cr, w, 2,
                   {Button(0xFF2F5D8A, Player), Button(0xFF8A2F3C, Player), Button(0xFF3C7A4A, Player),
                    Button(0xFF7A5A2A, Pencil)});
         }},
        {"buttons.modes.png",
         [](cairo_t* cr, int w, int) {
             Sheet(cr, w, 2,
                   {Button(0xFF8A2F3C, Clock), Button(0xFF2F5D8A, Book),
                    [](cairo_t* c, double s) {
                        Star(c, s / 2, s / 2, s * 0.42, s * 0.18);
                        SetSourceColor(c, kGold);
                        cairo_fill_preserve(c);
                        Stroke(c, kGoldDark, s * 0.03);
                    },
                    Button(0xFF2F5D8A, Pause)});
         }},
        {"buttons.langs.png",
         [](cairo_t* cr, int w, int) {
             std::vector<FDraw> flags;
             // Twelve marks fill three rows of the 4 x 4 sheet, and the fourth stays clear. The
             // number is captured by value since the functions run after the loop has ended.
             for (uint32_t language = 0; language < 12; ++language)
                 flags.push_back([language](cairo_t* c, double s) { LanguageMark(c, s, language); });
             Sheet(cr, w, 4, flags);
         }},
        {"logo_platform.png", [](cairo_t* cr, int w, int h) { Monitor(cr, w, h); }},
        {"buttons.games.png", [](cairo_t* cr, int w, int) { Sheet(cr, w, 4, GameButtons()); }},
        {"logo_editor.png", [](cairo_t* cr, int w, int) { CreditsLogo(cr, w, 0); }},
        {"logo_graph.png", [](cairo_t* cr, int w, int) { CreditsLogo(cr, w, 1); }},
        {"logo_dev.png", [](cairo_t* cr, int w, int) { CreditsLogo(cr, w, 2); }},
    };
    return painters;
}

// The nine frame pieces, cut from one panel.
const char* const kFramePieces[9][2] = {
    {"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", "dlg_up_left.png"},
    {"DLG_UPPER_TEXTURE_FILE_NAME", "dlg_up.png"},
    {"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", "dlg_up_right.png"},
    {"DLG_LEFT_TEXTURE_FILE_NAME", "dlg_left.png"},
    {"DLG_BODY_TEXTURE_FILE_NAME", "dlg_body.png"},
    {"DLG_RIGHT_TEXTURE_FILE_NAME", "dlg_right.png"},
    {"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", "dlg_bottom_left.png"},
    {"DLG_LOWER_TEXTURE_FILE_NAME", "dlg_bottom.png"},
    {"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", "dlg_bottom_right.png"},
};
// Side of one frame piece in pixels. The table above is in row order, so entry i is column i % 3
// and row i / 3 of the panel, which is three pieces wide and high.
constexpr int kPiece = 32;

// The part of a name after its last folder.
std::string Leaf(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool AddPicture(CDataKit& kit, const std::string& name, CPicture& picture)
{
    std::vector<uint8_t> png;
    if (!picture.EncodePng(png))
        return kit.Error(name + ": the PNG was not written");
    return kit.Add(name, std::move(png));
}
} // namespace

// Finds the number n of the SOUND_n key whose value is the given name. Returns -1 when no key
// matches and -2 when the list itself is not named or cannot be read, so a caller can tell a wrong
// name from a missing list.
int64_t SoundEntry(CDataKit& kit, const std::string& name)
{
    std::string file, text;
    CSampleText& sample = kit.Sample();
    if (!sample.Has("SOUNDS", "DESCRIPTION") || !sample.String("SOUNDS", "DESCRIPTION", file) ||
        !ReadHostFile(kit.SamplePath(file), text))
        return -2;
    CSampleText sounds(text, file);
    for (const std::string& key : sounds.Keys("SOUNDS"))
    {
        // The name is compared only for keys with the prefix and a whole number after its six
        // characters: SOUND_12 gives 12. The first match in key order wins.
        int64_t n = 0;
        std::string value;
        if (key.rfind("SOUND_", 0) == 0 && ParseWholeInt(key.substr(6), n) &&
            sounds.String("SOUNDS", key.c_str(), value) && value == name)
            return n;
    }
    return -1;
}

// Writes the scale, the sound, then the string indexes in template order. No count is stored, so
// the list must hold exactly one index per item template.
std::vector<uint8_t> MenuDialogBodyBytes(float itemScale, uint16_t clickSound, const std::vector<int32_t>& strings)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    w.F32(itemScale);
    w.U16(clickSound);
    for (int32_t index : strings)
        w.I32(index);
    return sink.m_Bytes;
}

// The list is made once and shared. The frame pieces come straight from kFramePieces, so
// BuildMenus can recognise them again by their key.
const std::vector<SMenuPicture>& MenuPictures()
{
    static const std::vector<SMenuPicture> pictures = [] {
        std::vector<SMenuPicture> list;
        for (const auto& piece : kFramePieces)
            list.push_back({"MENU_DIALOG", piece[0], piece[1], kPiece, kPiece});
        list.insert(list.end(),
                    {
                        {"MENU_DIALOG", "BUTTONS_SLIDER_TEXTURE_FILE_NAME", "buttons.slider.png", 16, 32},
                        {"MENU_DIALOG", "BUTTONS_NAVIGATION_TEXTURE_FILE_NAME", "buttons.navigation.png", 256, 256},
                        {"MENU_DIALOG", "BUTTONS_COLLECTION_TEXTURE_FILE_NAME", "buttons.vyx.png", 128, 128},
                        {"MENU_DIALOG", "BUTTONS_EXTENDED_EDITION_TEXTURE_FILE_NAME", "extended.edition.png", 256, 256},
                        {"MENU_DIALOG", "BUTTONS_PROFILES_TEXTURE_FILE_NAME", "buttons.profiles.png", 256, 256},
                        {"MENU_DIALOG", "BUTTONS_MODES_TEXTURE_FILE_NAME", "buttons.modes.png", 256, 256},
                        // The toolbar's pause button and the stars take the same sheet.
                        {"MENU_DIALOG", nullptr, "textures/buttons.modes.png", 256, 256},
                        {"MENU_DIALOG", "BUTTONS_LANGS_TEXTURE_FILE_NAME", "buttons.langs.png", 256, 256},
                        {"MORE_GAMES", "PLATFORM_TEXTURE_FILE_NAME_WIN32", "logo_platform.png", 128, 64},
                        {"MENU_DIALOG", "BUTTONS_GAMES_TEXTURE_FILE_NAME", "buttons.games.png", 256, 256},
                        {"LOGOS_CREDITS", "LOGO_EDITOR_TEXTURE_FILE_NAME", "logo_editor.png", 256, 256},
                        {"LOGOS_CREDITS", "LOGO_GRAPH_TEXTURE_FILE_NAME", "logo_graph.png", 256, 256},
                        {"LOGOS_CREDITS", "LOGO_DEV_TEXTURE_FILE_NAME", "logo_dev.png", 256, 256},
                    });
        return list;
    }();
    return pictures;
}

std::string MenuPictureName(const SMenuPicture& picture)
{
    // An entry without a key has a fixed name that no parameter can change.
    if (!picture.m_szKey)
        return picture.m_szDefault;
    // The name comes from the engine's built-in parameters when they hold a non-empty value for
    // the key, else from the default.
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    std::string name;
    if (builtin.Has(picture.m_szSection, picture.m_szKey) &&
        builtin.String(picture.m_szSection, picture.m_szKey, name) && !name.empty())
        return name;
    return picture.m_szDefault;
}

bool BuildMenus(CDataKit& kit)
{
    CSampleText& sample = kit.Sample();
    sample.Declare("MENUS", {"DESCRIPTION"});
    std::string file, text;
    // Without the description nothing is built, the pictures included.
    if (!sample.String("MENUS", "DESCRIPTION", file) || !kit.ReadSampleFile(file, text))
        return false;
    CSampleText menus(text, file);
    menus.Declare("DIALOG", {"ITEM_SCALE", "CLICK_SOUND"});
    menus.Declare("ITEMS", {"ITEM_#"});

    // The dialog's raw file.
    float scale = 0.0f;
    bool ok = menus.Float("DIALOG", "ITEM_SCALE", scale);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (ok && !(scale > 0.0f && scale < 256.0f))
        ok = menus.Fail("DIALOG", "ITEM_SCALE", "must be above 0 and below 256 (the frames' border, in units)");
    std::string sound;
    int64_t soundEntry = -1;
    // Only -1 is reported as an unknown name; an unreadable list (-2) adds no message here but
    // still fails at the check below.
    if (menus.String("DIALOG", "CLICK_SOUND", sound) && (soundEntry = SoundEntry(kit, sound)) == -1)
        ok = menus.Fail("DIALOG", "CLICK_SOUND", "\"" + sound + "\" is not a sound of the sound list");
    // soundEntry starts at -1, so a missing CLICK_SOUND fails here as well.
    ok = soundEntry >= 0 && ok;

    // Each template's text: a string of the game table by its name, or common string n as COMMON_n.
    const SSampleStrings* strings = kit.SampleStrings();
    // If two strings share a name, the later index replaces the earlier one.
    std::map<std::string, int32_t> byName;
    if (strings)
        for (size_t i = 0; i < strings->m_Names.size(); ++i)
            byName[strings->m_Names[i]] = int32_t(i);
    // A template that cannot be resolved adds nothing and clears ok, so a list with shifted
    // entries does not reach the file.
    std::vector<int32_t> indexes;
    for (uint32_t item = 0; item < kMenuItemTemplates; ++item)
    {
        const std::string key = "ITEM_" + std::to_string(item);
        std::string name;
        // Commons are numbered after the game table's strings: with 200 names, COMMON_3 becomes
        // 203. A table string that is itself called COMMON_3 is matched first.
        int64_t common = 0;
        if (!menus.String("ITEMS", key.c_str(), name))
            ok = false;
        else if (!strings)
            ok = false; // the strings step reports why
        else if (byName.count(name))
            indexes.push_back(byName[name]);
        else if (name.rfind("COMMON_", 0) == 0 && ParseWholeInt(name.substr(7), common) && common >= 0 &&
                 size_t(common) < strings->m_Commons.size())
            indexes.push_back(int32_t(strings->m_Names.size() + size_t(common)));
        else
            ok = menus.Fail("ITEMS", key.c_str(),
                            "\"" + name + "\" is neither a string of the game table nor COMMON_n of its commons");
    }
    // The check stands before ok so that it runs, and can report unknown keys, even after an
    // earlier failure.
    ok = menus.CheckKnownKeys() && ok;
    // Problems gather in the description's own text object and must be handed to the kit to be
    // reported.
    for (const std::string& e : menus.Errors())
        kit.Error(e);
    if (ok)
    {
        std::vector<uint8_t> raw = RawFileHeader(kit.ApplicationName());
        const std::vector<uint8_t> body = MenuDialogBodyBytes(scale, uint16_t(soundEntry), indexes);
        raw.insert(raw.end(), body.begin(), body.end());
        ok = kit.Add(kMenuDialogEntry, std::move(raw));
    }

    // The pictures.
    CPicture panel;
    if (!panel.Create(3 * kPiece, 3 * kPiece))
        return kit.Error("cairo cannot make the menus' pictures");
    cairo_t* cr = cairo_create(panel.Surface());
    Panel(cr, 3 * kPiece);
    // Ends the drawing only; the panel's surface lives on as the source for the nine pieces.
    cairo_destroy(cr);
    for (const SMenuPicture& p : MenuPictures())
    {
        const std::string name = MenuPictureName(p);
        CPicture picture;
        if (!picture.Create(p.m_nWidth, p.m_nHeight))
            return kit.Error(name + ": cairo cannot make the picture");
        cr = cairo_create(picture.Surface());
        bool drawn = false;
        // Frame pieces are recognised by key, and the null test comes first because a std::string
        // cannot be made from a null pointer.
        for (size_t piece = 0; piece < 9; ++piece)
            if (p.m_szKey && std::string(p.m_szKey) == kFramePieces[piece][0])
            {
                // The panel is shifted so that the wanted third lands on the picture: piece 5 is
                // column 2, row 1, so the offset is (-64, -32) and panel pixel (64, 32) falls on
                // (0, 0).
                cairo_set_source_surface(cr, panel.Surface(), -double(kPiece * (piece % 3)),
                                         -double(kPiece * (piece / 3)));
                cairo_paint(cr);
                drawn = true;
            }
        if (!drawn)
        {
            // Looked up by the default name, as the parameters may have given another one.
            // Dropping the folder lets the copy under textures/ share the modes painter.
            const auto painter = Painters().find(Leaf(p.m_szDefault));
            if (painter != Painters().end())
            {
                painter->second(cr, p.m_nWidth, p.m_nHeight);
                drawn = true;
            }
        }
        // The context is finished before the surface is encoded.
        cairo_destroy(cr);
        // The picture is handled before ok is tested, so one failure does not keep later pictures
        // from being added, yet the final result stays false.
        ok = (drawn ? AddPicture(kit, name, picture) : kit.Error(name + ": no painter")) && ok;
    }
    return ok;
}
