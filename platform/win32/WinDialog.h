// Modal dialog boxes and their controls, shaped like the Win32 dialog calls the program makes: a dialog
// procedure receives WM_INITDIALOG and WM_COMMAND, and works its controls through the dialog-item calls.
// The program's one dialog is the platform dialog.
//
// There are no resource files: a dialog is described by a template in code and shown with
// DialogBoxIndirectParamW. The controls live here, so a dialog procedure runs the same with or without a
// display; the window on the screen is a GTK 3 window that mirrors them (SDL2 has no widgets). Push buttons
// sit at the bottom in template order, every other control below its group box, if it has one, or in the
// dialog's body.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Messages.
constexpr UINT WM_INITDIALOG = 0x0110; // lParam: DialogBoxIndirectParamW's initParam
constexpr UINT WM_COMMAND = 0x0111;    // wParam: MAKEWPARAM(control id, notification); lParam: the control
constexpr WORD BN_CLICKED = 0;

// Drop-down list messages (SendDlgItemMessageW).
constexpr UINT CB_ADDSTRING = 0x0143; // lParam: the text; the new line's index
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147; // the selected line, CB_ERR for none
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;   // wParam: the line; one outside the list selects none and gives CB_ERR
constexpr UINT CB_GETITEMDATA = 0x0150; // wParam: the line; its data, CB_ERR for a line outside the list
constexpr UINT CB_SETITEMDATA = 0x0151; // wParam: the line, lParam: the data
constexpr LRESULT CB_ERR = -1;

// Check boxes.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// The id a control has when nothing refers to it by id (group boxes).
constexpr int IDC_STATIC = -1;

enum EDialogItemKind
{
    DIALOG_PUSH_BUTTON,
    DIALOG_DEFAULT_PUSH_BUTTON, // Enter presses it
    DIALOG_CHECK_BOX,           // checks and unchecks itself when clicked
    DIALOG_DROP_DOWN_LIST,
    DIALOG_GROUP_BOX,
};

struct SDialogItemTemplate
{
    EDialogItemKind m_Kind;
    int m_nId;
    LPCWSTR m_szText;
    int m_nGroup; // index in the template of the group box the control sits in; -1 for none
};

struct SDialogTemplate
{
    LPCWSTR m_szCaption;
    LPCWSTR m_szFontName; // the look of the host's dialogs wins; kept for the description
    WORD m_wFontSize;
    const SDialogItemTemplate* m_pItems;
    UINT m_nItems;
};

// Makes the dialog and its controls, sends WM_INITDIALOG with initParam and runs the dialog modally until
// its procedure calls EndDialog; the value given to EndDialog, or -1 when the dialog could not be shown (no
// display, a bad template).
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const SDialogTemplate* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam);
// Ends a running dialog with result; FALSE for a handle that is no running dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

// The control with the id, or null.
HWND GetDlgItem(HWND dialog, int id);
// The drop-down list messages above to a control; 0 for other messages, CB_ERR for a control that is no list.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// Copies at most maxCount - 1 characters and a terminator; the number copied.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount);
// Dialog controls only: disabled ones take no input. EnableWindow returns whether it was disabled before.
BOOL EnableWindow(HWND control, BOOL enable);
BOOL IsWindowEnabled(HWND control);
