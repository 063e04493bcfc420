// A container that calls a function of its owner at its world position with its colour, a scale and a
// text; the popup texts and the menus draw their text this way.
#pragma once

#include "engine/3d/Container.h"

// position: 3 floats; scale: x and y (world scale x the container's scale); the result is ignored.
using PFN_CONTAINER_CALLBACK = RESULT (*)(const float* position, uint32_t color, const float* scale, uint16_t textFlags,
                                          const char16_t* text, uintptr_t userData);

class C3DCallbackContainer : public C3DContainer
{
  public:
    C3DCallbackContainer(SSharedInfos* sharedInfos, uint32_t flags, uint8_t boundary);
    // Frees an owned text copy.
    ~C3DCallbackContainer() override;

    virtual void SetCallback(PFN_CONTAINER_CALLBACK callback);
    // A pointer-sized value handed to the callback.
    virtual void SetUserData(uintptr_t userData);
    virtual void SetScale(float x, float y);
    virtual void SetTextFlags(uint16_t flags);
    // A 16-bit value kept for the owner.
    virtual void SetUserWord(uint16_t word);
    // Uses the caller's text without copying (an owned copy is freed first).
    virtual void SetTextPointer(const char16_t* text);
    // Keeps an owned copy of the text (an owned copy is freed first); eOUT_OF_MEMORY keeps no text.
    virtual RESULT SetText(const char16_t* text);
    virtual uint16_t GetUserWord();
    virtual const char16_t* GetText();

  protected:
    void RenderSelf(const float* matrix, bool givenMatrix) override;
    void FreeText();

    PFN_CONTAINER_CALLBACK m_pfCallback = nullptr;
    uintptr_t m_UserData = 0;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    uint16_t m_wTextFlags = 0;
    uint16_t m_wUserWord = 0;
    uint8_t m_bOwnsText = 0;
    const char16_t* m_pszText = nullptr;
};
