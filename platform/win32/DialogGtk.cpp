// The window of a dialog: a GTK 3 window whose widgets mirror the dialog's controls. The controls stay the
// truth: the widgets are filled from them whenever the procedure changed something, and read back into them
// before every command the window sends.
#include "base/Text.h"
#include "platform/win32/DialogState.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WindowState.h"

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

namespace win32_detail
{
struct SDialogView
{
    GtkWidget* m_pWindow = nullptr;
    GMainLoop* m_pLoop = nullptr;
    std::vector<GtkWidget*> m_Widgets; // one per control, in the dialog's order (a group box: its frame)
    guint m_nShownSource = 0;          // the idle call of the shown hook, while it is pending
    bool m_bShown = false;
};
} // namespace win32_detail

using namespace win32_detail;

namespace
{
// GTK starts once per process. It must not set the process locale: the engine's number parsing and
// formatting expect the C locale.
bool EnsureGtk()
{
    static bool tried = false, ready = false;
    if (!tried)
    {
        tried = true;
        gtk_disable_setlocale();
        ready = gtk_init_check(nullptr, nullptr) != FALSE;
    }
    return ready;
}

void ViewToControls(SDialog& dialog)
{
    SDialogView& view = *dialog.m_pView;
    for (size_t i = 0; i < dialog.m_Controls.size(); ++i)
    {
        SDialogControl& control = dialog.m_Controls[i];
        GtkWidget* widget = view.m_Widgets[i];
        if (control.m_Kind == DIALOG_DROP_DOWN_LIST)
            control.m_nSelection = gtk_combo_box_get_active(GTK_COMBO_BOX(widget));
        else if (control.m_Kind == DIALOG_CHECK_BOX)
            control.m_nCheck = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? BST_CHECKED : BST_UNCHECKED;
    }
}

void ControlsToView(SDialog& dialog)
{
    SDialogView& view = *dialog.m_pView;
    for (size_t i = 0; i < dialog.m_Controls.size(); ++i)
    {
        const SDialogControl& control = dialog.m_Controls[i];
        GtkWidget* widget = view.m_Widgets[i];
        const std::string text = Utf16ToUtf8(control.m_strText);
        gtk_widget_set_sensitive(widget, control.m_bEnabled);
        switch (control.m_Kind)
        {
        case DIALOG_PUSH_BUTTON:
        case DIALOG_DEFAULT_PUSH_BUTTON:
            gtk_button_set_label(GTK_BUTTON(widget), text.c_str());
            break;
        case DIALOG_CHECK_BOX:
            gtk_button_set_label(GTK_BUTTON(widget), text.c_str());
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), control.m_nCheck == BST_CHECKED);
            break;
        case DIALOG_DROP_DOWN_LIST: {
            GtkComboBoxText* list = GTK_COMBO_BOX_TEXT(widget);
            gtk_combo_box_text_remove_all(list);
            for (const auto& line : control.m_Lines)
                gtk_combo_box_text_append_text(list, Utf16ToUtf8(line.first).c_str());
            gtk_combo_box_set_active(GTK_COMBO_BOX(widget), control.m_nSelection);
            break;
        }
        case DIALOG_GROUP_BOX:
            gtk_frame_set_label(GTK_FRAME(widget), text.c_str());
            break;
        }
    }
}

// The window's commands: the controls take the widgets' state, then the procedure hears of it.
void Command(SDialog& dialog, int id)
{
    if (!dialog.m_pView)
        return;
    ViewToControls(dialog);
    DialogCommand(dialog, id);
}

void OnClicked(GtkButton* button, gpointer data)
{
    Command(*static_cast<SDialog*>(data), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "grim-control-id")));
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    Command(*static_cast<SDialog*>(data), IDCANCEL);
    return TRUE; // the window goes when the dialog ends
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    Command(*static_cast<SDialog*>(data), IDCANCEL);
    return TRUE;
}

gboolean OnShownIdle(gpointer data)
{
    SDialog& dialog = *static_cast<SDialog*>(data);
    if (dialog.m_pView)
        dialog.m_pView->m_nShownSource = 0;
    if (PFN_DIALOG_HOOK hook = State().m_pfDialogShownHook)
        hook(dialog.m_hWnd);
    return G_SOURCE_REMOVE;
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data)
{
    SDialog& dialog = *static_cast<SDialog*>(data);
    SDialogView& view = *dialog.m_pView;
    if (!view.m_bShown)
    {
        view.m_bShown = true;
        view.m_nShownSource = g_idle_add(OnShownIdle, &dialog);
    }
    return FALSE;
}

