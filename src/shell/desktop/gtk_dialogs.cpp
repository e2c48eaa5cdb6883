#include "shell/desktop/gtk_dialogs.h"

#include <gdk/gdkx.h>

#include <initializer_list>
#include <stdexcept>

#include "shell/desktop/gtk_handles.h"

namespace kalvor::desktop {
namespace {

GtkFileFilter* NewFilter(const char* name, std::initializer_list<const char*> patterns) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  for (const char* pattern : patterns) gtk_file_filter_add_pattern(filter, pattern);
  return filter;
}

// Keeps the dialog above the SDL window (which GTK knows only by its X11 id) and brings it to the front.
void ShowAbove(GtkWidget* dialog, unsigned long ownerWindow) {
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_widget_realize(dialog);
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (GDK_IS_X11_DISPLAY(display) && ownerWindow != 0) {
    GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, ownerWindow);
    if (owner != nullptr) {
      gdk_window_set_transient_for(gtk_widget_get_window(dialog), owner);
      g_object_unref(owner);
    }
  }
  gtk_window_present(GTK_WINDOW(dialog));
}

// Destroys the dialog and lets GTK finish with it, so that it has really left the screen on return.
void CloseDialog(WidgetPtr& dialog) {
  GdkDisplay* display = gtk_widget_get_display(dialog.get());
  dialog.reset();
  gdk_display_sync(display);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

// GTK patterns are case-sensitive; the bracket form also takes upper and mixed case.
GtkFileFilter* NewModelFilter() {
  return NewFilter("Models (*.3ds, *.obj, *.stl, *.ply, *.gltf, *.glb)",
                   {"*.[3][Dd][Ss]", "*.[Oo][Bb][Jj]", "*.[Ss][Tt][Ll]", "*.[Pp][Ll][Yy]", "*.[Gg][Ll][Tt][Ff]",
                    "*.[Gg][Ll][Bb]"});
}
GtkFileFilter* New3dsFilter() { return NewFilter("3ds objects (*.3ds)", {"*.[3][Dd][Ss]"}); }
// "*.*" would hide files without a dot, which the name promises to show.
GtkFileFilter* NewAllFilesFilter() { return NewFilter("All files (*.*)", {"*"}); }

GtkSession::GtkSession(const char* programName) {
  g_set_prgname(programName);
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the X11 display for GTK");
  // The viewer writes nothing to disk: no entry in the recent-files list for the chosen model.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
}

bool RunOpenFileDialog(unsigned long ownerWindow, const std::string& folder, std::string& path) {
  WidgetPtr dialog(gtk_file_chooser_dialog_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                               GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  const GCharPtr here(g_get_current_dir());
  gtk_file_chooser_set_current_folder(chooser, folder.empty() ? here.get() : folder.c_str());
  GtkFileFilter* models = NewModelFilter();  // floating: the chooser takes both
  gtk_file_chooser_add_filter(chooser, models);
  gtk_file_chooser_add_filter(chooser, New3dsFilter());
  gtk_file_chooser_add_filter(chooser, NewAllFilesFilter());
  gtk_file_chooser_set_filter(chooser, models);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_ACCEPT);
  ShowAbove(dialog.get(), ownerWindow);

  bool chosen = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog.get())) == GTK_RESPONSE_ACCEPT) {
    const GCharPtr name(gtk_file_chooser_get_filename(chooser));
    if (name) {
      path = name.get();
      chosen = true;
    }
  }
  CloseDialog(dialog);
  return chosen;
}

void RunMessageDialog(unsigned long ownerWindow, const char* text) {
  WidgetPtr dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", text));
  gtk_window_set_title(GTK_WINDOW(dialog.get()), "Error");
  ShowAbove(dialog.get(), ownerWindow);
  gtk_dialog_run(GTK_DIALOG(dialog.get()));
  CloseDialog(dialog);
}

}  // namespace kalvor::desktop
