// The touch marks: up to two fading marks where the pointer (or two fingers) pressed, drawn over everything
// at the end of the frame.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DObject;

// One mark: where it was touched and how far it has faded.
struct STouchMark
{
    uint8_t m_bVisible;
    float m_fAlpha; // 1 when touched, down to 0
    float m_vPosition[3];
};

class CTouchScreen : public CWorldComponent
{
  public:
    explicit CTouchScreen(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // Deletes the mark object.
    RESULT Unload() override;
    // Fades each visible mark by 0.075 a tick; one that reaches 0 ends. Active while any mark was visible.
    void Update() override;
    // Each visible mark with some alpha left, at its place with its own alpha.
    void Render() override;
    // The mark quad (half width, ARGB colour) with the picture the parameter key names, turned a quarter;
    // 0 when made, eFAILED otherwise.
    virtual RESULT Init(float halfWidth, uint32_t color, const char16_t* section, const char16_t* key);
    // Shows a mark at (x, y) at full alpha: mark 1 for a non-zero mark, else mark 0.
    virtual void Touch(float x, float y, uint32_t mark);

    uint8_t m_bActive = 0;
    C3DObject* m_pMark = nullptr;
    STouchMark m_Marks[2] = {};
};
