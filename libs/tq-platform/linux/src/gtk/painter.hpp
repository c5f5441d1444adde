#pragma once

#include <pango/pangocairo.h>

#include <string_view>

#include "glib_handles.hpp"
#include "tq_platform/scene.hpp"

namespace tq_platform::gtk {

/// Paints scenes with Cairo and Pango.
class Painter {
 public:
  Painter();

  double text_width(std::string_view text, const Font& font) const;
  void paint(cairo_t* canvas, const Scene& scene) const;

 private:
  Ref<PangoLayout> lay_out(std::string_view text, const Font& font) const;
  void paint(cairo_t* canvas, const RoundedBox& box) const;
  void paint(cairo_t* canvas, const Label& label) const;

  Ref<PangoContext> context_;
};

void add_rounded_rectangle(cairo_t* canvas, Rect frame, double radius);

}  // namespace tq_platform::gtk
