// What the popups reach through the world: each part goes to the component that owns it.
#include "game/HiddenObjectsWorld.h"

#include "game/ScreenLabels.h"
#include "game/interface/Background.h"
#include "game/interface/BubbleText.h"
#include "game/interface/IndexedStrings.h"
#include "game/interface/Menus.h"

// Forwards what popups ask for to the world's labels, background, bubble, menus or game state. The
// host looks up the component in m_World on each call, so it follows components that appear or go
// away later. While one is absent, queries answer zero, false or the origin and drawing calls do
// nothing, so popups need no null tests of their own.
uint32_t CWorldPopupHost::GetLabelCount()
{
    return m_World.m_pLabels ? m_World.m_pLabels->GetLabelCount() : 0;
}

int32_t CWorldPopupHost::GetLabelKind(uint32_t label)
{
    // A label's kind is the side it slides in from.
    return m_World.m_pLabels ? m_World.m_pLabels->GetLabelSide(label) : 0;
}

uint16_t CWorldPopupHost::GetLabelWidth(uint32_t label)
{
    return m_World.m_pLabels ? m_World.m_pLabels->GetLabelWidth(label) : 0;
}

// Writes three floats. Without labels that is the origin, or nothing when position is null.
void CWorldPopupHost::GetLabelPosition(uint32_t label, float* position)
{
    if (m_World.m_pLabels)
        m_World.m_pLabels->GetLabelPosition(label, position);
    else if (position)
        position[0] = position[1] = position[2] = 0.0f;
}

void CWorldPopupHost::RenderLabel(uint32_t label, float progress)
{
    if (m_World.m_pLabels)
        m_World.m_pLabels->RenderLabel(label, progress);
}

// False both without a background and with one that has no dialog picture.
bool CWorldPopupHost::HasTextBackdrop()
{
    return m_World.m_pBackground && m_World.m_pBackground->HasDialogBackground();
}

// Does not ask HasTextBackdrop itself; that choice is the caller's.
void CWorldPopupHost::RenderTextBackdrop()
{
    if (m_World.m_pBackground)
        m_World.m_pBackground->RenderOverlays(0, 0, 0, 1);
}

void CWorldPopupHost::RenderBlackFade(uint32_t alpha)
{
    if (m_World.m_pBackground)
        m_World.m_pBackground->RenderBlackFade(alpha);
}

void CWorldPopupHost::LayoutBubble(float textWidth, float textHeight, bool arrowOnLeft)
{
    if (m_World.m_pBubbleText)
        m_World.m_pBubbleText->Layout(textWidth, textHeight, arrowOnLeft ? 1 : 0);
}

void CWorldPopupHost::SetBubblePosition(const float* position)
{
    if (m_World.m_pBubbleText)
        m_World.m_pBubbleText->SetPosition(position);
}

void CWorldPopupHost::RenderBubble(uint32_t alpha)
{
    if (m_World.m_pBubbleText)
        m_World.m_pBubbleText->RenderAlpha(alpha);
}

void CWorldPopupHost::PlayClickSound()
{
    if (m_World.m_pMenus)
        m_World.m_pMenus->PlayClickSound();
}

float CWorldPopupHost::GetDialogTextWidth()
{
    return m_World.m_pMenus ? m_World.m_pMenus->GetDialogTextWidth() : 0.0f;
}

// Goes together with GetTextCallbackData, which supplies the world as the callback's data.
PFN_CONTAINER_CALLBACK CWorldPopupHost::GetTextCallback()
{
    return &CHiddenObjectsWorld::DrawParticleText;
}

// The world's address as an integer, valid only while the world lives.
uintptr_t CWorldPopupHost::GetTextCallbackData()
{
    return reinterpret_cast<uintptr_t>(&m_World);
}

// Without a game state no flag is set.
uint16_t CWorldPopupHost::GetPopupTextFlags()
{
    const SGameState* gs = m_World.GameState();
    return gs ? gs->m_wPopupTextFlags : 0;
}

// The table comes from the caller, not from the world; a null one gives an empty text instead of a
// null pointer.
const char16_t* CWorldPopupHost::GetTableString(CIndexedStrings* table, int32_t index)
{
    return table ? table->Get(index) : u"";
}
