// Text layout and drawing: measuring, aligning, wrapping, and filling the text mesh with glyph quads.
#include "engine/media/VesperFont.h"

#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;

bool InList(const char16_t* list, char16_t c)
{
    if (!list)
        return false;
    for (; *list; ++list)
        if (*list == c)
            return true;
    return false;
}

// Every colour channel that is not 0 becomes 255; alpha is kept.
uint32_t Highlight(uint32_t color)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (color & (0xFFu << shift))
            color |= 0xFFu << shift;
    return color;
}

bool IsEmpty(const SGlyphRect& r)
{
    return r.m_fLeft == 0.0f && r.m_fTop == 0.0f && r.m_fRight == 0.0f && r.m_fBottom == 0.0f;
}

float ReadFloat(const void* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}
} // namespace

float CVesperFont::GlyphWidth(uint32_t c, float scale) const
{
    if (!m_pGlyphs || c >= m_dwGlyphPages * 256 || IsEmpty(m_pGlyphs[c]))
        return 0.0f;
    const SGlyphRect& r = m_pGlyphs[c];
    const SGlyphInfo& info = m_pInfos[c >> 8];
    // A table without a cell size (a damaged file) gives widths of nothing rather than infinities.
    if (info.m_nCharSize == 0)
        return 0.0f;
    return (r.m_fRight - r.m_fLeft) * info.m_fAtlasWidth / float(info.m_nCharSize) * scale;
}

D3DVECTOR CVesperFont::MeasureText(const char16_t* text, float scale, float lineHeight)
{
    const float absScale = std::fabs(scale);
    float sum = 0.0f, widest = 0.0f, height = lineHeight;
    for (const char16_t* s = text ? text : u""; *s; ++s)
    {
        if (*s == kLineFeed)
        {
            height += lineHeight;
            sum = 0.0f;
            continue;
        }
        if (*s == kCarriageReturn)
            continue;
        sum += GlyphWidth(*s, absScale);
        if (sum > widest)
            widest = sum;
    }
    return {scale < 0.0f ? -widest : widest, lineHeight < 0.0f ? -height : height, 0.0f};
}

D3DVECTOR CVesperFont::AlignText(const D3DVECTOR& p, uint32_t flags, const D3DVECTOR& s)
{
    D3DVECTOR r = p;
    if (!(flags & TEXT_ALIGN_MASK))
        return r;
    // Text placed in the 3D scene has no screen to align to.
    if (m_pMesh && (m_pMesh->GetFlags() & OBJECT_FORMAT_1))
    {
        if (flags & TEXT_CENTER_X)
            r.x = p.x - s.x / 2;
        if (flags & TEXT_CENTER_Y)
            r.y = p.y - s.y / 2;
        return r;
    }
    float W = m_pSharedInfos->m_wVirtualWidth, H = m_pSharedInfos->m_wVirtualHeight;
    if (flags & TEXT_SWAP_AXES)
        std::swap(W, H);
    if (flags & TEXT_CENTER_X)
        r.x = p.x - s.x / 2;
    else if (flags & TEXT_SCREEN_CENTER_X)
        r.x = p.x + (W - s.x) / 2;
    else if (flags & TEXT_ALIGN_RIGHT)
        r.x = p.x + W - (s.x - s.z);
    if (flags & TEXT_CENTER_Y)
        r.y = p.y - s.y / 2;
    else if (flags & TEXT_SCREEN_CENTER_Y)
        r.y = p.y + (H - s.y) / 2;
    return r;
}

bool CVesperFont::HitTestText(const D3DVECTOR& s, uint32_t flags, D3DVECTOR& p, const float* h, float H) const
{
    if (!h)
        return false;
    const float b = (flags & TEXT_HOVER_TALL) ? 0.75f * s.y : 0.0f;
    bool hit;
    if (!(flags & TEXT_SWAP_AXES))
        hit = p.x < h[0] && h[0] < p.x + s.x && p.y - b < h[1] && h[1] < p.y + s.y + b;
    else
        hit = p.y - b < h[0] && h[0] < p.y + s.y + b && p.x < H - h[1] && H - h[1] < p.x + s.x;
    if (hit)
        p.z = 1.0f;
    return hit;
}

