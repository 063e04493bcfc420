#include "tools/datakit/IconGridFiles.h"

#include "engine/core/BuiltinParams.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/SampleText.h"
#include "tools/datakit/ScenePictures.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr uint32_t kInk = 0xFF1A1E2C;
constexpr uint32_t kLight = 0xFFF4F0E6;
constexpr uint32_t kGold = 0xFFE0BC5C;

// A motif drawn in a unit square (0 to 1 across and down), over the tile.
using FMotif = std::function<void(cairo_t* cr)>;

void Circle(cairo_t* cr, double x, double y, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

// The games of the MORE_GAMES list, in its order: one motif each.
const std::vector<FMotif>& GameMotifs()
{
    static const std::vector<FMotif> motifs = {
        [](cairo_t* cr) { // a lantern
            cairo_rectangle(cr, 0.36, 0.3, 0.28, 0.42);
            Fill(cr, kGold);
            Circle(cr, 0.5, 0.51, 0.09);
            Fill(cr, kLight);
            cairo_move_to(cr, 0.42, 0.3);
            cairo_curve_to(cr, 0.42, 0.16, 0.58, 0.16, 0.58, 0.3);
            Stroke(cr, kInk, 0.03);
        },
        [](cairo_t* cr) { // a clock
            Circle(cr, 0.5, 0.5, 0.28);
            Fill(cr, kLight);
            cairo_move_to(cr, 0.5, 0.5);
            cairo_line_to(cr, 0.5, 0.3);
            cairo_move_to(cr, 0.5, 0.5);
            cairo_line_to(cr, 0.64, 0.58);
            Stroke(cr, kInk, 0.035);
        },
        [](cairo_t* cr) { // a gate
            cairo_move_to(cr, 0.28, 0.78);
            cairo_line_to(cr, 0.28, 0.45);
            cairo_arc(cr, 0.5, 0.45, 0.22, M_PI, 2 * M_PI);
            cairo_line_to(cr, 0.72, 0.78);
            for (double x : {0.39, 0.5, 0.61})
            {
                cairo_move_to(cr, x, 0.78);
                cairo_line_to(cr, x, 0.3);
            }
            Stroke(cr, kInk, 0.035);
        },
        [](cairo_t* cr) { // a house
            Polygon(cr, {{0.28, 0.5}, {0.5, 0.28}, {0.72, 0.5}, {0.72, 0.76}, {0.28, 0.76}});
            Fill(cr, kLight);
            cairo_rectangle(cr, 0.45, 0.6, 0.1, 0.16);
            Fill(cr, kInk);
        },
        [](cairo_t* cr) { // a book
            cairo_rectangle(cr, 0.28, 0.3, 0.44, 0.42);
            Fill(cr, kLight);
            cairo_move_to(cr, 0.5, 0.3);
            cairo_line_to(cr, 0.5, 0.72);
            Stroke(cr, kInk, 0.03);
        },
        [](cairo_t* cr) { // a button
            Circle(cr, 0.5, 0.5, 0.25);
            Fill(cr, kGold);
            for (double x : {0.44, 0.56})
                for (double y : {0.44, 0.56})
                    Circle(cr, x, y, 0.035);
            Fill(cr, kInk);
        },
        [](cairo_t* cr) { // an owl's eyes
            for (double x : {0.38, 0.62})
                Circle(cr, x, 0.48, 0.12);
            Fill(cr, kLight);
            for (double x : {0.38, 0.62})
                Circle(cr, x, 0.48, 0.05);
            Fill(cr, kInk);
            Polygon(cr, {{0.46, 0.6}, {0.54, 0.6}, {0.5, 0.68}});
            Fill(cr, kGold);
        },
        [](cairo_t* cr) { // a crescent moon
            Circle(cr, 0.5, 0.5, 0.26);
            Fill(cr, kLight);
            Circle(cr, 0.6, 0.42, 0.22);
            Fill(cr, kInk);
        },
        [](cairo_t* cr) { // a round window
            Circle(cr, 0.5, 0.5, 0.27);
            Fill(cr, 0xFF7FB0E0);
            cairo_move_to(cr, 0.23, 0.5);
            cairo_line_to(cr, 0.77, 0.5);
            cairo_move_to(cr, 0.5, 0.23);
            cairo_line_to(cr, 0.5, 0.77);
            Circle(cr, 0.5, 0.5, 0.27);
            Stroke(cr, kInk, 0.03);
        },
        [](cairo_t* cr) { // a fern
            cairo_move_to(cr, 0.5, 0.78);
            cairo_curve_to(cr, 0.5, 0.5, 0.56, 0.36, 0.62, 0.24);
            for (int i = 0; i < 5; ++i)
            {
                const double y = 0.7 - 0.1 * i;
                cairo_move_to(cr, 0.5 + 0.02 * i, y);
                cairo_line_to(cr, 0.34 + 0.03 * i, y - 0.08);
                cairo_move_to(cr, 0.5 + 0.02 * i, y);
                cairo_line_to(cr, 0.68 - 0.01 * i, y - 0.08);
            }
            Stroke(cr, 0xFF9BD17A, 0.035);
        },
        [](cairo_t* cr) { // a quill
            cairo_move_to(cr, 0.3, 0.76);
            cairo_curve_to(cr, 0.4, 0.5, 0.56, 0.3, 0.72, 0.22);
            cairo_curve_to(cr, 0.66, 0.42, 0.52, 0.6, 0.3, 0.76);
            Fill(cr, kLight);
        },
        [](cairo_t* cr) { // a compass rose
            Star(cr, 0.5, 0.5, 0.3, 0.08, 4);
            Fill(cr, kLight);
            Circle(cr, 0.5, 0.5, 0.05);
            Fill(cr, kInk);
        },
        [](cairo_t* cr) { // a flame
            cairo_move_to(cr, 0.5, 0.22);
            cairo_curve_to(cr, 0.72, 0.46, 0.7, 0.76, 0.5, 0.78);
            cairo_curve_to(cr, 0.3, 0.76, 0.28, 0.46, 0.5, 0.22);
            Fill(cr, 0xFFFF8A3A);
            Circle(cr, 0.5, 0.64, 0.08);
            Fill(cr, kGold);
        },
        [](cairo_t* cr) { // a tent
            Polygon(cr, {{0.24, 0.74}, {0.5, 0.26}, {0.76, 0.74}});
            Fill(cr, 0xFFE05050);
            Polygon(cr, {{0.44, 0.74}, {0.5, 0.56}, {0.56, 0.74}});
            Fill(cr, kInk);
        },
        [](cairo_t* cr) { // a lighthouse
            Polygon(cr, {{0.42, 0.36}, {0.58, 0.36}, {0.64, 0.78}, {0.36, 0.78}});
            Fill(cr, kLight);
            cairo_rectangle(cr, 0.43, 0.26, 0.14, 0.1);
            Fill(cr, kGold);
        },
        [](cairo_t* cr) { // an apple
            Circle(cr, 0.5, 0.56, 0.22);
            Fill(cr, 0xFFD83A3A);
            cairo_move_to(cr, 0.5, 0.36);
            cairo_curve_to(cr, 0.58, 0.26, 0.66, 0.26, 0.7, 0.3);
            Stroke(cr, 0xFF58A848, 0.04);
        },
        [](cairo_t* cr) { // a carnival mask
            Polygon(cr, {{0.22, 0.42}, {0.78, 0.42}, {0.7, 0.6}, {0.5, 0.56}, {0.3, 0.6}});
            Fill(cr, kGold);
            for (double x : {0.38, 0.62})
                Circle(cr, x, 0.5, 0.05);
            Fill(cr, kInk);
        },
        [](cairo_t* cr) { // a star
            Star(cr, 0.5, 0.5, 0.3, 0.13, 5);
            Fill(cr, kGold);
        },
    };
    return motifs;
}

// The mini-games: gems, sliding tiles, a target, a jigsaw piece.
const std::vector<FMotif>& BonusMotifs()
{
    static const std::vector<FMotif> motifs = {
        [](cairo_t* cr) {
            const uint32_t colors[] = {0xFFE04848, 0xFF48B0E0, 0xFF60D060, 0xFFE0C040};
            for (int i = 0; i < 4; ++i)
            {
                const double x = 0.36 + 0.28 * (i % 2), y = 0.36 + 0.28 * (i / 2);
                Polygon(cr, {{x, y - 0.11}, {x + 0.11, y}, {x, y + 0.11}, {x - 0.11, y}});
                Fill(cr, colors[i]);
            }
        },
        [](cairo_t* cr) {
            for (int i = 0; i < 8; ++i)
                cairo_rectangle(cr, 0.24 + 0.18 * (i % 3), 0.24 + 0.18 * (i / 3), 0.16, 0.16);
            Fill(cr, kLight);
        },
        [](cairo_t* cr) {
            for (int ring = 0; ring < 3; ++ring)
            {
                Circle(cr, 0.5, 0.5, 0.28 - 0.09 * ring);
                Fill(cr, ring % 2 ? kLight : 0xFFE04848);
            }
        },
        [](cairo_t* cr) {
            cairo_rectangle(cr, 0.3, 0.36, 0.34, 0.34);
            Circle(cr, 0.47, 0.3, 0.08);
            Circle(cr, 0.7, 0.53, 0.08);
            Fill(cr, kGold);
        },
    };
    return motifs;
}

// The tile under every icon: a rounded square of the item's hue, darker at its foot.
void Tile(cairo_t* cr, size_t index)
{
    static const uint32_t hues[] = {0xFF3A5A8C, 0xFF6A3A8C, 0xFF3A8C6A, 0xFF8C5A3A, 0xFF8C3A4E, 0xFF3A7A8C};
    const uint32_t hue = hues[index % (sizeof hues / sizeof hues[0])];
    const double r = 0.12, m = 0.06;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 1 - m - r, m + r, r, -M_PI / 2, 0);
    cairo_arc(cr, 1 - m - r, 1 - m - r, r, 0, M_PI / 2);
    cairo_arc(cr, m + r, 1 - m - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, m + r, m + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, 1);
    AddColorStop(shade, 0, hue);
    AddColorStop(shade, 1, 0xFF141824);
    cairo_set_source(cr, shade);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    Stroke(cr, kGold, 0.025);
}

