#include "shell/desktop/label_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <stdexcept>

namespace kalvor::desktop {
namespace {

constexpr double ScreenDpiFallback = 96.0;

// The font GTK widgets use by default ("Sans 10" unless the desktop settings say otherwise).
FontDescriptionPtr DefaultGtkFont() {
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
  const GCharPtr owned(name);
  return FontDescriptionPtr(pango_font_description_from_string(owned ? owned.get() : "Sans 10"));
}

}  // namespace

LabelPainter::LabelPainter(uint32_t* strip, int width, int height)
    : strip_(strip),
      width_(width),
      stripPixels_(static_cast<size_t>(width) * height),
      surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(strip), CAIRO_FORMAT_RGB24,
                                                   width, height, width * 4)),
      cairo_(cairo_create(surface_.get())),
      layout_(pango_cairo_create_layout(cairo_.get())) {
  if (cairo_status(cairo_.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot draw the label");
  PangoContext* context = pango_layout_get_context(layout_.get());
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen != nullptr ? gdk_screen_get_resolution(screen) : -1.0;
  pango_cairo_context_set_resolution(context, dpi > 0 ? dpi : ScreenDpiFallback);
  if (screen != nullptr) pango_cairo_context_set_font_options(context, gdk_screen_get_font_options(screen));
  pango_layout_context_changed(layout_.get());
  const FontDescriptionPtr font = DefaultGtkFont();
  pango_layout_set_font_description(layout_.get(), font.get());
  pango_layout_set_single_paragraph_mode(layout_.get(), TRUE);
  pango_layout_set_ellipsize(layout_.get(), PANGO_ELLIPSIZE_END);
}

void LabelPainter::Draw(int x, int y, const char* text, size_t length) {
  const bool sameLabel = x == drawnX_ && y == drawnY_ && text_.compare(0, std::string::npos, text, length) == 0;
  if (settled_ && sameLabel) return;
  if (text_.compare(0, std::string::npos, text, length) != 0 || x != drawnX_) {
    text_.assign(text, length);
    pango_layout_set_width(layout_.get(), std::max(width_ - x, 1) * PANGO_SCALE);
    pango_layout_set_text(layout_.get(), text_.data(), static_cast<int>(text_.size()));
    pango_layout_get_pixel_extents(layout_.get(), nullptr, &extents_);
  }
  before_.assign(strip_, strip_ + stripPixels_);
  cairo_t* cr = cairo_.get();
  cairo_surface_mark_dirty(surface_.get());  // the strip may have been written directly since the last label
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, x + extents_.x, y + extents_.y, extents_.width, extents_.height);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout_.get());
  cairo_surface_flush(surface_.get());
  // The drawing is a function of the strip's pixels: once it maps them onto themselves, so does every
  // repetition. Until then (ink outside the box blends over what is there) each one is drawn.
  settled_ = std::equal(before_.begin(), before_.end(), strip_);
  drawnX_ = x;
  drawnY_ = y;
}

}  // namespace kalvor::desktop
