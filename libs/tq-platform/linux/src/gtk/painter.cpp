#include "gtk/painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tq_base/unicode.hpp"

namespace tq_platform::gtk {
namespace {

/// More than any label can show. A dictation may be far longer, and is laid out at every frame.
constexpr std::size_t most_visible_chars = 400;

void set_color(cairo_t* canvas, Color color) {
  cairo_set_source_rgba(canvas, color.red, color.green, color.blue, color.alpha);
}

PangoWeight weight_of(const Font& font) {
  switch (font.weight) {
    case Font::Weight::Regular: return PANGO_WEIGHT_NORMAL;
    case Font::Weight::Medium: return PANGO_WEIGHT_MEDIUM;
    case Font::Weight::Semibold: return PANGO_WEIGHT_SEMIBOLD;
  }
  std::unreachable();
}

void set_text(PangoLayout* layout, std::string_view text) {
  pango_layout_set_text(layout, tq_base::to_utf8_lossy(text).c_str(), -1);
}

/// Pango's own ellipsis takes from the start of the last line, which is the middle of the text.
void drop_head_to_fit(PangoLayout* layout, std::string_view text, int max_lines) {
  if (pango_layout_get_line_count(layout) <= max_lines) return;
  const auto is_too_long_from = [&](std::string_view first) {
    set_text(layout, "…" + std::string(tq_base::trim_start({first.begin(), std::string_view(text).end()})));
    return pango_layout_get_line_count(layout) > max_lines;
  };
  const auto characters = tq_base::split_graphemes(text);
  const auto first = std::ranges::partition_point(characters, is_too_long_from);
  is_too_long_from(first == characters.end() ? text.substr(text.size()) : *first);
}

}  // namespace

void add_rounded_rectangle(cairo_t* canvas, Rect frame, double radius) {
  constexpr double quarter = std::numbers::pi / 2;
  radius = std::max(0.0, std::min({radius, frame.width / 2, frame.height / 2}));
  cairo_new_sub_path(canvas);
  cairo_arc(canvas, frame.right() - radius, frame.y + radius, radius, -quarter, 0);
  cairo_arc(canvas, frame.right() - radius, frame.bottom() - radius, radius, 0, quarter);
  cairo_arc(canvas, frame.x + radius, frame.bottom() - radius, radius, quarter, 2 * quarter);
  cairo_arc(canvas, frame.x + radius, frame.y + radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(canvas);
}

Painter::Painter() : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
  // Coloured fringes show on a translucent background, and hinted widths would differ between scales.
  const tq_base::Owned<cairo_font_options_t, cairo_font_options_destroy> options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_.get(), options.get());
  pango_context_set_round_glyph_positions(context_.get(), FALSE);
}

Ref<PangoLayout> Painter::lay_out(std::string_view text, const Font& font) const {
  const tq_base::Owned<PangoFontDescription, pango_font_description_free> description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font.monospaced ? "monospace" : "Inter,sans-serif");
  pango_font_description_set_weight(description.get(), weight_of(font));
  pango_font_description_set_absolute_size(description.get(), font.size * PANGO_SCALE);
  Ref<PangoLayout> layout(pango_layout_new(context_.get()));
  pango_layout_set_font_description(layout.get(), description.get());
  set_text(layout.get(), text);
  return layout;
}

double Painter::text_width(std::string_view text, const Font& font) const {
  int width = 0;
  pango_layout_get_pixel_size(lay_out(text, font).get(), &width, nullptr);
  return width;
}

void Painter::paint(cairo_t* canvas, const Scene& scene) const {
  for (const auto& shape : scene.shapes) {
    cairo_save(canvas);
    std::visit([&](const auto& one) { paint(canvas, one); }, shape);
    cairo_restore(canvas);
  }
}

void Painter::paint(cairo_t* canvas, const RoundedBox& box) const {
  add_rounded_rectangle(canvas, box.frame, box.corner_radius);
  set_color(canvas, box.fill);
  cairo_fill(canvas);
  if (box.border_width <= 0) return;

  const auto [x, y, width, height] = box.frame;
  const double inset = box.border_width / 2;
  add_rounded_rectangle(canvas, {x + inset, y + inset, width - 2 * inset, height - 2 * inset},
                        box.corner_radius - inset);
  set_color(canvas, box.border);
  cairo_set_line_width(canvas, box.border_width);
  cairo_stroke(canvas);
}

void Painter::paint(cairo_t* canvas, const Label& label) const {
  const auto text = (label.truncates_head ? tq_base::last_chars : tq_base::first_chars)(label.text, most_visible_chars);
  const auto owned_layout = lay_out(text, label.font);
  PangoLayout* layout = owned_layout.get();
  pango_layout_set_width(layout, pango_units_from_double(label.frame.width));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, label.centered ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  if (label.truncates_head) {
    drop_head_to_fit(layout, text, label.max_lines);
  } else {
    pango_layout_set_height(layout, -label.max_lines);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }

  int height = 0;
  pango_layout_get_size(layout, nullptr, &height);
  const double baseline = pango_units_to_double(pango_layout_get_baseline(layout));
  const double top = label.frame.center().y - pango_units_to_double(height) / 2;
  cairo_rectangle(canvas, label.frame.x, label.frame.y, label.frame.width, label.frame.height);
  cairo_clip(canvas);
  cairo_move_to(canvas, label.frame.x, std::round(top + baseline) - baseline);
  set_color(canvas, label.color);
  pango_cairo_show_layout(canvas, layout);
}

}  // namespace tq_platform::gtk
