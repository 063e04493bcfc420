/*
 * Turns a mini-game level description into two things: the binary block that follows the common
 * level body, and the pictures the level shows. MiniGameBodyBytes picks one writer by the level's
 * kind, and that writer streams the level fields and then the steps into a byte vector; the order
 * of the write calls is the file layout, so moving one shifts what follows. AddMiniGamePictures
 * takes the other path: it has each described picture drawn with cairo, encodes it as PNG and adds
 * it to the kit. The two paths share no state beyond the level description they read.
 */
#include "tools/datakit/MiniGameFiles.h"

#include "base/BinaryIO.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/ScenePictures.h"

#include <cairo.h>

#include <cmath>
#include <tuple>

namespace
{
// Match-3, sliding, jigsaw and shoot steps all pass their names through here, so changing the 260
// alters the layout of all four kinds together.
void WriteName(CBinaryWriter& w, const char* name)
{
    w.Name(name, 260);
}

// The objects of a board game's scene: its background and its board.
template <class TLevel> void WriteBoardObjects(CBinaryWriter& w, const TLevel& level)
{
    w.U32(level.m_dwBackgroundObject);
    w.U32(level.m_dwBoardObject);
}

// Where a step leads: its next step and next level, then a word not used.
template <class TStep> void WriteLinks(CBinaryWriter& w, const TStep& s)
{
    // The zero word after the links still takes its place in the record; dropping it would move
    // the later fields of each step that calls this.
    w.I32(s.m_nNextStep);
    w.I32(s.m_nNextLevel);
    w.U32(0);
}

// Writes the level's objects and anchor once, then the steps back to back. No step count is
// written here, so a reader has to know it from elsewhere.
void WriteMatch3(CBinaryWriter& w, const SLevelDesc& level)
{
    WriteBoardObjects(w, level.m_Match3);
    w.F32(level.m_Match3.m_fAnchorX);
    w.F32(level.m_Match3.m_fAnchorY);
    for (const SMatch3Step& s : level.m_Match3Steps)
    {
        // The braced list compiles only while its seven fields share one type. Their order here is
        // their order in the file, one byte each.
        for (uint8_t v : {s.m_nPictureColumns, s.m_nPictureRows, s.m_nColumns, s.m_nRows, s.m_nKinds, s.m_nFirstKind,
                          s.m_nMoveFlags})
            w.U8(v);
        w.U32(s.m_dwHighlightColor);
        WriteName(w, s.m_szPicture);
        w.U8(s.m_bDrawBoard);
        w.U8(s.m_nHintShape);
        w.F32(s.m_fHintDelay);
        w.U32(0); // not used
        WriteLinks(w, s);
        w.I32(s.m_nPointsPerGem);
        w.I32(s.m_nGoal);
        w.I32(s.m_nTutorialNumber);
        w.F32(s.m_fPopupSeconds);
        w.U16(s.m_wMoveSound);
        w.U16(s.m_wGoalSound);
        w.U16(s.m_wMatchSound);
        w.U16(s.m_wHintReward);
    }
}

// Six 16-bit fields make twelve bytes a cell. No count goes before them: the vector's size alone
// decides how much is written, so the reader must know the number of cells by other means.
void WriteCells(CBinaryWriter& w, const std::vector<SSlidingCell>& cells)
{
    for (const SSlidingCell& c : cells)
    {
        w.I16(c.m_nAnchorColumn);
        w.I16(c.m_nAnchorRow);
        w.U16(c.m_wTile);
        w.U16(c.m_wKind);
        w.U16(c.m_wId);
        w.U16(c.m_wFlags);
    }
}

// A step's length varies with its kinds and their shapes, so a step can't be found by multiplying
// a fixed size; the records have to be read in sequence.
void WriteSliding(CBinaryWriter& w, const SLevelDesc& level)
{
    WriteBoardObjects(w, level.m_Sliding);
    for (const SSlidingStep& s : level.m_SlidingSteps)
    {
        w.U16(s.m_wPictureColumns);
        w.U16(s.m_wPictureRows);
        for (uint16_t used : s.m_TileMask)
            w.U16(used);
        // The number of kinds is cut to 16 bits, as is each shape's size below, so neither may
        // exceed 65535. A kind whose shape has two cells takes 2 + 2 * 12 + 1 = 27 bytes, its move
        // flags coming last.
        w.U16(uint16_t(s.m_Kinds.size()));
        for (const SSlidingKind& kind : s.m_Kinds)
        {
            w.U16(uint16_t(kind.m_Shape.size()));
            // Twelve bytes a cell: the column offset at 0, the row offset at 4, the rest not used.
            for (const SSlidingOffset& o : kind.m_Shape)
            {
                w.I16(o.m_nColumn);
                w.U16(0);
                w.I16(o.m_nRow);
                w.U16(0);
                w.U32(0);
            }
            w.U8(kind.m_nMoveFlags);
        }
        w.U16(s.m_wColumns);
        w.U16(s.m_wRows);
        // The start layout and the easier one each have their exit right behind their cells. The
        // columns and rows are written once, ahead of both, so the two layouts share one board
        // size.
        WriteCells(w, s.m_Start);
        w.U32(s.m_dwStartExit);
        WriteCells(w, s.m_Easier);
        w.U32(s.m_dwEasierExit);
        WriteName(w, s.m_szPicture);
        WriteLinks(w, s);
        w.U16(s.m_wMoveSound);
        w.U16(s.m_wSolvedSound);
        w.U16(s.m_wHintReward);
    }
}

// The hidden columns and hidden rows are written whole and without counts, so the sizes of those
// two members are part of the layout.
void WriteJigsaw(CBinaryWriter& w, const SLevelDesc& level)
{
    WriteBoardObjects(w, level.m_Jigsaw);
    for (const SJigsawStep& s : level.m_JigsawSteps)
    {
        w.U8(s.m_nColumns);
        w.U8(s.m_nRows);
        for (uint8_t hidden : s.m_HiddenColumns)
            w.U8(hidden);
        for (uint8_t hidden : s.m_HiddenRows)
            w.U8(hidden);
        w.I16(s.m_nHoleTile);
        w.U16(s.m_wMoveFlags);
        w.U32(s.m_dwHighlightColor);
        w.U8(s.m_nShuffleLength);
        WriteName(w, s.m_szPicture);
        WriteName(w, s.m_szMirroredPicture);
        w.U8(s.m_bDrawBoard);
        WriteLinks(w, s);
        w.U16(s.m_wMoveSound);
        w.U16(s.m_wSolvedSound);
        w.U16(s.m_wHintReward);
    }
}

// Unlike the other kinds, the level part here has a variable length: the targets come first with
// their count, then the anchor and the steps.
void WriteShoot(CBinaryWriter& w, const SLevelDesc& level)
{
    const std::vector<SShootTarget>& targets = level.m_Shoot.m_Targets;
    w.U32(uint32_t(targets.size()));
    for (const SShootTarget& t : targets)
    {
        w.U32(t.m_dwObject);
        w.U32(t.m_dwEnabled);
    }
    // Positions form a block of their own after all the object and enabled pairs. With two targets
    // the order is pair 0, pair 1, position 0, position 1, so this loop can't be merged into the
    // one above.
    for (const SShootTarget& t : targets)
        for (float c : t.m_vPosition)
            w.F32(c);
    w.F32(level.m_Shoot.m_fAnchorX);
    w.F32(level.m_Shoot.m_fAnchorY);
    for (const SShootStep& s : level.m_ShootSteps)
    {
        w.U8(s.m_bGridMode);
        w.U8(s.m_nGridColumns);
        w.U8(s.m_nGridRows);
        w.F32(s.m_fGridOffset);
        WriteName(w, s.m_szPicture);
        for (uint8_t v : {s.m_nMinInterval, s.m_nMaxInterval, s.m_nWaveBound, s.m_nMinStay, s.m_nMaxStay})
            w.U8(v);
        w.U32(0); // not used
        WriteLinks(w, s);
        w.I32(s.m_nGoal);
        w.I32(s.m_nSolvePoints);
        w.I32(s.m_nLowerBound);
        w.F32(s.m_fSolveSeconds);
        w.U16(s.m_wMoveSound);
        w.U16(s.m_wMissSound);
        w.U16(s.m_wGoalSound);
        // The count is a single byte, so a step can hold at most 255 types. Each type then takes
        // 30 bytes, six of them unused zeros that keep the tutorial target in the last byte.
        w.U8(uint8_t(s.m_Types.size()));
        for (const SShootType& t : s.m_Types)
        {
            w.I32(t.m_nEscapePoints);
            w.I32(t.m_nHitPoints);
            w.U8(t.m_nBurstShape);
            w.U16(t.m_wHitSound);
            w.F32(t.m_fFadeInSeconds);
            w.F32(t.m_fFadeOutSeconds);
            w.I32(t.m_nDescription);
            w.U8(0); // not used
            w.U32(0);
            w.U8(0);
            w.U8(t.m_nTutorialTarget);
        }
        // These bytes have no count of their own; the number written is whatever the member holds.
        for (uint8_t type : s.m_TargetTypes)
            w.U8(type);
        w.I32(s.m_nRestartText);
        w.U8(0); // not used
        w.U32(0);
        w.U8(s.m_bNoRestartText);
        w.U16(s.m_wHintReward);
    }
}

// Sets the source from a 0xAARRGGBB colour, with scale lightening or darkening red, green and blue
// but not alpha. A channel of 200 at scale 1.4 gives 0.784 * 1.4 = 1.098, which is held at 1.0.
void SetColor(cairo_t* cr, uint32_t argb, double scale = 1.0)
{
    const auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xFF) / 255.0 * scale); };
    cairo_set_source_rgba(cr, channel(16), channel(8), channel(0), ((argb >> 24) & 0xFF) / 255.0);
}

