// The pictures of a scene's objects, drawn with cairo: each object's box filled with its shape, the rest
// transparent, or a landscape for backgrounds.
#pragma once

#include "tools/datakit/SampleScene.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

// An ARGB colour as cairo's source, and as a gradient stop.
void SetSourceColor(cairo_t* cr, uint32_t argb);
void AddColorStop(cairo_pattern_t* pattern, double offset, uint32_t argb);

// The interface pictures' strokes: the path filled, or stroked with round ends and joins, in a colour.
void Fill(cairo_t* cr, uint32_t color);
void Stroke(cairo_t* cr, uint32_t color, double width);
// A closed path through the points, scaled by size.
void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points, double size = 1.0);
// A closed star path of points points about (cx, cy), its first point straight up.
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5);

class CPicture
{
  public:
    CPicture() = default;
    ~CPicture();
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // A transparent picture; false when cairo cannot make it.
    bool Create(int width, int height);
    // Reads a PNG picture.
    bool DecodePng(const std::vector<uint8_t>& png);
    // Writes the picture as an 8-bit RGBA PNG.
    bool EncodePng(std::vector<uint8_t>& png) const;
    // The ARGB colour at (x, y), top row 0, not premultiplied; 0 outside the picture.
    uint32_t Pixel(int x, int y) const;

    int Width() const;
    int Height() const;
    cairo_surface_t* Surface() const
    {
        return m_pSurface;
    }

  private:
    cairo_surface_t* m_pSurface = nullptr;
};

// Draws the object's picture: its box, in pixels of one scene unit, rounded up.
bool DrawObjectPicture(const SObjectDesc& object, CPicture& out, std::string& error);
