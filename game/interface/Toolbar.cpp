#include "game/interface/Toolbar.h"

#include <algorithm>

void CToolbar::UpdateMenubarButtons()
{
}

void CToolbar::RenderFrame()
{
}

void CToolbar::RenderObjects()
{
}

void CToolbar::RenderMenubarBackground()
{
}

void CToolbar::RenderMenubar()
{
}

void CToolbar::LayoutTexts()
{
}

uint32_t CToolbar::GetObjectCount()
{
    uint32_t count = 0;
    for (const SToolbarEntry& entry : m_Entries)
        count += entry.m_dwCount;
    return count;
}

RESULT CToolbar::SetHeightMode(uint32_t mode)
{
    if (mode == m_dwHeightMode || mode > 1)
        return eFAILED;
    m_dwHeightMode = mode;
    return eOK;
}

void CToolbar::ClearObjects()
{
    m_Entries.clear();
    m_dwRunningCount = 0;
}

void CToolbar::AddObject(uint32_t key, uint16_t scene, uint16_t group, const float* size, uint8_t)
{
    const float width = size ? size[0] : 0.0f, height = size ? size[1] : 0.0f;
    auto entry =
        std::find_if(m_Entries.begin(), m_Entries.end(), [&](const SToolbarEntry& e) { return e.m_dwKey == key; });
    if (entry != m_Entries.end())
    {
        entry->m_fPictureWidth = std::max(entry->m_fPictureWidth, width);
        entry->m_fPictureHeight = std::max(entry->m_fPictureHeight, height);
        ++entry->m_dwCount;
    }
    else
        m_Entries.push_back(SToolbarEntry{1, 0, key, scene, group, width, height});
    Reveal();
}

bool CToolbar::RemoveObject(uint32_t key, uint8_t)
{
    auto entry =
        std::find_if(m_Entries.begin(), m_Entries.end(), [&](const SToolbarEntry& e) { return e.m_dwKey == key; });
    if (entry == m_Entries.end())
    {
        ResetScroll();
        return false;
    }
    if (entry->m_dwCount > 0)
        --entry->m_dwCount;
    if (entry->m_dwCount != 0)
        return false;
    m_Entries.erase(entry);
    Reveal();
    return m_Entries.empty();
}

uint8_t CToolbar::GetObjectState(uint32_t key) const
{
    for (const SToolbarEntry& entry : m_Entries)
        if (entry.m_dwKey == key)
            return entry.m_bShown;
    return 0;
}

void CToolbar::MarkObjectFound(uint32_t)
{
}

void CToolbar::ResetScroll()
{
}

void CToolbar::RenderUiString(int32_t)
{
}

void CToolbar::RenderMenubarButton(uint32_t, const float*)
{
}

void CToolbar::Update()
{
    Reveal();
}

void CToolbar::Reveal()
{
    m_dwRunningCount = 0;
    for (size_t i = 0; i < m_Entries.size() && i < m_dwRevealLimit; ++i)
    {
        m_Entries[i].m_bShown = 1;
        ++m_dwRunningCount;
    }
}

RESULT CToolbar::OnMouseDown(float, float)
{
    return eFAILED;
}

RESULT CToolbar::OnMouseMove(float, float, const float*)
{
    return eFAILED;
}

RESULT CToolbar::OnMouseUp(float, float)
{
    return eFAILED;
}

RESULT CToolbar::OnClick()
{
    return eFAILED;
}

RESULT CToolbar::HitTest(float, float)
{
    return eFAILED;
}