// A gem filling a tile of size s: an octagon with a lighter table in its middle and a glint.
void Gem(cairo_t* cr, double s, uint32_t color)
{
    // Three octagons are painted from the largest to the smallest, each over the last: a dark rim,
    // the body and a light table. For a tile of 100 their radii are 42, 37.8 and 22, which leaves
    // a clear margin of 8 around the gem.
    const double c = s / 2, r = s * 0.42, table = s * 0.22;
    for (const auto& [radius, scale] : {std::pair{r, 0.6}, std::pair{r * 0.9, 1.0}, std::pair{table, 1.35}})
    {
        for (int k = 0; k < 8; ++k)
        {
            // The half step puts the corners at 22.5, 67.5 degrees and so on, so the octagon has
            // flat sides at its top, bottom, left and right. The first line_to starts the path, as
            // the fill before it left none.
            const double a = (k + 0.5) * M_PI / 4;
            cairo_line_to(cr, c + radius * std::cos(a), c + radius * std::sin(a));
        }
        cairo_close_path(cr);
        SetColor(cr, color, scale);
        cairo_fill(cr);
    }
    cairo_arc(cr, c - table * 0.45, c - table * 0.45, s * 0.05, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill(cr);
}

// A block filling a tile: a square with a light upper and a dark lower bevel.
void Block(cairo_t* cr, double s, uint32_t color)
{
    // The dark square goes down first and stays visible only at the right and bottom, once the
    // light strip covers the top and left and the face covers the middle. For a tile of 100 the
    // face runs from 10 to 90.
    const double b = s * 0.1;
    cairo_rectangle(cr, 0, 0, s, s);
    SetColor(cr, color, 0.6);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, s, 0);
    cairo_line_to(cr, s - b, b);
    cairo_line_to(cr, b, b);
    cairo_line_to(cr, b, s - b);
    cairo_line_to(cr, 0, s);
    cairo_close_path(cr);
    SetColor(cr, color, 1.4);
    cairo_fill(cr);
    cairo_rectangle(cr, b, b, s - 2 * b, s - 2 * b);
    SetColor(cr, color);
    cairo_fill(cr);
}
// The jigsaw's picture: a lake under hills and a sky with the sun, a house, a tree and a frame, so that no
// two tiles look alike.
void Jigsaw(cairo_t* cr, double w, double h)
{
    // The gradient ends at 60% of the height; below that cairo extends its last colour, so the
    // rectangle is filled down to the bottom.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h * 0.6);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.20, 0.35, 0.75);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.75, 0.50);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    cairo_arc(cr, w * 0.78, h * 0.2, w * 0.09, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.25);
    cairo_fill(cr);
    // Hills, far and near.
    for (const auto& [top, r, g, b] : {std::tuple{0.45, 0.35, 0.45, 0.55}, std::tuple{0.58, 0.25, 0.55, 0.25}})
    {
        cairo_move_to(cr, 0, h);
        // Seventeen points trace a sine ridge that swings 6% of the height around top: 0.39 to
        // 0.51 for the far hills, 0.52 to 0.64 for the near ones. The top * 10 term shifts the
        // wave so the two ridges don't run parallel.
        for (int k = 0; k <= 16; ++k)
            cairo_line_to(cr, w * k / 16.0, h * (top + 0.06 * std::sin(k * 1.3 + top * 10)));
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_fill(cr);
    }
    // The lake is a unit circle stretched into an ellipse. The restore undoes the scaling but
    // keeps the path, since cairo doesn't save the path with the state, and the fill then works in
    // picture coordinates.
    cairo_save(cr);
    cairo_translate(cr, w * 0.3, h * 0.85);
    cairo_scale(cr, w * 0.22, h * 0.08);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.25, 0.45, 0.80);
    cairo_fill(cr);
    // The house with its roof and door; the tree.
    cairo_rectangle(cr, w * 0.55, h * 0.55, w * 0.2, h * 0.17);
    cairo_set_source_rgb(cr, 0.90, 0.88, 0.80);
    cairo_fill(cr);
    cairo_move_to(cr, w * 0.52, h * 0.56);
    cairo_line_to(cr, w * 0.65, h * 0.44);
    cairo_line_to(cr, w * 0.78, h * 0.56);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.70, 0.20, 0.15);
    cairo_fill(cr);
    cairo_rectangle(cr, w * 0.62, h * 0.63, w * 0.05, h * 0.09);
    cairo_set_source_rgb(cr, 0.40, 0.25, 0.10);
    cairo_fill(cr);
    // The trunk sets no colour because the door's brown is still the source.
    cairo_rectangle(cr, w * 0.14, h * 0.45, w * 0.03, h * 0.22);
    cairo_fill(cr);
    cairo_arc(cr, w * 0.155, h * 0.42, w * 0.08, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.15, 0.40, 0.15);
    cairo_fill(cr);
    cairo_rectangle(cr, 2, 2, w - 4, h - 4);
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgb(cr, 0.35, 0.22, 0.10);
    cairo_stroke(cr);
}

