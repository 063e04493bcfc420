/*
 * Builds and draws a frame that can take different sizes without distorting its corners.
 * LoadFrameTextures collects the nine pictures, Create makes one object with a group of four
 * vertices per piece, and Layout writes those vertices for a given size. Create must succeed
 * before Layout, and Layout must run before Render has a shape to draw. Colour and matrix are kept
 * apart from the vertices and passed on at each Render, so fading or moving the frame needs no new
 * layout.
 */
#include "game/interface/DialogFrame.h"

#include "base/FormatText.h"
#include "engine/3d/3DEngine.h"
#include "engine/3d/3DObject.h"
#include "engine/3d/3DTexture.h"
#include "engine/3d/AutoLoad3D.h"
#include "engine/core/SharedInfos.h"
#include "engine/world/World.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr uint32_t kFrameCreationFlags = 0x28010; // screen vertices with one coordinate set, 16-bit indices
constexpr uint32_t kFrameRenderFlags = 0x20C29;   // alpha blending, texture stage 0, colour factor
constexpr int32_t kTriangleStrip = 0;
constexpr int32_t kCullCounterClockwise = 1;
constexpr uint32_t kFrameTextureFlags = 82;

// Whole units, halves going down.
float RoundHalfDown(float value)
{
    // 2.5 becomes 2 and -2.5 becomes -3, so a frame 5 wide runs from -3 to 2 and keeps its full
    // width although each half is rounded separately.
    return std::ceil(value - 0.5f);
}

// One quad: the four corners in the order (x0, y0), (x1, y0), (x0, y1), (x1, y1) with the matching ends of
// the u and v ranges.
void SetQuad(C3DObject* object, uint32_t piece, float x0, float x1, float y0, float y1, float u1, float v1,
             uint32_t color)
{
    // Each piece owns four consecutive vertices, so the body, piece 4, has 16 to 19. Create sets
    // up its groups by the same rule.
    const uint32_t v = 4 * piece;
    object->SetVertex(v + 0, x0, y0, 0.0f, color, 0.0f, 0.0f, 0, 0, 0, 0);
    object->SetVertex(v + 1, x1, y0, 0.0f, color, u1, 0.0f, 0, 0, 0, 0);
    object->SetVertex(v + 2, x0, y1, 0.0f, color, 0.0f, v1, 0, 0, 0, 0);
    object->SetVertex(v + 3, x1, y1, 0.0f, color, u1, v1, 0, 0, 0, 0);
}
} // namespace

bool LoadFrameTextures(uint32_t kind, const char16_t* section, const char16_t* prefix, SSharedInfos* shared,
                       C3DTexture* (&textures)[FRAME_PIECES])
{
    static const char16_t* const kPieces[FRAME_PIECES][2] = {
        {u"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", u"up_left.png"},
        {u"DLG_UPPER_TEXTURE_FILE_NAME", u"up.png"},
        {u"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", u"up_right.png"},
        {u"DLG_LEFT_TEXTURE_FILE_NAME", u"left.png"},
        {u"DLG_BODY_TEXTURE_FILE_NAME", u"body.png"},
        {u"DLG_RIGHT_TEXTURE_FILE_NAME", u"right.png"},
        {u"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", u"bottom_left.png"},
        {u"DLG_LOWER_TEXTURE_FILE_NAME", u"bottom.png"},
        {u"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", u"bottom_right.png"},
    };
    for (uint32_t i = 0; i < FRAME_PIECES; ++i)
    {
        // A filled slot is kept, so the caller must clear the array before the first call and may
        // call again after a failure without loading a piece twice.
        if (textures[i])
            continue;
        char16_t name[kMaxPathChars];
        FormatText(name, u"%s%s", prefix, kPieces[i][1]);
        textures[i] = AutoLoadTextureFromParamEx(kind, TEXTURE_SHARED, kFrameTextureFlags, section, kPieces[i][0], name,
                                                 shared ? shared->m_pGameParam : nullptr, shared);
        if (!textures[i])
            return false;
    }
    return true;
}

CDialogFrame::CDialogFrame(SSharedInfos* sharedInfos) : C3DDrawable(sharedInfos)
{
}

CDialogFrame::~CDialogFrame() = default;

RESULT CDialogFrame::Reset()
{
    return eOK;
}

RESULT CDialogFrame::Release()
{
    if (m_pObject)
    {
        if (C3DEngine* renderer = WorldRenderer(m_pSharedInfos))
            renderer->DeleteObject(m_pObject);
        // Cleared even when there is no renderer left, so that Render and Layout do nothing
        // afterwards and a second Release is harmless.
        m_pObject = nullptr;
    }
    return eOK;
}

void CDialogFrame::Reserved13()
{
}

void CDialogFrame::Render()
{
    if (!m_pObject)
        return;
    m_pObject->SetColor(m_dwColor);
    m_pObject->SetMatrixPointer(m_pMatrix);
    m_pObject->Render();
}

void CDialogFrame::RenderGroup(uint32_t)
{
}

uint32_t CDialogFrame::SetTexture(C3DTexture*, uint32_t)
{
    return 0;
}

RESULT CDialogFrame::SetGroupTexture(C3DTexture*, uint32_t, uint32_t)
{
    return eOK;
}

void CDialogFrame::SetAlpha(uint32_t alpha)
{
    // Alpha 128 turns 0xFF336699 into 0x80336699. The low eight bits of alpha count, so 256 would
    // give 0.
    m_dwColor = (alpha & 0xFF) << 24 | (m_dwColor & 0x00FFFFFF);
}

