#include "tools/datakit/MiniGameFiles.h"

#include "base/BinaryIO.h"
#include "tools/datakit/DataKit.h"
#include "tools/datakit/ScenePictures.h"

#include <cairo.h>

#include <cmath>

namespace
{
void WriteName(CBinaryWriter& w, const char* name)
{
    w.Name(name, 260);
}

void WriteMatch3(CBinaryWriter& w, const SLevelDesc& level)
{
    w.U32(level.m_Match3.m_dwBackgroundObject);
    w.U32(level.m_Match3.m_dwBoardObject);
    w.F32(level.m_Match3.m_fAnchorX);
    w.F32(level.m_Match3.m_fAnchorY);
    for (const SMatch3Step& s : level.m_Match3Steps)
    {
        for (uint8_t v : {s.m_nPictureColumns, s.m_nPictureRows, s.m_nColumns, s.m_nRows, s.m_nKinds, s.m_nFirstKind,
                          s.m_nMoveFlags})
            w.U8(v);
        w.U32(s.m_dwHighlightColor);
        WriteName(w, s.m_szPicture);
        w.U8(s.m_bDrawBoard);
        w.U8(s.m_nHintShape);
        w.F32(s.m_fHintDelay);
        w.U32(0); // not used
        w.I32(s.m_nNextStep);
        w.I32(s.m_nNextLevel);
        w.U32(0); // not used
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

void WriteSliding(CBinaryWriter& w, const SLevelDesc& level)
{
    w.U32(level.m_Sliding.m_dwBackgroundObject);
    w.U32(level.m_Sliding.m_dwBoardObject);
    for (const SSlidingStep& s : level.m_SlidingSteps)
    {
        w.U16(s.m_wPictureColumns);
        w.U16(s.m_wPictureRows);
        for (uint16_t used : s.m_TileMask)
            w.U16(used);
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
        WriteCells(w, s.m_Start);
        w.U32(s.m_dwStartExit);
        WriteCells(w, s.m_Easier);
        w.U32(s.m_dwEasierExit);
        WriteName(w, s.m_szPicture);
        w.I32(s.m_nNextStep);
        w.I32(s.m_nNextLevel);
        w.U32(0); // not used
        w.U16(s.m_wMoveSound);
        w.U16(s.m_wSolvedSound);
        w.U16(s.m_wHintReward);
    }
}

void SetColor(cairo_t* cr, uint32_t argb, double scale = 1.0)
{
    const auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xFF) / 255.0 * scale); };
    cairo_set_source_rgba(cr, channel(16), channel(8), channel(0), ((argb >> 24) & 0xFF) / 255.0);
}

// A gem filling a tile of size s: an octagon with a lighter table in its middle and a glint.
void Gem(cairo_t* cr, double s, uint32_t color)
{
    const double c = s / 2, r = s * 0.42, table = s * 0.22;
    for (const auto& [radius, scale] : {std::pair{r, 0.6}, std::pair{r * 0.9, 1.0}, std::pair{table, 1.35}})
    {
        for (int k = 0; k < 8; ++k)
        {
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
} // namespace

std::vector<uint8_t> MiniGameBodyBytes(const SLevelDesc& level)
{
    CVectorSink sink;
    CBinaryWriter w(sink);
    if (level.m_dwKind == SCENE_KIND_LEVEL_MATCH3)
        WriteMatch3(w, level);
    else if (level.m_dwKind == SCENE_KIND_LEVEL_SLIDING)
        WriteSliding(w, level);
    return sink.m_Bytes;
}

bool DrawMiniGamePicture(const SMiniGamePictureDesc& desc, CPicture& out)
{
    if (!out.Create(int(desc.m_dwColumns * kMiniGameTile), int(desc.m_dwRows * kMiniGameTile)))
        return false;
    cairo_t* cr = cairo_create(out.Surface());
    for (uint32_t t = 0; t < desc.m_TileColors.size(); ++t)
    {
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
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(out.Surface());
    return ok;
}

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
        ok = kit.Add(desc.m_Name, std::move(png)) && ok;
    }
    return ok;
}
