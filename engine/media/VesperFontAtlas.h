// How the TrueType path lays glyph cells out on its 1024-pixel-wide atlas: rows of 1014 usable pixels (a
// margin of 10 on the left), 10 pixels above the first row and between rows.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kAtlasMargin = 10;
constexpr uint32_t kAtlasRowPixels = 1014;
// The tallest atlas a texture can hold (texture heights are 16-bit).
constexpr uint32_t kMaxAtlasHeight = 32768;

// A cell's width for a glyph advance in 26.6 units: the advance in whole pixels + 10, kept in 8 bits as the
// glyph file's layout does (advances of 246 pixels and more wrap around).
uint8_t AtlasCellWidth(int64_t advance);
// The rows that cells of these widths fill, in order: a cell that no longer fits the pixels left in a row
// starts the next one.
uint32_t CountAtlasRows(const uint8_t* cellWidths, size_t count);
// The atlas height for need pixels: 16 when need is at most 16, else the smallest power of two from 16 up
// that holds them; 0 when that exceeds kMaxAtlasHeight.
uint32_t AtlasHeightFor(uint64_t need);
// Copies a glyph's coverage (rows of width bytes, pitch bytes apart; a negative pitch stores the bottom row
// first) into the 1024-wide atlas with its upper-left pixel at column left and row top, counted from the
// top. The atlas keeps row y at buffer row height - y, so rows 1 to height exist; everything else, and every
// column outside 0 to 1023, is clipped.
void BlitCoverage(const uint8_t* buffer, int32_t pitch, uint32_t width, uint32_t rows, int64_t left, int64_t top,
                  uint8_t* atlas, uint32_t height);
