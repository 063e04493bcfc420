// The game's one menu dialog: the 101 item templates and the 35 pages (0 to 34) made of them, the button mesh
// with every button picture, the items' texts and part buttons, the in-game button bar that the main menu and
// the mini-games show outside the dialog, and the credits logos (Menus.cpp); the item codes, the back, next
// and previous transitions, the text-entry pages and the web-scoring steps (MenusInput.cpp).
#pragma once

#include "game/interface/MenuDialog.h"

#include <cstdint>

class C3DTexture;
class CHiddenObjectsWorld;
struct SGameState;
struct SProfileData;

// The in-game buttons' answer when none was hit, and the credits logos' answer.
constexpr uint32_t MENU_INGAME_NONE = 30;
constexpr uint32_t MENU_CREDITS_NONE = 101;
// The button mesh's cells.
constexpr uint32_t kMenuCellCount = 43;
// The most items a page holds (the languages page: twelve).
constexpr uint32_t kMenuPageItemsMax = 16;

// The pages (0 to 34) the world and the handlers show by number.
enum EMenuPage : int32_t
{
    MENU_PAGE_MAIN = 0,
    MENU_PAGE_INGAME = 1,
    MENU_PAGE_MODES = 2,
    MENU_PAGE_QUIT = 3,
    MENU_PAGE_OPTIONS = 4,
    MENU_PAGE_INGAME_OPTIONS = 5,
    MENU_PAGE_PLAYERS = 6,
    MENU_PAGE_RESET_PLAYER = 7,
    MENU_PAGE_RESET_NORMAL = 8,
    MENU_PAGE_RESET_TIMED = 9,
    MENU_PAGE_RESTART_NORMAL = 10,
    MENU_PAGE_RESTART_TIMED = 11,
    MENU_PAGE_MESSAGE = 12,
    MENU_PAGE_PLAYER_NAME = 13,
    MENU_PAGE_WEB_LOGIN = 14,
    MENU_PAGE_WEB_PASSWORD = 15,
    MENU_PAGE_WEB_EMAIL = 16,
    MENU_PAGE_WEB_ASK_ACCOUNT = 17,
    MENU_PAGE_WEB_ASK_SEND = 18,
    MENU_PAGE_LOG_OUT = 19,
    MENU_PAGE_WEB_ACCOUNT = 20,
    MENU_PAGE_WEB_SENDING = 21,
    MENU_PAGE_WEB_CONNECTING = 22,
    MENU_PAGE_WEB_ERROR = 29,
    MENU_PAGE_LANGUAGES = 34,
    MENU_PAGE_COUNT = 35,
};

// The characters a text-entry page (13 to 16) takes, in order, and how many of them; null and 12 for
// other pages.
const char16_t* MenuEntryCharacters(int32_t page);
uint32_t MenuEntryMaxLength(int32_t page);

class CMenus : public CMenuDialog
{
  public:
    explicit CMenus(SSharedInfos* sharedInfos);
    ~CMenus() override;

    // The base body, then the 101 string indexes of the templates; eFAILED when it is short (nothing then
    // changes).
    RESULT ReadRaw(CStream* stream) override;
    // The MENU_DIALOG keys, the two frames, the slider, every button texture, the button mesh and the
    // in-game bar; eFAILED when a texture or renderer object is missing.
    RESULT Load() override;
    // Every texture it loaded, both of its containers, then the dialog's parts.
    RESULT Unload() override;
    // Clears the request; the page's elements and its navigation buttons (shown again as the page has them:
    // the world's other screens use the same four buttons) update.
    void Update() override;
    // Draws the page and its navigation buttons, then reacts: sliders while the button is held, the code of
    // a click, typed characters on the text-entry pages, the web-scoring steps, the click sound.
    void Render() override;

    // ---- The pages ----
    void OnBack() override;
    void OnTextEntered() override;
    void OnNext() override;
    void OnPrev() override;
    const SMenuItem* GetPageItems(uint32_t* count) override;
    void GetNavButtons(C3DContainer* nav) override;
    RESULT GetItemText(const SMenuItem& item, char16_t* out, uint32_t size, uint8_t sizing) override;
    // The prompts and the entry box wrap between the previous and the close buttons.
    uint16_t GetItemWidth(const SMenuItem& item) override;
    uint16_t GetItemLines(const SMenuItem& item) override;
    // 0.6 on the main menu, else 0.5.
    float GetItemScale() override;
    D3DVECTOR GetItemOffset(int32_t icon) override;
    // Music and sound volume (-1 without an audio module), brightness / 255; -1 for other items.
    float GetSliderValue(const SMenuItem& item) override;
    void CreateItemButton(uint32_t part, const SMenuItem& item, C3DObjectContainer* element) override;
    void GetNavButtonObject(uint32_t id, C3DObjectContainer* element) override;