// The widgets: group boxes become frames holding their controls, push buttons go to the row at the bottom.
void BuildWindow(SDialog& dialog, SDialogView& view)
{
    view.m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(view.m_pWindow);
    gtk_window_set_title(window, Utf16ToUtf8(dialog.m_strCaption).c_str());
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_container_set_border_width(GTK_CONTAINER(window), 10);

    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    GtkWidget* body = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(buttons), 6);
    gtk_box_pack_start(GTK_BOX(outer), body, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(outer), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), outer);

    std::map<int, GtkWidget*> groupBodies; // by the group box's index
    GtkWidget* defaultButton = nullptr;
    for (size_t i = 0; i < dialog.m_Controls.size(); ++i)
    {
        const SDialogControl& control = dialog.m_Controls[i];
        auto group = groupBodies.find(control.m_nGroup);
        GtkWidget* parent = group != groupBodies.end() ? group->second : body;
        GtkWidget* widget = nullptr;
        switch (control.m_Kind)
        {
        case DIALOG_GROUP_BOX: {
            widget = gtk_frame_new(nullptr);
            GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
            gtk_container_set_border_width(GTK_CONTAINER(inner), 6);
            gtk_container_add(GTK_CONTAINER(widget), inner);
            groupBodies[static_cast<int>(i)] = inner;
            gtk_box_pack_start(GTK_BOX(parent), widget, FALSE, FALSE, 0);
            break;
        }
        case DIALOG_DROP_DOWN_LIST:
            widget = gtk_combo_box_text_new();
            gtk_box_pack_start(GTK_BOX(parent), widget, FALSE, FALSE, 0);
            break;
        case DIALOG_CHECK_BOX:
            widget = gtk_check_button_new_with_label("");
            gtk_box_pack_start(GTK_BOX(parent), widget, FALSE, FALSE, 0);
            break;
        case DIALOG_PUSH_BUTTON:
        case DIALOG_DEFAULT_PUSH_BUTTON:
            widget = gtk_button_new_with_label("");
            g_object_set_data(G_OBJECT(widget), "grim-control-id", GINT_TO_POINTER(control.m_nId));
            g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &dialog);
            gtk_box_pack_start(GTK_BOX(buttons), widget, FALSE, FALSE, 0);
            if (control.m_Kind == DIALOG_DEFAULT_PUSH_BUTTON && !defaultButton)
                defaultButton = widget;
            break;
        }
        view.m_Widgets.push_back(widget);
    }
    if (defaultButton)
    {
        gtk_widget_set_can_default(defaultButton, TRUE);
        gtk_window_set_default(window, defaultButton);
    }
    g_signal_connect(view.m_pWindow, "delete-event", G_CALLBACK(OnDelete), &dialog);
    g_signal_connect(view.m_pWindow, "key-press-event", G_CALLBACK(OnKeyPress), &dialog);
    g_signal_connect(view.m_pWindow, "map-event", G_CALLBACK(OnMapped), &dialog);
}
} // namespace

bool win32_detail::RunDialogView(SDialog& dialog)
{
    if (!EnsureGtk())
        return false;
    SDialogView view;
    dialog.m_pView = &view;
    BuildWindow(dialog, view);
    ControlsToView(dialog);
    gtk_widget_show_all(view.m_pWindow);
    view.m_pLoop = g_main_loop_new(nullptr, FALSE);
    if (!dialog.m_bEnded)
        g_main_loop_run(view.m_pLoop);
    if (view.m_nShownSource)
        g_source_remove(view.m_nShownSource);
    dialog.m_pView = nullptr;
    gtk_widget_destroy(view.m_pWindow);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    g_main_loop_unref(view.m_pLoop);
    return true;
}

void win32_detail::RefreshDialogView(SDialog& dialog)
{
    if (dialog.m_pView)
        ControlsToView(dialog);
}

void win32_detail::EndDialogView(SDialog& dialog)
{
    if (dialog.m_pView && dialog.m_pView->m_pLoop)
        g_main_loop_quit(dialog.m_pView->m_pLoop);
}

void win32_detail::ClickDialogViewButton(SDialog& dialog, int id)
{
    if (!dialog.m_pView)
        return;
    for (size_t i = 0; i < dialog.m_Controls.size(); ++i)
    {
        const EDialogItemKind kind = dialog.m_Controls[i].m_Kind;
        if (dialog.m_Controls[i].m_nId == id && (kind == DIALOG_PUSH_BUTTON || kind == DIALOG_DEFAULT_PUSH_BUTTON))
        {
            gtk_button_clicked(GTK_BUTTON(dialog.m_pView->m_Widgets[i]));
            return;
        }
    }
}

void win32_detail::CloseDialogView(SDialog& dialog)
{
    if (dialog.m_pView)
        gtk_window_close(GTK_WINDOW(dialog.m_pView->m_pWindow));
}

std::u16string win32_detail::DialogViewTitle(const SDialog& dialog)
{
    if (!dialog.m_pView || !gtk_widget_get_mapped(dialog.m_pView->m_pWindow))
        return std::u16string();
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog.m_pView->m_pWindow));
    return Utf8ToUtf16(title ? title : "");
}
