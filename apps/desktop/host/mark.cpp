#include "mark.hpp"

#include <gdk/gdk.h>

#include <cmath>
#include <format>
#include <numbers>

namespace tq_host {
namespace {

using std::numbers::pi;
using tq_desktop::DictationStatus;
using Surface = tq_base::Owned<cairo_surface_t, cairo_surface_destroy>;
using Canvas = tq_base::Owned<cairo_t, cairo_destroy>;

constexpr std::uint32_t kNight = 0x0D0F14, kPaper = 0xF2F4F8, kMint = 0x4DFFB8, kEmerald = 0x059669;
constexpr std::uint32_t kAmber = 0xF59E0B, kRose = 0xF43F5E;
constexpr int kWindowIconPixels = 128, kTrayIconPixels = 64;

/// One of the five that hang from a dome, on the 40 x 40 grid of icons/app.quelvo.desktop.svg.
struct Bar {
  double length;
  std::uint32_t colour;
};
using Bars = std::array<Bar, 5>;

Bars resting_bars(std::uint32_t ink, std::uint32_t accent) {
  return {{{21, ink}, {24, ink}, {27, accent}, {24, ink}, {21, ink}}};
}

void set_colour(cairo_t* canvas, std::uint32_t rgb) {
  cairo_set_source_rgb(canvas, (rgb >> 16) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void add_rounded_box(cairo_t* canvas, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(canvas);
  cairo_arc(canvas, x + width - radius, y + radius, radius, -pi / 2, 0);
  cairo_arc(canvas, x + width - radius, y + height - radius, radius, 0, pi / 2);
  cairo_arc(canvas, x + radius, y + height - radius, radius, pi / 2, pi);
  cairo_arc(canvas, x + radius, y + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(canvas);
}

/// On a tile, since a panel's colour need not follow the theme. `margin` is how much of the grid is cut off all round.
Surface draw_mark(int pixels, double margin, std::uint32_t tile, const Bars& bars) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels));
  const Canvas owner(cairo_create(surface.get()));
  cairo_t* canvas = owner.get();
  const double side = 40 - 2 * margin;
  cairo_scale(canvas, pixels / side, pixels / side);
  cairo_translate(canvas, -margin, -margin);
  add_rounded_box(canvas, margin, margin, side, side, side / 4);
  set_colour(canvas, tile);
  cairo_fill(canvas);

  cairo_move_to(canvas, 7, 34);
  cairo_arc(canvas, 20, 21, 13, pi, 2 * pi);
  cairo_line_to(canvas, 33, 34);
  cairo_clip(canvas);
  for (double x = 8; const Bar& bar : bars) {
    add_rounded_box(canvas, std::exchange(x, x + 5), 6, 4, bar.length, 2);
    set_colour(canvas, bar.colour);
    cairo_fill(canvas);
  }

  for (const double eye : {15, 25}) add_rounded_box(canvas, eye - 1.4, 16.8, 2.8, 4.4, 1.4);
  set_colour(canvas, tile);
  cairo_fill(canvas);
  return surface;
}

/// The colour tells the status by itself, so that a still frame does too.
Bars bars_of(const TrayIcon& icon) {
  const std::uint32_t ink = icon.on_dark ? kPaper : kNight, accent = icon.on_dark ? kMint : kEmerald;
  if (icon.status == DictationStatus::Idle) return resting_bars(ink, accent);
  if (icon.status == DictationStatus::Error) return resting_bars(ink, kRose);

  const std::uint32_t colour = icon.status == DictationStatus::Recording ? accent : kAmber;
  Bars bars = resting_bars(colour, colour);
  for (int step = icon.frame; Bar& bar : bars) {
    bar.length = 24 + 4 * std::sin(2 * pi * step / kTrayFrames);
    step -= icon.status == DictationStatus::Recording ? 3 : 1;
  }
  return bars;
}

bool write_icon(const std::filesystem::path& folder, const TrayIcon& icon) {
  const Surface picture = draw_mark(kTrayIconPixels, 4, icon.on_dark ? kNight : kPaper, bars_of(icon));
  return cairo_surface_write_to_png(picture.get(), (folder / (icon.name() + ".png")).c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

Ref<GdkPixbuf> draw_window_icon() {
  const Surface picture = draw_mark(kWindowIconPixels, 0, kNight, resting_bars(kPaper, kMint));
  return Ref<GdkPixbuf>(gdk_pixbuf_get_from_surface(picture.get(), 0, 0, kWindowIconPixels, kWindowIconPixels));
}

bool TrayIcon::is_animated() const {
  return status == DictationStatus::Recording || status == DictationStatus::Processing;
}

std::string TrayIcon::name() const {
  return std::format("quelvo-{}-{}{}", tq_base::enum_name(status), on_dark ? "dark" : "light",
                     is_animated() ? std::to_string(frame) : "");
}

bool write_tray_icons(const std::filesystem::path& folder) {
  using enum DictationStatus;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  for (const DictationStatus status : {Idle, Recording, Processing, Error}) {
    const int frames = TrayIcon{status}.is_animated() ? kTrayFrames : 1;
    for (int frame = 0; frame < frames; ++frame) {
      if (!write_icon(folder, {status, false, frame}) || !write_icon(folder, {status, true, frame})) return false;
    }
  }
  return true;
}

}  // namespace tq_host