// The gallery's target: rings of red and white around a bull's-eye.
void Target(cairo_t* cr, double s)
{
    // Discs are painted from large to small so that each leaves a ring of the one before. For a
    // size of 100 the radii are 50, 40.5, 31, 21.5 and 12; even rings are red, so both the rim and
    // the centre are red.
    for (int ring = 0; ring < 5; ++ring)
    {
        cairo_arc(cr, s / 2, s / 2, s / 2 * (1.0 - ring * 0.19), 0, 2 * M_PI);
        if (ring % 2)
            cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
        else
            cairo_set_source_rgb(cr, 0.85, 0.15, 0.12);
        cairo_fill(cr);
    }
}

// Ends a drawing and releases cr, which must not be used afterwards. A cairo context keeps its
// first error, so this one check covers all the calls made on it, and it has to come before the
// destroy. The flush makes the pixels ready for direct reading.
bool Finish(cairo_t* cr, CPicture& out)
{
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(out.Surface());
    return ok;
}
} // namespace

// A kind other than these four gives an empty vector, so nothing is added after the common body.
std::vector<uint8_t> MiniGameBodyBytes(const SLevelDesc& level)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    if (level.m_dwKind == SCENE_KIND_LEVEL_MATCH3)
        WriteMatch3(w, level);
    else if (level.m_dwKind == SCENE_KIND_LEVEL_SLIDING)
        WriteSliding(w, level);
    else if (level.m_dwKind == SCENE_KIND_LEVEL_JIGSAW)
        WriteJigsaw(w, level);
    else if (level.m_dwKind == SCENE_KIND_LEVEL_SHOOT)
        WriteShoot(w, level);
    return sink.m_Bytes;
}