D3DVECTOR CVesperFont::RenderText(const char16_t* text, const D3DVECTOR& position, uint32_t flags, uint32_t color,
                                  float scale, float lineHeight, const float* hover, const void* extra1,
                                  uint32_t extra2)
{
    if (!text)
        text = u"";
    const float H = m_pSharedInfos->m_wVirtualHeight;
    D3DVECTOR pen = position;
    float hit = 0.0f;
    if (flags & TEXT_ALIGN_MASK)
    {
        const D3DVECTOR size = MeasureText(text, scale, lineHeight);
        pen = AlignText(position, flags, size);
        if (hover && HitTestText(size, flags, pen, hover, H))
        {
            hit = 1.0f;
            if (flags & TEXT_HOVER_HIGHLIGHT)
                color = Highlight(color);
        }
        if (flags & TEXT_TURN_180)
        {
            pen.x += size.x;
            pen.y += size.y;
            scale = -scale;
            lineHeight = -lineHeight;
        }
    }
    else if (hover)
    {
        D3DVECTOR at = pen;
        if (HitTestText(MeasureText(text, scale, lineHeight), 0, at, hover, H))
            hit = 1.0f;
    }
    const float startX = std::floor(pen.x) + 0.5f;
    pen.x = startX;
    if (m_pMesh)
    {
        m_pMesh->SetColor(color);
        // Every filling moves the cursor by at least one character (the capacity is never 0).
        m_pCursor = text;
        while (m_pCursor)
        {
            pen = BuildLineMesh(m_pCursor, startX, pen, flags, 0xFFFFFFFF, scale, lineHeight, nullptr, extra1, extra2);
            RenderLineMesh(flags, extra1, extra2);
        }
    }
    return {pen.x, pen.y, hit};
}

D3DVECTOR CVesperFont::BuildLineMesh(const char16_t* text, float startX, const D3DVECTOR& start, uint32_t flags,
                                     uint32_t vertexColor, float scale, float lineHeight, const float* hover,
                                     const void* table, uint32_t stride)
{
    D3DVECTOR pen = start;
    const size_t length = WStrLen(text);
    size_t n = length;
    float L = lineHeight;
    if (!m_pMesh || !m_pGlyphs)
    {
        m_pCursor = nullptr;
        return {pen.x, pen.y + L, 0.0f};
    }
    uint32_t renderFlags = m_pMesh->GetRenderFlags();
    renderFlags = (vertexColor >> 24) ? (renderFlags | 0x8) : (renderFlags & ~0x8u);
    m_pMesh->SetFlags(m_pMesh->GetFlags(), renderFlags);

    const float H = m_pSharedInfos->m_wVirtualHeight;
    if (hover && (flags & TEXT_HOVER_HIGHLIGHT))
    {
        D3DVECTOR at = pen;
        if (HitTestText(MeasureText(text, scale, lineHeight), flags, at, hover, H))
            vertexColor = Highlight(vertexColor);
    }
    // A text longer than one filling goes on on the same line in the next one.
    if (n > m_dwCapacity)
    {
        n = m_dwCapacity;
        L = 0.0f;
    }

    const uint32_t perPage = m_dwCapacity * 6;
    // Pages beyond the mesh's groups (a mesh that could not be rebuilt) are not drawn.
    const uint32_t pages = std::min(m_dwGlyphPages, m_pMesh->GetGroupCount());
    for (uint32_t p = 0; p < m_dwGlyphPages; ++p)
        m_pFillCounts[p] = 0;
    const bool swapped = (flags & TEXT_SWAP_AXES) != 0;
    const bool outsets = (flags & TEXT_OUTSETS) && table;

    m_pMesh->Lock();
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t c = text[i];
        const uint32_t page = c >> 8;
        if (page >= pages)
            continue;
        if (c == kLineFeed)
        {
            pen.x = startX;
            pen.y += lineHeight;
            continue;
        }
        const SGlyphRect& r = m_pGlyphs[c];
        if (c == kCarriageReturn || IsEmpty(r))
            continue;
        const float a = GlyphWidth(c, scale);
        float x0 = pen.x, x1 = pen.x + a, y0 = pen.y, y1 = pen.y + lineHeight;
        if (outsets)
        {
            const uint8_t* entry = static_cast<const uint8_t*>(table) + size_t(c) * stride;
            const float ox = ReadFloat(entry), oy = ReadFloat(entry + 4);
            // The first value always widens the screen's x range, the second its y range.
            const float gx = swapped ? oy : ox, gy = swapped ? ox : oy;
            x0 -= gx;
            x1 += gx;
            y0 -= gy;
            y1 += gy;
        }
        const float corners[6][4] = {{x0, y0, r.m_fLeft, r.m_fTop},    {x1, y0, r.m_fRight, r.m_fTop},
                                     {x0, y1, r.m_fLeft, r.m_fBottom}, {x0, y1, r.m_fLeft, r.m_fBottom},
                                     {x1, y0, r.m_fRight, r.m_fTop},   {x1, y1, r.m_fRight, r.m_fBottom}};
        const uint32_t v = page * perPage + m_pFillCounts[page];
        for (uint32_t k = 0; k < 6; ++k)
        {
            const float* q = corners[k];
            const float sx = swapped ? q[1] : q[0], sy = swapped ? H - q[0] : q[1];
            m_pMesh->SetVertex(v + k, sx, sy, 0.0f, vertexColor, q[2], q[3], 0.0f, 0.0f, 0.0f, 0);
        }
        m_pFillCounts[page] += 6;
        pen.x += a;
    }
    for (uint32_t p = 0; p < pages; ++p)
    {
        const int32_t f = int32_t(m_pFillCounts[p]), base = int32_t(p * perPage);
        m_pMesh->SetPrimitiveGroup(p, base, f, base, f, f / 3, 1, m_nCullMode, -1);
    }
    m_pMesh->Unlock(1);
    m_pCursor = n < length ? text + n : nullptr;
    return {pen.x, pen.y + L, 0.0f};
}