struct SCell
{
    int m_nColumn, m_nRow;
};

// A picture of columns x rows cells with motif i in cells[i]; through the engine's PNG writer.
bool AddGrid(CDataKit& kit, const std::string& name, int columns, int rows, const std::vector<SCell>& cells,
             const std::vector<FMotif>& motifs)
{
    const int width = columns * kIconCellSize, height = rows * kIconCellSize;
    // Every renderer takes sides that are powers of two.
    if ((width & (width - 1)) || (height & (height - 1)))
        return kit.Error(name + ": " + std::to_string(columns) + " x " + std::to_string(rows) +
                         " cells do not make a picture whose sides are powers of two");
    CPicture picture;
    if (!picture.Create(width, height))
        return kit.Error(name + ": cairo cannot make the picture");
    cairo_t* cr = cairo_create(picture.Surface());
    for (size_t i = 0; i < cells.size() && i < motifs.size(); ++i)
    {
        if (cells[i].m_nColumn < 0 || cells[i].m_nColumn >= columns || cells[i].m_nRow < 0 || cells[i].m_nRow >= rows)
            continue;
        cairo_save(cr);
        cairo_translate(cr, cells[i].m_nColumn * kIconCellSize, cells[i].m_nRow * kIconCellSize);
        cairo_scale(cr, kIconCellSize, kIconCellSize);
        Tile(cr, i);
        motifs[i](cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t argb = picture.Pixel(x, y);
            for (int shift : {16, 8, 0, 24})
                pixels.push_back(uint8_t(argb >> shift));
        }
    return kit.AddPicture(name, uint16_t(width), uint16_t(height), std::move(pixels));
}
} // namespace

