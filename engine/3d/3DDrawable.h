// What an object container draws: a transform with the nine drawing and colour operations that follow the
// transform's in a mesh (C3DObject). A mesh is one; so is anything else that draws itself with a colour and a
// matrix, such as a dialog frame, so that a container places and colours it as it does a mesh.
#pragma once

#include "engine/3d/3DTransform.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

class C3DTexture;

class C3DDrawable : public C3DTransform
{
  public:
    using C3DTransform::C3DTransform;

    // Makes the drawable usable again (a mesh: its first state).
    virtual RESULT Reset() = 0;
    // Lets go of what it draws with.
    virtual RESULT Release() = 0;
    // Unused slot of the interface.
    virtual void Reserved13() = 0;
    // Draws the whole drawable with its colour and the matrix in use.
    virtual void Render() = 0;
    // Draws one group.
    virtual void RenderGroup(uint32_t group) = 0;
    // The texture of a stage of every group; returns the group count.
    virtual uint32_t SetTexture(C3DTexture* texture, uint32_t stage) = 0;
    // The texture of a stage of one group.
    virtual RESULT SetGroupTexture(C3DTexture* texture, uint32_t group, uint32_t stage) = 0;
    // Replaces the top byte of the colour word.
    virtual void SetAlpha(uint32_t alpha) = 0;
    // Replaces the colour word.
    virtual void SetColor(uint32_t color) = 0;
};