RESULT CVesperFont::RenderLineMesh(uint32_t flags, const void* extra1, uint32_t)
{
    if (!m_pMesh)
        return eFAILED;
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    m_pMesh->UseOwnMatrix();
    float* m = m_pMesh->GetOwnMatrix();
    auto setUp = [&] {
        math->MatrixIdentity(m);
        if ((flags & TEXT_ROTATE) && extra1)
            math->MatrixRotateZ(m, ReadFloat(extra1));
        else if ((flags & TEXT_MATRIX) && extra1)
            std::memcpy(m, extra1, 16 * sizeof(float));
    };
    if (flags & TEXT_SHADOW)
    {
        setUp();
        math->MatrixTranslate(m, 2.0f, (flags & TEXT_SWAP_AXES) ? -2.0f : 2.0f, 0.0f);
        const uint32_t color = m_pMesh->GetColor();
        m_pMesh->SetColor(color & 0xFF000000);
        m_pMesh->Render();
        m_pMesh->SetColor(color);
    }
    setUp();
    m_pMesh->Render();
    return eOK;
}

uint32_t CVesperFont::WrapText(float scale, float, const char16_t* source, char16_t* destination, uint32_t capacity,
                               uint16_t maxWidth, char16_t breakChar, const char16_t* noBreakAfter,
                               const char16_t* noBreakBefore)
{
    if (!destination || capacity == 0)
        return 0;
    const char16_t* src = source ? source : u"";
    const uint32_t limit = capacity - 1;
    float sum = 0.0f;
    bool hasBreak = false;
    size_t breakSrc = 0;
    uint32_t breakDst = 0;
    size_t i = 0;
    uint32_t o = 0;
    while (src[i])
    {
        const char16_t d = src[i];
        if (d == kLineFeed)
        {
            hasBreak = false;
            sum = 0.0f;
        }
        else
        {
            if (d == breakChar)
            {
                const char16_t next = src[i + 1];
                if (next == 0)
                    break; // a break character that ends the text is dropped
                if (!InList(noBreakBefore, next) && !(i > 0 && InList(noBreakAfter, src[i - 1])))
                {
                    hasBreak = true;
                    breakSrc = i;
                    breakDst = o;
                }
            }
            const float before = sum;
            sum += GlyphWidth(d, scale);
            // A character wider than the whole line would otherwise start new lines for ever: it takes a
            // line of its own.
            if (sum > maxWidth && (hasBreak || before != 0.0f))
            {
                if (hasBreak)
                {
                    // The break character becomes the line feed; the words after it start the next line.
                    o = breakDst;
                    i = breakSrc + 1;
                }
                if (o >= limit)
                    break;
                destination[o++] = kLineFeed;
                hasBreak = false;
                sum = 0.0f;
                continue;
            }
        }
        if (o >= limit)
            break;
        destination[o++] = d;
        ++i;
    }
    destination[o] = 0;
    return o;
}
