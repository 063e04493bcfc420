// The game's menu dialog: its pages, the navigation buttons, the in-game button bar and the credits logos.
// Until the menus arrive it shows no page, names no request and draws nothing.
#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/WorldComponent.h"

#include <cstdint>

class CStream;
struct SProfileData;

// The navigation buttons' codes, and the answer when none was hit.
constexpr uint32_t MENU_NAV_PREVIOUS = 996;
constexpr uint32_t MENU_NAV_NEXT = 997;
constexpr uint32_t MENU_NAV_NEXT_TEXT = 998;
constexpr uint32_t MENU_NAV_CLOSE = 999;
constexpr uint32_t MENU_NAV_NONE = 4;
// The in-game buttons' answer when none was hit, and the credits logos' answer.
constexpr uint32_t MENU_INGAME_NONE = 30;
constexpr uint32_t MENU_CREDITS_NONE = 101;

class CMenus : public CWorldComponent
{
  public:
    explicit CMenus(SSharedInfos* sharedInfos) : CWorldComponent(sharedInfos)
    {
    }

    // The dialog's raw body ("%s_menu_dialog.raw").
    virtual RESULT ReadRaw(CStream* stream);
    RESULT Load() override;
    RESULT Unload() override;
    // Clears the request, then the page's items update.
    void Update() override;
    void Render() override;
    // Builds and lays out a page (0 to 34).
    virtual void ShowPage(int32_t page);
    virtual void PlayClickSound();
    virtual RESULT LoadSound();

    // The navigation buttons.
    virtual void HideNavButtons();
    virtual void ShowNavButtons(uint8_t previous, uint8_t next, uint8_t close);
    virtual void UpdateNavButtons();
    virtual void RenderNavButtons();
    // 996 to 999 for a button (or its key) this frame, else 4.
    virtual uint32_t GetNavButtonHit();

    // The in-game button bar outside the dialog.
    virtual void HideIngameButtons();
    virtual void ShowIngameButtons(uint32_t flags);
    virtual void UpdateIngameButtons();
    virtual void RenderIngameButtons();
    // The button under the press and the pointer this frame, else 30.
    virtual uint32_t GetIngameButtonHit();
    // Shows the listed buttons of the bar (the mini-games' codes).
    virtual void ShowIngameButtonList(const uint32_t* codes, uint32_t count);
    // The mini-games' button pictures, loaded on first use and freed by them.
    virtual RESULT LoadGamesButtonTexture();
    virtual void FreeGamesButtonTexture();

    // The credits logos.
    virtual RESULT LoadCredits();
    virtual void FreeCredits();
    virtual uint32_t GetCreditsHit();
    virtual void RenderCredits();

    // The width of the text inside the dialog.
    virtual float GetDialogTextWidth();
    // The display text of a record: its time as "(%02d:%02d:%02d)".
    void FormatPlayTime(SProfileData& record);

    int32_t m_nCurrentPage = -1;
    int32_t m_nRequest = -1; // the item code asking the world to act; -1 after every Update
};
