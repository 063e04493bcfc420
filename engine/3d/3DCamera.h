// The renderer's camera: the screen orientation and the two projections of the shared record (the
// perspective one for 3D meshes, the screen one that maps virtual pixels for the interface). Each renderer
// owns one, made by its Load; the Direct3D and OpenGL cameras hand the matrices, the viewport, the
// scissor rectangle and the gamma ramp to their device.
#pragma once

#include "engine/core/EngineObject.h"
#include "engine/core/ResultCodes.h"

#include <cstdint>

struct SSharedInfos;

// Screen orientations: 1 normal, 2 upside down, 3 and 4 quarter turns (virtual width and height exchanged).
enum EOrientation : uint32_t
{
    ORIENTATION_NORMAL = 1,
    ORIENTATION_UPSIDE_DOWN = 2,
    ORIENTATION_QUARTER_CW = 3,  // angle -pi/2
    ORIENTATION_QUARTER_CCW = 4, // angle pi/2
};

class C3DCamera : public CEngineObject
{
  public:
    explicit C3DCamera(SSharedInfos* sharedInfos);
    ~C3DCamera() override = default;

    // Prepares the camera after construction; eOK in the base.
    virtual RESULT Init();
    // Frees what Init made; eOK in the base.
    virtual RESULT Release();
    // Per frame: the view matrix becomes the inverse of the camera matrix; the inversion's result.
    virtual RESULT UpdateView();
    // Hands the perspective projection (and the view) to the device before a 3D mesh draws.
    virtual void ApplyProjection();
    // Hands the screen projection (and the screen view) to the device before an interface mesh draws.
    virtual void ApplyView();
    // Sets the display gamma ramp from the shared gamma values (Direct3D only; eOK and nothing elsewhere).
    virtual RESULT ApplyGammaRamp();
    // As UpdateView, always eOK (the inverse-view update at load).
    virtual RESULT ResetView();
    // Rebuilds both projection matrices and the aspect ratio from the virtual size, then ApplyProjection.
    virtual RESULT SetupProjection();
    // Stores the orientation, exchanges the virtual size for quarter turns, re-projects and sets the viewport.
    virtual RESULT SetOrientation(uint32_t orientation);
    // Stores the orientation and its angle, exchanges the real size for quarter turns, re-projects;
    // returns the angle in radians.
    virtual float SetRotation(uint32_t orientation);
    // The viewport over the whole real size.
    virtual RESULT SetViewportFull();
    // The device viewport in pixels.
    virtual RESULT SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    // Turns the scissor test off.
    virtual RESULT ClearScissor();
    // Limits drawing to a rectangle given top-down in virtual pixels (OpenGL only; Direct3D refuses).
    virtual RESULT SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);

    uint32_t GetOrientation() const
    {
        return m_dwOrientation;
    }
    float GetAngle() const
    {
        return m_fAngle;
    }
    bool IsSizeSwapped() const
    {
        return m_bSizeSwapped != 0;
    }

  protected:
    // Exchanges width and height when the orientation turns the picture by a quarter from the stored state.
    void SwapSizeFor(uint32_t orientation, uint16_t& width, uint16_t& height);

    SSharedInfos* m_pSharedInfos;
    uint32_t m_dwOrientation = ORIENTATION_NORMAL;
    float m_fAngle = 0.0f;      // radians about z, applied to both projections
    uint8_t m_bSizeSwapped = 0; // width and height are exchanged for a quarter turn
};
