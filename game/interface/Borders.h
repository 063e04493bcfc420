// The borders: the area around the level's background picture painted in one colour (BORDER_COLOR_R, _G,
// _B), so that nothing shows beyond the picture when the view zooms out. Drawn through the level view.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

class C3DObject;

class CBorders : public CWorldComponent
{
  public:
    explicit CBorders(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // A ring from the picture's edges out to a quarter of its size beyond them; eFAILED when it cannot be made.
    RESULT Load() override;
    RESULT Unload() override;
    // Takes the level view of this frame.
    void Update() override;
    void Render() override;

    C3DObject* m_pBorder = nullptr;
};
