// Owning handles for the GLib, cairo and pango objects of the desktop layer.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <gtk/gtk.h>
#include <pango/pango.h>

#include <memory>

namespace kalvor::desktop {

// Gives up one reference; the object lives on while others hold it. As in the other deleters here,
// unique_ptr never calls this for null.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
// For memory GLib allocated, such as the strings g_get_current_dir returns.
struct GFree {
  void operator()(gpointer block) const { g_free(block); }
};
struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
// The context holds its own reference to its target surface, so either handle may go first.
struct CairoDestroy {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct FontDescriptionFree {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
// Destroys rather than unrefs: GTK itself holds a reference to a top-level window, which dropping
// one of ours would not end.
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};

using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using WidgetPtr = std::unique_ptr<GtkWidget, WidgetDestroy>;

}  // namespace kalvor::desktop
