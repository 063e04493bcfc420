#include "base/Text.h"
#include "platform/win32/DialogState.h"
#include "platform/win32/Win32TestHooks.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WindowState.h"

#include <algorithm>
#include <map>

using namespace win32_detail;

namespace
{
// The running dialogs; a dialog procedure may open another one.
std::map<HWND, SDialog*>& Dialogs()
{
    static std::map<HWND, SDialog*> dialogs;
    return dialogs;
}

// Dialog and control handles come from the window layer's counter, so no handle ever means two things.
HWND NewHandle()
{
    SState& state = State();
    HWND hwnd = reinterpret_cast<HWND>(state.m_nNextHandle);
    state.m_nNextHandle += 4;
    return hwnd;
}

SDialogControl* FindControl(HWND dialog, int id)
{
    SDialog* d = LookupDialog(dialog);
    if (!d)
        return nullptr;
    for (SDialogControl& control : d->m_Controls)
        if (control.m_nId == id && id != IDC_STATIC)
            return &control;
    return nullptr;
}

// A control of any running dialog, with its dialog.
SDialogControl* FindControlByHandle(HWND hwnd, SDialog** owner = nullptr)
{
    for (auto& entry : Dialogs())
        for (SDialogControl& control : entry.second->m_Controls)
            if (control.m_hWnd == hwnd && hwnd)
            {
                if (owner)
                    *owner = entry.second;
                return &control;
            }
    return nullptr;
}

// After the procedure changed controls, the window follows.
void Changed(HWND dialog)
{
    if (SDialog* d = LookupDialog(dialog); d && d->m_pView)
        RefreshDialogView(*d);
}

LRESULT ListMessage(SDialogControl& list, UINT message, WPARAM wParam, LPARAM lParam)
{
    const size_t count = list.m_Lines.size();
    const bool inList = wParam < count;
    switch (message)
    {
    case CB_ADDSTRING:
        list.m_Lines.emplace_back(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", 0);
        return static_cast<LRESULT>(count);
    case CB_GETCOUNT:
        return static_cast<LRESULT>(count);
    case CB_GETCURSEL:
        return list.m_nSelection >= 0 ? list.m_nSelection : CB_ERR;
    case CB_RESETCONTENT:
        list.m_Lines.clear();
        list.m_nSelection = -1;
        return 0;
    case CB_SETCURSEL:
        list.m_nSelection = inList ? static_cast<int>(wParam) : -1;
        return inList ? static_cast<LRESULT>(wParam) : CB_ERR;
    case CB_GETITEMDATA:
        return inList ? list.m_Lines[wParam].second : CB_ERR;
    case CB_SETITEMDATA:
        if (!inList)
            return CB_ERR;
        list.m_Lines[wParam].second = lParam;
        return TRUE;
    default:
        return 0;
    }
}
} // namespace

SDialog* win32_detail::LookupDialog(HWND dialog)
{
    auto found = Dialogs().find(dialog);
    return found == Dialogs().end() ? nullptr : found->second;
}

void win32_detail::DialogCommand(SDialog& dialog, int id)
{
    if (dialog.m_bEnded)
        return;
    HWND control = nullptr;
    for (const SDialogControl& c : dialog.m_Controls)
        if (c.m_nId == id)
            control = c.m_hWnd;
    const HWND hwnd = dialog.m_hWnd;
    dialog.m_pfProc(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
    Changed(hwnd);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE, const SDialogTemplate* dialogTemplate, HWND, DLGPROC dialogProc,
                                LPARAM initParam)
{
    if (!dialogTemplate || !dialogProc || (dialogTemplate->m_nItems && !dialogTemplate->m_pItems))
        return -1;
    SDialog dialog;
    dialog.m_hWnd = NewHandle();
    dialog.m_strCaption = dialogTemplate->m_szCaption ? dialogTemplate->m_szCaption : u"";
    dialog.m_pfProc = dialogProc;
    for (UINT i = 0; i < dialogTemplate->m_nItems; ++i)
    {
        const SDialogItemTemplate& item = dialogTemplate->m_pItems[i];
        SDialogControl control;
        control.m_hWnd = NewHandle();
        control.m_Kind = item.m_Kind;
        control.m_nId = item.m_nId;
        // A group is a group box that comes before the control.
        const bool grouped = item.m_nGroup >= 0 && static_cast<UINT>(item.m_nGroup) < i &&
                             dialogTemplate->m_pItems[item.m_nGroup].m_Kind == DIALOG_GROUP_BOX;
        control.m_nGroup = grouped ? item.m_nGroup : -1;
        control.m_strText = item.m_szText ? item.m_szText : u"";
        dialog.m_Controls.push_back(std::move(control));
    }
    Dialogs()[dialog.m_hWnd] = &dialog;
    dialogProc(dialog.m_hWnd, WM_INITDIALOG, 0, initParam);
    if (!dialog.m_bEnded)
    {
        if (PFN_DIALOG_HOOK hook = State().m_pfDialogHook)
            hook(dialog.m_hWnd);
        else if (!RunDialogView(dialog))
            dialog.m_nResult = -1;
    }
    Dialogs().erase(dialog.m_hWnd);
    return dialog.m_bEnded ? dialog.m_nResult : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    SDialog* d = LookupDialog(dialog);
    if (!d)
        return FALSE;
    d->m_bEnded = true;
    d->m_nResult = result;
    if (d->m_pView)
        EndDialogView(*d);
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    SDialogControl* control = FindControl(dialog, id);
    return control ? control->m_hWnd : nullptr;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    SDialogControl* control = FindControl(dialog, id);
    if (!control)
        return 0;
    if (control->m_Kind != DIALOG_DROP_DOWN_LIST)
        return CB_ERR;
    const LRESULT result = ListMessage(*control, message, wParam, lParam);
    if (message == CB_ADDSTRING || message == CB_RESETCONTENT || message == CB_SETCURSEL)
        Changed(dialog);
    return result;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    SDialogControl* control = FindControl(dialog, id);
    if (!control || control->m_Kind != DIALOG_CHECK_BOX)
        return FALSE;
    control->m_nCheck = check ? BST_CHECKED : BST_UNCHECKED;
    Changed(dialog);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    SDialogControl* control = FindControl(dialog, id);
    return control && control->m_Kind == DIALOG_CHECK_BOX ? control->m_nCheck : BST_UNCHECKED;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    SDialogControl* control = FindControl(dialog, id);
    if (!control)
        return FALSE;
    control->m_strText = text ? text : u"";
    Changed(dialog);
    return TRUE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount)
{
    SDialogControl* control = FindControl(dialog, id);
    if (!text || maxCount <= 0)
        return 0;
    return static_cast<UINT>(WStrCopy(text, static_cast<size_t>(maxCount), control ? control->m_strText.c_str() : u""));
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    SDialog* owner = nullptr;
    SDialogControl* control = FindControlByHandle(hwnd, &owner);
    if (!control)
        return FALSE;
    const BOOL wasDisabled = control->m_bEnabled ? FALSE : TRUE;
    control->m_bEnabled = enable != FALSE;
    Changed(owner->m_hWnd);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    SDialogControl* control = FindControlByHandle(hwnd);
    return control && control->m_bEnabled ? TRUE : FALSE;
}

void win32_test::ClickDialogButton(HWND dialog, int id)
{
    SDialog* d = LookupDialog(dialog);
    if (!d)
        return;
    if (d->m_pView)
        ClickDialogViewButton(*d, id);
    else
        DialogCommand(*d, id);
}

void win32_test::CloseDialog(HWND dialog)
{
    SDialog* d = LookupDialog(dialog);
    if (!d)
        return;
    if (d->m_pView)
        CloseDialogView(*d);
    else
        DialogCommand(*d, IDCANCEL);
}

std::vector<std::u16string> win32_test::GetDialogListLines(HWND dialog, int id)
{
    std::vector<std::u16string> lines;
    if (SDialogControl* control = FindControl(dialog, id))
        for (const auto& line : control->m_Lines)
            lines.push_back(line.first);
    return lines;
}

std::u16string win32_test::GetDialogWindowTitle(HWND dialog)
{
    SDialog* d = LookupDialog(dialog);
    return d && d->m_pView ? DialogViewTitle(*d) : std::u16string();
}
