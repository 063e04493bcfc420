#include "engine/3d/CallbackContainer.h"
#include "engine/3d/ResourceName.h"

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "base/Text.h"

#include <new>

C3DCallbackContainer::C3DCallbackContainer(SSharedInfos* sharedInfos, uint32_t flags, uint8_t boundary)
    : C3DContainer(sharedInfos, flags, boundary)
{
}

C3DCallbackContainer::~C3DCallbackContainer()
{
    FreeText();
}

void C3DCallbackContainer::FreeText()
{
    if (m_bOwnsText)
        delete[] m_pszText;
    m_pszText = nullptr;
    m_bOwnsText = 0;
}

void C3DCallbackContainer::SetCallback(PFN_CONTAINER_CALLBACK callback)
{
    m_pfCallback = callback;
}

void C3DCallbackContainer::SetUserData(uintptr_t userData)
{
    m_UserData = userData;
}

void C3DCallbackContainer::SetScale(float x, float y)
{
    m_fScaleX = x;
    m_fScaleY = y;
}

void C3DCallbackContainer::SetTextFlags(uint16_t flags)
{
    m_wTextFlags = flags;
}

void C3DCallbackContainer::SetUserWord(uint16_t word)
{
    m_wUserWord = word;
}

void C3DCallbackContainer::SetTextPointer(const char16_t* text)
{
    FreeText();
    m_pszText = text;
}

RESULT C3DCallbackContainer::SetText(const char16_t* text)
{
    FreeText();
    if (!text)
        return eOK;
    char16_t* copy = CopyName(text);
    if (!copy)
        return eOUT_OF_MEMORY;
    m_pszText = copy;
    m_bOwnsText = 1;
    return eOK;
}

uint16_t C3DCallbackContainer::GetUserWord()
{
    return m_wUserWord;
}

const char16_t* C3DCallbackContainer::GetText()
{
    return m_pszText;
}

void C3DCallbackContainer::RenderSelf(const float* matrix, bool givenMatrix)
{
    if (!m_pfCallback)
        return;
    C3DMath* math = m_pSharedInfos->m_p3DMath;
    // The scale always comes from the world matrix; a given matrix only moves the position.
    float worldScale[3];
    math->MatrixGetScale(worldScale, m_matWorld);
    const float scale[2] = {worldScale[0] * m_fScaleX, worldScale[1] * m_fScaleY};
    float position[3];
    if (givenMatrix)
        math->MatrixGetTranslation(position, matrix);
    else
        GetPosition(position);
    m_pfCallback(position, m_dwColor, scale, m_wTextFlags, m_pszText, m_UserData);
}