bool BuildIconGrids(CDataKit& kit)
{
    CSampleText builtin(std::string(BuiltinGameParamText()), "the engine's game parameters");
    int64_t columns = 0, rows = 0, count = 0, bonusColumns = 0, bonusRows = 0;
    std::string games, bonus;
    bool ok = builtin.Int("MORE_GAMES", "MORE_GAMES_ROW_COUNT", 1, 64, columns);
    ok = builtin.Int("MORE_GAMES", "MORE_GAMES_LINE_COUNT", 1, 64, rows) && ok;
    ok = builtin.Int("MORE_GAMES", "MORE_GAMES_COUNT", 1, 4096, count) && ok;
    ok = builtin.String("MORE_GAMES", "MORE_GAMES_TEXTURE_FILE_NAME_WIN32", games) && ok;
    ok = builtin.Int("MORE_BONUS", "MORE_BONUS_ROW_COUNT", 1, 64, bonusColumns) && ok;
    ok = builtin.Int("MORE_BONUS", "MORE_BONUS_LINE_COUNT", 1, 64, bonusRows) && ok;
    ok = builtin.String("MORE_BONUS", "MORE_BONUS_TEXTURE_FILE_NAME_WIN32", bonus) && ok;
    std::vector<SCell> cells;
    for (int64_t i = 1; ok && i <= count; ++i)
    {
        int64_t column = 0, row = 0;
        const std::string key = "MORE_GAMES_" + std::to_string(i);
        ok = builtin.Int("MORE_GAMES", (key + "_ROW").c_str(), 0, columns - 1, column) &&
             builtin.Int("MORE_GAMES", (key + "_LINE").c_str(), 0, rows - 1, row) && ok;
        cells.push_back({int(column), int(row)});
    }
    for (const std::string& e : builtin.Errors())
        kit.Error(e);
    if (!ok)
        return false;
    if (cells.size() > GameMotifs().size())
        return kit.Error("the engine's game parameters list " + std::to_string(cells.size()) +
                         " more games, and datakit draws " + std::to_string(GameMotifs().size()));
    std::vector<SCell> bonusCells;
    for (int i = 0; i < int(BonusMotifs().size()) && i < bonusColumns * bonusRows; ++i)
        bonusCells.push_back({int(i % bonusColumns), int(i / bonusColumns)});
    ok = AddGrid(kit, games, int(columns), int(rows), cells, GameMotifs());
    return AddGrid(kit, bonus, int(bonusColumns), int(bonusRows), bonusCells, BonusMotifs()) && ok;
}