void CDialogFrame::SetColor(uint32_t color)
{
    m_dwColor = color;
}

RESULT CDialogFrame::Create(C3DTexture* const* textures)
{
    if (!textures)
        return eFAILED;
    for (uint32_t i = 0; i < FRAME_PIECES; ++i)
        if (!textures[i])
            return eFAILED;
    // Layout divides by the upper edge's size.
    if (textures[FRAME_UPPER]->GetWidth() == 0 || textures[FRAME_UPPER]->GetHeight() == 0)
        return eFAILED;
    C3DEngine* renderer = WorldRenderer(m_pSharedInfos);
    if (!renderer)
        return eFAILED;
    // The textures and the renderer are checked before this point, so a refused call leaves the
    // earlier object usable. From here on the old object is gone, and a failure leaves the frame
    // without one.
    Release();
    m_pObject = renderer->CreateObject(kFrameCreationFlags, kFrameRenderFlags);
    if (!m_pObject)
        return eFAILED;
    if (Failed(m_pObject->Create(FRAME_PIECES, 4 * FRAME_PIECES, 4 * FRAME_PIECES)) || Failed(m_pObject->Lock()))
    {
        Release();
        return eFAILED;
    }
    m_pObject->FillIndices();
    for (uint32_t i = 0; i < FRAME_PIECES; ++i)
    {
        const int32_t first = static_cast<int32_t>(4 * i);
        // Piece i draws the four vertices and four indices starting at 4 * i as a strip of two
        // triangles.
        m_pObject->SetPrimitiveGroup(i, first, 4, first, 4, 2, kTriangleStrip, kCullCounterClockwise,
                                     static_cast<int32_t>(i));
        m_pObject->FillIndexRange(4 * i, 4);
        m_pObject->SetGroupTexture(textures[i], i, 0);
    }
    m_pObject->Unlock(1);
    return eOK;
}

SFrameRect CDialogFrame::Layout(float width, float height, float border, uint32_t color)
{
    if (!m_pObject)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    C3DTexture* upper = m_pObject->GetGroupTexture(FRAME_UPPER, 0);
    if (!upper || upper->GetWidth() == 0 || upper->GetHeight() == 0)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    m_fWidth = width;
    m_fHeight = height;
    const float l = RoundHalfDown(-width / 2.0f), r = RoundHalfDown(width / 2.0f);
    float t = RoundHalfDown(-height / 2.0f), bottom = RoundHalfDown(height / 2.0f);
    const float b = RoundHalfDown(border);
    // Both directions tile by the upper edge's picture, whatever the other pieces' sizes.
    const float tw = upper->GetWidth(), th = upper->GetHeight();
    // Repeats are rounded to a whole number so that the picture is not cut off at the far corner:
    // 200 units over a 64-wide picture are 3.125 tiles, drawn as 3 slightly stretched ones.
    // Exactly half a tile or a little less rounds to 0, which stretches the picture's first column
    // over the whole length.
    const float uRep = std::ceil(((r - b) - (l + b)) / tw - 0.5f);
    const float vRep = std::ceil(((bottom - b) - (t + b)) / th - 0.5f);

    m_pObject->Lock();
    // Strictly less: when the upper and lower rows just touch, the other branch runs with an
    // overlap of 0 and the size stays as it is.
    const bool middle = t + b < bottom - b;
    if (middle)
    {
        SetQuad(m_pObject, FRAME_LEFT, l, l + b, t + b, bottom - b, 1.0f, vRep, color);
        SetQuad(m_pObject, FRAME_BODY, l + b, r - b, t + b, bottom - b, uRep, vRep, color);
        SetQuad(m_pObject, FRAME_RIGHT, r - b, r, t + b, bottom - b, 1.0f, vRep, color);
    }
    else
    {
        // Too short for a middle band: the frame grows by the overlap and the middle row draws nothing.
        const float d = ((t + b) - (bottom - b)) / 2.0f;
        // Height 50 with border 32 puts the inner edges at 7 and -7, an overlap of 14. Each side
        // moves out by 7, to -32 and 32, and the two rows meet at 0.
        t -= d;
        bottom += d;
        // The middle pieces are flattened to a point, because a taller layout may have left
        // vertices there that would still be drawn.
        for (uint32_t piece : {FRAME_LEFT, FRAME_BODY, FRAME_RIGHT})
            SetQuad(m_pObject, piece, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, color);
    }
    // The corners show their picture once over border x border units, whatever size the texture
    // has; the edges repeat it along their length alone.
    SetQuad(m_pObject, FRAME_UPPER_LEFT, l, l + b, t, t + b, 1.0f, 1.0f, color);
    SetQuad(m_pObject, FRAME_UPPER, l + b, r - b, t, t + b, uRep, 1.0f, color);
    SetQuad(m_pObject, FRAME_UPPER_RIGHT, r - b, r, t, t + b, 1.0f, 1.0f, color);
    SetQuad(m_pObject, FRAME_LOWER_LEFT, l, l + b, bottom - b, bottom, 1.0f, 1.0f, color);
    SetQuad(m_pObject, FRAME_LOWER, l + b, r - b, bottom - b, bottom, uRep, 1.0f, color);
    SetQuad(m_pObject, FRAME_LOWER_RIGHT, r - b, r, bottom - b, bottom, 1.0f, 1.0f, color);
    m_pObject->Unlock(1);
    // Includes rounding and growth, unlike GetWidth and GetHeight, which give the size asked for.
    // Anything attached to the frame should use this rectangle.
    return {l, t, r, bottom};
}
