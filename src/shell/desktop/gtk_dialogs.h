// The modal GTK dialogs of the viewer, shown on the X11 display above the SDL window.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace kalvor::desktop {

// GTK set up on the X11 backend (the dialogs are tied to the SDL window by its X11 id). GTK has no shutdown;
// the object only marks where in the start-up it happens. Throws std::runtime_error without a display.
struct GtkSession {
  explicit GtkSession(const char* programName);
};

// The two filters of the open-file dialog, as new floating references.
GtkFileFilter* NewModelFilter();     // "Models (...)": every format read, any case of the extension
GtkFileFilter* New3dsFilter();       // "3ds objects (*.3ds)": any case of the extension
GtkFileFilter* NewAllFilesFilter();  // "All files (*.*)": every file, with or without a dot

// The open-file dialog titled "Open": existing files only, "3ds objects (*.3ds)" preselected, showing `folder`
// (the current directory when empty). False on cancel.
bool RunOpenFileDialog(unsigned long ownerWindow, const std::string& folder, std::string& path);

// A message titled "Error" with one OK button and no icon; returns once it is dismissed.
void RunMessageDialog(unsigned long ownerWindow, const char* text);

}  // namespace kalvor::desktop
