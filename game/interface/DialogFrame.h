// A resizable frame of nine textured pieces (four corners, four edges, a body) drawn as one renderer object
// with nine groups. The owner loads the nine textures and hands them over once (Create), lays the frame out
// whenever its size changes and draws it every frame with its colour and matrix. Being a drawable, it can be
// the picture of an object container, which then places and colours it as it does a mesh.
#pragma once

#include "engine/3d/3DDrawable.h"

#include <cstdint>

class C3DObject;
class C3DTexture;

// The pieces in group order, which is also the order of the textures Create takes.
enum EDialogFramePiece : uint32_t
{
    FRAME_UPPER_LEFT = 0,
    FRAME_UPPER = 1, // its texture's size sets the tiling of every stretched piece
    FRAME_UPPER_RIGHT = 2,
    FRAME_LEFT = 3,
    FRAME_BODY = 4,
    FRAME_RIGHT = 5,
    FRAME_LOWER_LEFT = 6,
    FRAME_LOWER = 7,
    FRAME_LOWER_RIGHT = 8,
    FRAME_PIECES = 9,
};

// The nine pieces' textures as an owner's section names them (keys "DLG_UPPER_LEFT_TEXTURE_FILE_NAME" to
// "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME"), in piece order, through AutoLoadTextureFromParamEx: each slot still
// empty gets a texture of its own reference, shared, with the common texture flags. A piece's code default
// is prefix followed by its name ("dlg_" gives "dlg_up_left.png" to "dlg_bottom_right.png"). False when a
// piece cannot be loaded; what loaded stays in textures for the owner to release.
bool LoadFrameTextures(uint32_t kind, const char16_t* section, const char16_t* prefix, SSharedInfos* shared,
                       C3DTexture* (&textures)[FRAME_PIECES]);

// A laid-out frame in its own coordinates, centred on its origin; the smaller y is the upper side.
struct SFrameRect
{
    float m_fLeft, m_fTop, m_fRight, m_fBottom;
};

class CDialogFrame : public C3DDrawable
{
  public:
    // Identity matrix, opaque white, no object.
    explicit CDialogFrame(SSharedInfos* sharedInfos);
    // Frees the frame only: the owner calls Release first.
    ~CDialogFrame() override;
    CDialogFrame(const CDialogFrame&) = delete;
    CDialogFrame& operator=(const CDialogFrame&) = delete;

    // Does nothing; 0.
    RESULT Reset() override;
    // Deletes the renderer object through the renderer; 0.
    RESULT Release() override;
    void Reserved13() override;
    // Draws the nine pieces with the colour and the matrix in use; nothing before Create.
    void Render() override;
    // A frame has no groups, stages or textures of its own to change: these do nothing.
    void RenderGroup(uint32_t group) override;
    uint32_t SetTexture(C3DTexture* texture, uint32_t stage) override;
    RESULT SetGroupTexture(C3DTexture* texture, uint32_t group, uint32_t stage) override;
    // Replaces the top byte of the colour by alpha (0 to 255).
    void SetAlpha(uint32_t alpha) override;
    void SetColor(uint32_t color) override;

    // Builds the object from the nine textures in piece order, each stored in its group (stage 0); the
    // vertices come with Layout. eFAILED for a missing texture, an upper edge without a size (the tiling
    // divides by it) or when the renderer gives no object.
    virtual RESULT Create(C3DTexture* const* textures);

    // Writes the 36 vertices for a frame of that size (stored as given), rounded to whole units with halves
    // going down, the border as the corners' size, colour as every vertex's; returns the rectangle drawn.
    // A frame too short for its middle band grows by the overlap, half up and half down, and draws no
    // middle row. Nothing (and an empty rectangle) before Create.
    SFrameRect Layout(float width, float height, float border, uint32_t color);

    C3DObject* GetObject() const
    {
        return m_pObject;
    }
    uint32_t GetColor() const
    {
        return m_dwColor;
    }
    // The last size given to Layout, before rounding.
    float GetWidth() const
    {
        return m_fWidth;
    }
    float GetHeight() const
    {
        return m_fHeight;
    }

  private:
    uint32_t m_dwColor = 0xFFFFFFFF;
    C3DObject* m_pObject = nullptr;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
};
