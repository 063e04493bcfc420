// How the TrueType path lays glyph cells out on its 1024-pixel-wide atlas: rows of 1014 usable pixels (a
// margin of 10 on the left), 10 pixels above the first row and between rows.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kAtlasMargin = 10;
constexpr uint32_t kAtlasRowPixels = 1014;
// The tallest atlas a texture can hold (texture heights are 16-bit).
constexpr uint32_t kMaxAtlasHeight = 32768;

// The rows that cells of these widths fill, in order: a cell that no longer fits the pixels left in a row
// starts the next one.
uint32_t CountAtlasRows(const uint8_t* cellWidths, size_t count);
// The atlas height for need pixels: 16 when need is at most 16, else the smallest power of two from 16 up
// that holds them; 0 when that exceeds kMaxAtlasHeight.
uint32_t AtlasHeightFor(uint64_t need);
