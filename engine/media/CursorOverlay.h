// A cursor picture drawn at the mouse position and a window-corner picture in the lower-right corner, as
// quads of one renderer object. The world can make one and drives it when it exists; the desktop game uses
// the system cursor and never makes it.
//
// Until the quads themselves are built this component keeps its fields and its flags, and draws nothing.
#pragma once

#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DObject;

// Make's flags.
constexpr uint32_t CURSOR_OVERLAY_CURSOR = 0x1;
constexpr uint32_t CURSOR_OVERLAY_CORNER = 0x2;

class CCursorOverlay : public CWorldComponent
{
  public:
    explicit CCursorOverlay(SSharedInfos* sharedInfos);
    ~CCursorOverlay() override;

    // Deletes the object through the renderer; 0.
    RESULT Unload() override;
    // Draws the corner (windowed only) and the cursor at the mouse position.
    void Render() override;
    // Makes the quads the flags ask for and loads their pictures.
    virtual RESULT Make(uint32_t flags);

    uint32_t m_dwFlags = 0;
    C3DObject* m_pObject = nullptr;
};
