#include "shell/SelectPlatform.h"

#include "base/FormatText.h"
#include "engine/core/Modules.h"
#include "base/Text.h"
#include "engine/world/World.h"
#include "platform/win32/WinUser.h"

#include <iterator>

namespace
{
// Resource 1002. The VIDEO group holds the renderer, resolution and colour-depth lists and two check boxes.
constexpr int kVideoGroup = 0, kAudioGroup = 6, kInputGroup = 8, kNetworkGroup = 10;
const SDialogItemTemplate kPlatformDialogItems[] = {
    {DIALOG_GROUP_BOX, IDC_STATIC, u"VIDEO", -1},
    {DIALOG_DROP_DOWN_LIST, IDC_RENDERER_LIST, u"", kVideoGroup},
    {DIALOG_DROP_DOWN_LIST, IDC_RESOLUTION_LIST, u"", kVideoGroup},
    {DIALOG_DROP_DOWN_LIST, IDC_COLOR_DEPTH_LIST, u"", kVideoGroup},
    {DIALOG_CHECK_BOX, IDC_FULLSCREEN, u"Fullscreen", kVideoGroup},
    {DIALOG_CHECK_BOX, IDC_FORCE_SETTINGS, u"Force settings", kVideoGroup},
    {DIALOG_GROUP_BOX, IDC_STATIC, u"AUDIO", -1},
    {DIALOG_DROP_DOWN_LIST, IDC_AUDIO_LIST, u"", kAudioGroup},
    {DIALOG_GROUP_BOX, IDC_STATIC, u"INPUT", -1},
    {DIALOG_DROP_DOWN_LIST, IDC_INPUT_LIST, u"", kInputGroup},
    {DIALOG_GROUP_BOX, IDC_STATIC, u"NETWORK", -1},
    {DIALOG_DROP_DOWN_LIST, IDC_NETWORK_LIST, u"", kNetworkGroup},
    {DIALOG_CHECK_BOX, IDC_DONT_ASK_AGAIN, u"Don't ask me again !", -1},
    {DIALOG_DEFAULT_PUSH_BUTTON, IDOK, u"SAVE AND LAUNCH", -1},
    {DIALOG_PUSH_BUTTON, IDCANCEL, u"EXIT", -1},
};
const SDialogTemplate kPlatformDialog = {u"VespersSDK - Select platform :", u"MS Sans Serif", 8, kPlatformDialogItems,
                                         static_cast<UINT>(std::size(kPlatformDialogItems))};

// The selection the running dialog works on.
SPlatformSelection* g_pDialogSelection = nullptr;

// A module kind's list: its descriptor table and its registry row.
struct SModuleList
{
    int m_nControl;
    const SModuleDescriptor* m_pTable;
    size_t m_nTableRows;
    EModuleKind m_Kind;
    uint16_t SPlatformSelection::*m_pId;
};
const SModuleList kModuleLists[] = {
    {IDC_RENDERER_LIST, g_RendererDescriptors, kRendererDescriptorCount, MODULE_3D, &SPlatformSelection::m_wRendererId},
    {IDC_AUDIO_LIST, g_AudioDescriptors, kAudioDescriptorCount, MODULE_AUDIO, &SPlatformSelection::m_wAudioId},
    {IDC_INPUT_LIST, g_InputDescriptors, kInputDescriptorCount, MODULE_INPUT, &SPlatformSelection::m_wInputId},
    {IDC_NETWORK_LIST, g_NetworkDescriptors, kNetworkDescriptorCount, MODULE_NETWORK,
     &SPlatformSelection::m_wNetworkId},
};

LRESULT ListMessage(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

LRESULT AddLine(HWND dialog, int id, const char16_t* text, LPARAM data)
{
    const LRESULT line = ListMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ListMessage(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(line), data);
    return line;
}

// With a world: the registered modules, by their ids, after "-Disabled-" for every kind but the renderer.
// The line of the selected id's descriptor is selected; an id without a descriptor selects none.
void FillRegisteredModules(HWND dialog, const SModuleList& list, SModuleEntry* const* registry, uint16_t selectedId)
{
    const SModuleDescriptor* wanted = FindDescriptor(list.m_pTable, list.m_nTableRows, selectedId);
    const bool withDisabled = list.m_Kind != MODULE_3D;
    if (withDisabled)
        ListMessage(dialog, list.m_nControl, CB_SETCURSEL,
                    static_cast<WPARAM>(AddLine(dialog, list.m_nControl, u"-Disabled-", 0)));
    bool selected = false;
    for (SModuleEntry* const* entry = registry; entry && *entry; ++entry)
    {
        const SModuleDescriptor* descriptor = (*entry)->m_pDescriptor;
        if (!descriptor)
            continue;
        const LRESULT line = AddLine(dialog, list.m_nControl, descriptor->m_szLongName, descriptor->m_dwId);
        if (!selected && wanted && WStrCompare(descriptor->m_szLongName, wanted->m_szLongName) == 0)
        {
            ListMessage(dialog, list.m_nControl, CB_SETCURSEL, static_cast<WPARAM>(line));
            selected = true;
        }
    }
    if (withDisabled && ListMessage(dialog, list.m_nControl, CB_GETCOUNT) == 1)
        EnableWindow(GetDlgItem(dialog, list.m_nControl), FALSE);
}

// Without a world: every row of the kind's table; the line is the row.
void FillDescriptorTable(HWND dialog, const SModuleList& list, uint16_t selectedId)
{
    for (size_t row = 0; row < list.m_nTableRows; ++row)
    {
        const LRESULT line =
            AddLine(dialog, list.m_nControl, list.m_pTable[row].m_szLongName, static_cast<LPARAM>(row));
        if (static_cast<uint16_t>(list.m_pTable[row].m_dwId) == selectedId)
            ListMessage(dialog, list.m_nControl, CB_SETCURSEL, static_cast<WPARAM>(line));
    }
}

// The size level of a resolution: how many doublings the smaller of its power-of-two sides needs to reach
// 1024.
uint32_t SizeLevel(uint32_t width, uint32_t height)
{
    auto doublings = [](uint32_t n) {
        uint32_t power = 1, k = 0;
        while (power < n)
            power <<= 1;
        while ((power << k) < 1024)
            ++k;
        return k;
    };
    const uint32_t kw = doublings(width), kh = doublings(height);
    return kw > kh ? kw : kh;
}

// "NN- label - [i,dd] level": the row from 1, the ratio height / width with its first two decimals.
void ResolutionLine(char16_t (&line)[64], size_t row)
{
    const SResolution& r = g_Resolutions[row];
    const uint32_t w = r.m_wWidth, h = r.m_wHeight;
    FormatText(line, u"%02d- %s - [%d,%d%d] %d", static_cast<int32_t>(row + 1), r.m_szLabel,
               static_cast<int32_t>(h / w), static_cast<int32_t>(h * 10 / w % 10),
               static_cast<int32_t>(h * 100 / w % 10), static_cast<int32_t>(SizeLevel(w, h)));
}

void InitDialog(HWND dialog, const SPlatformSelection& selection)
{
    const CWorld* world = selection.m_pWorld;
    for (const SModuleList& list : kModuleLists)
    {
        const uint16_t id = selection.*list.m_pId;
        if (world)
            FillRegisteredModules(dialog, list, world->m_pSharedInfos->m_pRegistry[list.m_Kind], id);
        else
            FillDescriptorTable(dialog, list, id);
    }
    for (size_t row = 0; row < kResolutionCount; ++row)
    {
        char16_t line[64];
        ResolutionLine(line, row);
        const LRESULT index = AddLine(dialog, IDC_RESOLUTION_LIST, line, static_cast<LPARAM>(row));
        if (g_Resolutions[row].m_wWidth == selection.m_wWidth && g_Resolutions[row].m_wHeight == selection.m_wHeight)
            ListMessage(dialog, IDC_RESOLUTION_LIST, CB_SETCURSEL, static_cast<WPARAM>(index));
    }
    for (size_t row = 0; row < kColorDepthCount; ++row)
    {
        const LRESULT index =
            AddLine(dialog, IDC_COLOR_DEPTH_LIST, g_ColorDepths[row].m_szLabel, static_cast<LPARAM>(row));
        if (g_ColorDepths[row].m_nBits == selection.m_nColorDepth)
            ListMessage(dialog, IDC_COLOR_DEPTH_LIST, CB_SETCURSEL, static_cast<WPARAM>(index));
    }
    CheckDlgButton(dialog, IDC_FULLSCREEN, selection.m_bFullscreen ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_FORCE_SETTINGS, selection.m_bForceSettings ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_DONT_ASK_AGAIN, selection.m_bAskMe ? BST_UNCHECKED : BST_CHECKED);

    const uint32_t flags = selection.m_dwDialogFlags;
    const struct
    {
        uint32_t m_dwFlag;
        int m_nControl;
    } disabled[] = {{DIALOG_DISABLE_DONT_ASK, IDC_DONT_ASK_AGAIN},
                    {DIALOG_DISABLE_INPUT, IDC_INPUT_LIST},
                    {DIALOG_DISABLE_AUDIO, IDC_AUDIO_LIST},
                    {DIALOG_DISABLE_NETWORK, IDC_NETWORK_LIST},
                    {DIALOG_DISABLE_RENDERER, IDC_RENDERER_LIST},
                    {DIALOG_DISABLE_RESOLUTION, IDC_RESOLUTION_LIST},
                    {DIALOG_DISABLE_COLOR_DEPTH, IDC_COLOR_DEPTH_LIST},
                    {DIALOG_DISABLE_FULLSCREEN, IDC_FULLSCREEN}};
    for (const auto& d : disabled)
        if (flags & d.m_dwFlag)
            EnableWindow(GetDlgItem(dialog, d.m_nControl), FALSE);
    if (flags & DIALOG_SAVE_AND_EXIT)
        SetDlgItemTextW(dialog, IDOK, u"SAVE AND EXIT");
}

// The row of a table list's selected line, or false when no line (or no row of the table) is selected.
bool SelectedRow(HWND dialog, int id, size_t rows, size_t* row)
{
    const LRESULT line = ListMessage(dialog, id, CB_GETCURSEL);
    if (line == CB_ERR)
        return false;
    const LRESULT data = ListMessage(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(line));
    if (data < 0 || static_cast<size_t>(data) >= rows)
        return false;
    *row = static_cast<size_t>(data);
    return true;
}

// OK: the choices into the selection. A list without a selected line gives the id 0xFFFF, which names no
// module; a resolution or depth without one keeps the selection's.
void ReadChoices(HWND dialog, SPlatformSelection& selection)
{
    selection.m_bAskMe = IsDlgButtonChecked(dialog, IDC_DONT_ASK_AGAIN) == BST_CHECKED ? 0 : 1;
    for (const SModuleList& list : kModuleLists)
    {
        // With a world a line's data is its module's id; without one the line is the table's row.
        const LRESULT line = ListMessage(dialog, list.m_nControl, CB_GETCURSEL);
        const LRESULT id =
            selection.m_pWorld ? ListMessage(dialog, list.m_nControl, CB_GETITEMDATA, static_cast<WPARAM>(line)) : line;
        selection.*list.m_pId = static_cast<uint16_t>(id);
    }
    size_t row;
    if (SelectedRow(dialog, IDC_RESOLUTION_LIST, kResolutionCount, &row))
    {
        selection.m_wWidth = g_Resolutions[row].m_wWidth;
        selection.m_wHeight = g_Resolutions[row].m_wHeight;
    }
    if (SelectedRow(dialog, IDC_COLOR_DEPTH_LIST, kColorDepthCount, &row))
        selection.m_nColorDepth = g_ColorDepths[row].m_nBits;
    selection.m_bFullscreen = IsDlgButtonChecked(dialog, IDC_FULLSCREEN) == BST_CHECKED ? 1 : 0;
    selection.m_bForceSettings = IsDlgButtonChecked(dialog, IDC_FORCE_SETTINGS) == BST_CHECKED ? 1 : 0;
}
} // namespace

INT_PTR SelectPlatformDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        g_pDialogSelection = reinterpret_cast<SPlatformSelection*>(lParam);
        if (g_pDialogSelection)
            InitDialog(dialog, *g_pDialogSelection);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDOK:
            if (g_pDialogSelection)
                ReadChoices(dialog, *g_pDialogSelection);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

RESULT SelectPlatform(SPlatformSelection* selection, CParam*, CWorld* world)
{
    if (!selection)
        return eFAILED;
    SPlatformSelection copy = *selection;
    copy.m_pWorld = world;
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, &kPlatformDialog, nullptr, SelectPlatformDlgProc,
                                                   reinterpret_cast<LPARAM>(&copy));
    g_pDialogSelection = nullptr;
    if (result != IDOK)
        return eFAILED;
    *selection = copy;
    return eOK;
}
