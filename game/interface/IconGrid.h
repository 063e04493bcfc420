// The base of the two icon-grid screens (more games, more bonus): a paged grid of icons cut from one picture,
// each with its title under it, above the menus' navigation buttons. It builds the icon quads (one group of
// the grid object per item), lays the shown items out in pages that fit the screen, and switches pages; the
// derived screens give the items, their texts and what a click does.
//
// Screen layout: the root container holds one container per page; a page holds one container per item (hit
// by its index), and the item its shadow, its icon and its title.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class C3DContainer;
class C3DEngine;
class C3DObject;
class CHiddenObjectsWorld;
class CIndexedStrings;
class CPopupText;

// What the items of both screens share.
struct SIconGridItem
{
    char16_t m_szTitle[260];
    int32_t m_nColumn; // the item's cell in the picture
    int32_t m_nRow;
    uint8_t m_bEnabled; // shown
};

// What a layout is made from.
struct SIconGridMetrics
{
    float m_fPictureWidth, m_fPictureHeight; // w, h: the picture's texels
    uint32_t m_dwColumns, m_dwRows;          // C, R: its cells across and down
    float m_fTitleWidth, m_fTitleHeight;     // TW, TH: the largest title
    float m_fTextHeight;                     // the world's text height
    float m_fScreenWidth, m_fScreenHeight;   // W, H
    float m_fNavigationBand;                 // B: the screen below the navigation row
};

// A layout: the quads' half size, the slot size, the slots of a page, the pages and where a page stands.
struct SIconGridLayout
{
    float m_fCellHalfWidth, m_fCellHalfHeight; // cw, ch
    float m_fSlotWidth, m_fSlotHeight;         // SW, SH
    uint32_t m_dwAcross, m_dwDown, m_dwPerPage;
    uint32_t m_dwPageCount;
    float m_fPageX, m_fPageY;
};

// The layout of shown items; false when a page would hold no slot (a cell or a title wider than the screen,
// no room above the navigation band, or no cells).
bool ComputeIconGridLayout(const SIconGridMetrics& metrics, uint32_t shown, SIconGridLayout& layout);

class CIconGrid : public CWorldComponent
{
  public:
    explicit CIconGrid(SSharedInfos* sharedInfos);
    CIconGrid(const CIconGrid&) = delete;
    CIconGrid& operator=(const CIconGrid&) = delete;
    // Deletes the popup and the strings; the renderer releases what it lists.
    ~CIconGrid() override;

    // Builds the screen with the texts of language (12: without texts); eFAILED when it cannot.
    virtual RESULT Load(uint32_t language) = 0;
    using CWorldComponent::Load;
    // Free; 0.
    RESULT Unload() override;
    // The containers, the grid object, the popup, the strings and the items.
    virtual void Free();
    // Item index, or null beyond the items.
    virtual SIconGridItem* GetItem(uint32_t index) = 0;
    // Only page is visible (nothing beyond the pages), placed at once.
    virtual void ShowPage(uint32_t page);

    uint32_t GetItemCount() const
    {
        return m_dwItemCount;
    }
    uint32_t GetCurrentPage() const
    {
        return m_dwCurrentPage;
    }
    uint32_t GetPageCount() const
    {
        return m_dwPageCount;
    }
    const SIconGridLayout& GetLayout() const
    {
        return m_Layout;
    }
    C3DContainer* GetRoot() const
    {
        return m_pRoot;
    }
    C3DObject* GetGridObject() const
    {
        return m_pGrid;
    }
    CPopupText* GetPopup() const
    {
        return m_pPopup;
    }
    CIndexedStrings* GetStrings() const
    {
        return m_pStrings;
    }

  protected:
    CHiddenObjectsWorld* Game() const;
    C3DEngine* Renderer() const;
    // The world's text size (the game text), and that size for the titles (0.75 of it).
    float TitleScaleX() const;
    float TitleScaleY() const;

    // Reads "strings/_strings.<code><part>" in the form of the world's font into the strings object; without
    // a language code (12) the strings stay empty. false when the file is missing (logged with missing when
    // it is given) or refused.
    bool ReadStrings(uint32_t language, const char16_t* part, const char16_t* missing);
    // The string of index with the strings manager's line symbol turned into line feeds, into title.
    void TakeTitle(int32_t index, char16_t* title) const;
    // Keeps the largest title measured so far.
    void MeasureTitle(const char16_t* title);
    // The popup, the grid object of count items and the root container.
    RESULT Init(uint32_t count);
    // Loads the picture onto the grid object: section key TEXTURE_FILE_NAME_<PLATFORM>.
    RESULT LoadPicture(const char16_t* section, const char16_t* keyPrefix, const char16_t* defaultName);
    // Lays out the first shown enabled items of count over columns x rows cells; eFAILED when a page holds
    // no slot or a container cannot be made.
    RESULT Layout(uint32_t shown, uint32_t columns, uint32_t rows);
    // The item container under a click this frame (press and release on it), or -1.
    int32_t ClickedItem() const;
    // The previous and next pages for the navigation code; true when the page changed.
    bool TurnPage(uint32_t navigation);

    uint32_t m_dwItemCount = 0;
    uint32_t m_dwCurrentPage = 0;
    uint32_t m_dwPageCount = 0;
    int32_t m_nUnused = -1;
    CPopupText* m_pPopup = nullptr;
    C3DObject* m_pGrid = nullptr;
    C3DContainer* m_pRoot = nullptr;
    CIndexedStrings* m_pStrings = nullptr;
    float m_fTitleWidth = 0.0f, m_fTitleHeight = 0.0f;
    SIconGridLayout m_Layout = {};

  private:
    RESULT FillPage(C3DContainer* page, uint32_t& next, uint32_t count, const SIconGridLayout& layout);
};