    // ---- The in-game button bar, outside the dialog ----
    virtual void HideIngameButtons();
    // Bits: 0 the collection button 21 (else bit 1 its centred copy 22) and 2 the edition badge 23, while
    // no text is typed; 6 and 7 the social buttons 27 and 28 on the main menu; 3 the pause button 24 and 4
    // the platform logo 25 always.
    virtual void ShowIngameButtons(uint32_t flags);
    virtual void ShowIngameButtonList(const uint32_t* codes, uint32_t count);
    virtual void UpdateIngameButtons();
    virtual void RenderIngameButtons();
    // The button clicked this frame, else 30.
    virtual uint32_t GetIngameButtonHit();
    // The mini-games' button pictures, loaded on first use and freed by them.
    virtual RESULT LoadGamesButtonTexture();
    virtual void FreeGamesButtonTexture();

    // ---- The credits ----
    // The three logos and the version line; nothing when loaded already.
    virtual RESULT LoadCredits();
    virtual void FreeCredits();
    // The logo clicked this frame (6, 7, 8), else 101.
    virtual uint32_t GetCreditsHit();
    virtual void RenderCredits();

    // The display text of a record: its time as "(%02d:%02d:%02d)" (a started game's play time, one
    // second ahead; else the best time; 00:00:00 for none), encoded for the paged font.
    void FormatPlayTime(SProfileData& record);

    // ---- Codes and text entry ----
    // Acts on an item code (the code table); false for a code the table does not name.
    bool HandleCode(uint32_t code);
    // The text-entry pages' handlers, given the entry buffer.
    void SetProfileName(const char16_t* text);
    void SetWebLogin(const char16_t* text);
    void SetWebPassword(const char16_t* text);
    void SetWebEmail(const char16_t* text);
    // Queues every unsent result (with a network module) and shows the sending page.
    void SendScores();

    // Web-scoring request state: 0 idle, 1-3 the account request, 4-6 the score requests.
    uint32_t m_dwWebRequestState = 0;

  protected:
    void FormatEntry(const char16_t* entry, char16_t* out, uint32_t capacity) override;

    CHiddenObjectsWorld* Game() const;
    SGameState* State() const;
    // The template's string (or "MISSING STRING !!!").
    const char16_t* ItemString(int32_t id) const;
    bool HasNetwork() const;
    // The web-scoring steps of Render.
    void StepWebScoring();
    // The sliders while the button is held; true when an element lies under press and pointer.
    bool DragSliders();
    void RememberSlider(uint32_t slider, float value);
    void ClearScoringRequest();
    void SetCurrentSlot(uint32_t slot);
    void AddItem(uint32_t id, uint32_t extraParts = 0, int32_t code = -1, int32_t look = -1);
    void AddModeButton(uint32_t mode);
    // One cell of the button mesh: its half size and the texture area (u0, v0) to (u1, v1).
    void SetCell(uint32_t cell, float a, float b, float u0, float v0, float u1, float v1);
    // A button of a container: one cell of the mesh with its texture, at a place, with a half size (none
    // for 0); hidden or shown.
    C3DObjectContainer* AddButton(C3DContainer* parent, uint32_t id, C3DTexture* texture, uint32_t cell, float x,
                                  float y, float halfWidth, float halfHeight, uint8_t visible);
    C3DTexture* LoadPackerTexture(const char16_t* section, const char16_t* key, const char16_t* defaultName);
    RESULT LoadTextures();
    RESULT BuildIngameButtons();
    void ReadDeveloperNames();
    void ReleaseTexture(C3DTexture*& texture);

    // Textures.
    C3DTexture* m_pFrameTextures[9] = {};
    C3DTexture* m_pNavigationTexture = nullptr;
    C3DTexture* m_pCollectionTexture = nullptr;
    C3DTexture* m_pEditionTexture = nullptr;
    C3DTexture* m_pProfilesTexture = nullptr;
    C3DTexture* m_pModesTexture = nullptr;
    C3DTexture* m_pLanguagesTexture = nullptr;
    C3DTexture* m_pCreditsLogos[3] = {}; // made on demand
    C3DTexture* m_pPlatformLogo = nullptr;
    C3DTexture* m_pGamesTexture = nullptr;  // empty until first use
    C3DTexture* m_pSocialTexture = nullptr; // only with a social page
    C3DContainer* m_pCredits = nullptr;
    C3DContainer* m_pIngameButtons = nullptr;
    float m_fBigHalfWidth = 1.0f;
    float m_fCreditsHalfSize = 1.0f;
    float m_fCollectionHalfWidth = 1.0f, m_fCollectionHalfHeight = 1.0f;
    float m_fEditionHalfWidth = 1.0f, m_fEditionHalfHeight = 1.0f;
    float m_fLogoHalfWidth = 1.0f, m_fLogoHalfHeight = 1.0f;
    // The sliders' values when the click sound last played, spacing the clicks while dragging.
    float m_SliderClicks[3] = {};
    // DEVELOPER PROFILE_NAME_1, _2, _1_STAR, _2_STAR.
    char16_t m_szDeveloperNames[4][33] = {};
    SMenuItem m_PageItems[kMenuPageItemsMax] = {};
    uint32_t m_dwPageItems = 0;
};
