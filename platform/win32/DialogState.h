// The dialog layer's own state, shared by the dialog calls and the GTK window that shows a dialog. Not for
// engine code: dialogs are reached only through WinDialog.h.
#pragma once

#include "platform/win32/WinDialog.h"

#include <string>
#include <utility>
#include <vector>

namespace win32_detail
{
struct SDialogView;

struct SDialogControl
{
    HWND m_hWnd = nullptr;
    EDialogItemKind m_Kind = DIALOG_PUSH_BUTTON;
    int m_nId = IDC_STATIC;
    int m_nGroup = -1; // index of its group box among the controls
    std::u16string m_strText;
    bool m_bEnabled = true;
    UINT m_nCheck = BST_UNCHECKED;
    std::vector<std::pair<std::u16string, LPARAM>> m_Lines; // a drop-down list's lines and their data
    int m_nSelection = -1;
};

struct SDialog
{
    HWND m_hWnd = nullptr;
    std::u16string m_strCaption;
    DLGPROC m_pfProc = nullptr;
    std::vector<SDialogControl> m_Controls;
    bool m_bEnded = false;
    INT_PTR m_nResult = -1;
    SDialogView* m_pView = nullptr; // the window on the screen, while it is shown
};

// The running dialog of a handle, or null.
SDialog* LookupDialog(HWND dialog);
// A push button was pressed or the window closed (IDCANCEL): the procedure gets WM_COMMAND.
void DialogCommand(SDialog& dialog, int id);

// The window: shows the dialog and runs its loop until EndDialog; false when no window can be shown (no
// display). The view reads its controls back into the dialog before every command it sends.
bool RunDialogView(SDialog& dialog);
// The procedure changed the controls: the window shows them again.
void RefreshDialogView(SDialog& dialog);
// EndDialog was called: the loop ends.
void EndDialogView(SDialog& dialog);
// The test hooks' way into the window: a button pressed, the close box, the title of a mapped window.
void ClickDialogViewButton(SDialog& dialog, int id);
void CloseDialogView(SDialog& dialog);
std::u16string DialogViewTitle(const SDialog& dialog);
} // namespace win32_detail