// Jigsaw and target pictures take their size from the width and height; the remaining kinds are
// tile sheets sized by columns and rows times kMiniGameTile. False means a surface was not
// created, the mirrored board has no tiles, or cairo reported an error.
bool DrawMiniGamePicture(const SMiniGamePictureDesc& desc, CPicture& out)
{
    const double w = desc.m_dwWidth, h = desc.m_dwHeight;
    switch (desc.m_Kind)
    {
    case EMiniGamePicture::Jigsaw: {
        if (!out.Create(int(w), int(h)))
            return false;
        cairo_t* cr = cairo_create(out.Surface());
        Jigsaw(cr, w, h);
        return Finish(cr, out);
    }
    case EMiniGamePicture::JigsawMirrored: {
        // Each tile of the board shows its part of the picture turned over left to right.
        CPicture whole;
        // With 0 columns or rows the loop below would run for no tile and a picture with nothing
        // drawn would count as a success.
        if (!desc.m_dwColumns || !desc.m_dwRows || !out.Create(int(w), int(h)) || !whole.Create(int(w), int(h)))
            return false;
        cairo_t* drawn = cairo_create(whole.Surface());
        Jigsaw(drawn, w, h);
        if (!Finish(drawn, whole))
            return false;
        cairo_t* cr = cairo_create(out.Surface());
        const double tw = w / desc.m_dwColumns, th = h / desc.m_dwRows;
        // Tiles are numbered row by row: with 4 columns, tile 6 is at column 2, row 1.
        for (uint32_t t = 0; t < desc.m_dwColumns * desc.m_dwRows; ++t)
        {
            const double x = (t % desc.m_dwColumns) * tw, y = (t / desc.m_dwColumns) * th;
            // A cairo clip can only shrink, so without the save and restore the second tile's clip
            // would meet the first one's and leave nothing to paint.
            cairo_save(cr);
            cairo_rectangle(cr, x, y, tw, th);
            cairo_clip(cr);
            // Maps u to 2x + tw - u, which swaps the tile's left and right edges and keeps it in
            // place. For x = 100 and tw = 50, 100 goes to 150 and 150 to 100.
            cairo_translate(cr, 2 * x + tw, 0);
            cairo_scale(cr, -1, 1);
            cairo_set_source_surface(cr, whole.Surface(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        return Finish(cr, out);
    }
    case EMiniGamePicture::Target: {
        if (!out.Create(int(w), int(h)))
            return false;
        cairo_t* cr = cairo_create(out.Surface());
        // The target is fitted to the shorter side and starts at the top left corner, so any extra
        // width or height stays undrawn.
        Target(cr, std::min(w, h));
        return Finish(cr, out);
    }
    default:
        break;
    }
    if (!out.Create(int(desc.m_dwColumns * kMiniGameTile), int(desc.m_dwRows * kMiniGameTile)))
        return false;
    cairo_t* cr = cairo_create(out.Surface());
    for (uint32_t t = 0; t < desc.m_TileColors.size(); ++t)
    {
        // Colour 0 marks an empty tile. It is skipped but still counts in t, so the tiles after it
        // keep their places.
        if (!desc.m_TileColors[t])
            continue;
        cairo_save(cr);
        cairo_translate(cr, double((t % desc.m_dwColumns) * kMiniGameTile), double((t / desc.m_dwColumns) * kMiniGameTile));
        if (desc.m_bGems)
            Gem(cr, kMiniGameTile, desc.m_TileColors[t]);
        else
            Block(cr, kMiniGameTile, desc.m_TileColors[t]);
        cairo_restore(cr);
    }
    return Finish(cr, out);
}

// Goes on after a failed picture so that one run reports the problems of all of them; the result
// is true only when each one was drawn, encoded and added.
bool AddMiniGamePictures(CDataKit& kit, const std::string& description, const SLevelDesc& level)
{
    bool ok = true;
    for (const SMiniGamePictureDesc& desc : level.m_Pictures)
    {
        CPicture picture;
        std::vector<uint8_t> png;
        if (!DrawMiniGamePicture(desc, picture) || !picture.EncodePng(png))
        {
            ok = kit.Error(description + ": " + desc.m_Name + ": the picture is not drawn");
            continue;
        }
        // Add stands left of the && so that it still runs when an earlier picture has failed.
        ok = kit.Add(desc.m_Name, std::move(png)) && ok;
    }
    return ok;
}
