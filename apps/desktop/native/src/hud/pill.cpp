#include "hud/pill.hpp"

#include <algorithm>
#include <cmath>
#include <format>
#include <utility>

namespace tq_native {
namespace {

using namespace tq_platform;
using tq_types::DictationMode;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kCharcoal{0.06, 0.06, 0.06, 1};
constexpr Color kRed{1, 0.27, 0.23, 1};
constexpr Color kAmber{0.98, 0.75, 0.14, 1};
constexpr Color kOrange{1, 0.62, 0.04, 1};

constexpr Font kBadgeFont{12, Font::Weight::Semibold};
constexpr Font kProviderFont{12, Font::Weight::Medium, true};
constexpr Font kPreviewFont{12.5};

constexpr double kSideInset = 14;
constexpr double kTopInset = 10;
constexpr double kItemSpacing = 8;
constexpr double kLineSpacing = 6;
constexpr double kRowHeight = 24;
constexpr double kStatusHeight = 16;
constexpr double kBadgeHeight = 18;
constexpr double kMinBadgeWidth = 62;
constexpr double kDotSize = 8;
constexpr double kMeterWidth = 128;
constexpr double kMaxPreviewWidth = 420;

constexpr std::string_view kShieldText = "Shield";

struct ModeLook {
  std::string_view badge_title;
  Color color;
};

ModeLook look_of(DictationMode mode) {
  switch (mode) {
    case DictationMode::Dictate: return {"Dictate", {0.39, 0.82, 1, 1}};
    case DictationMode::Whisper: return {"Whisper", {0.37, 0.36, 0.9, 1}};
    case DictationMode::Command: return {"Command", {0.75, 0.35, 0.95, 1}};
    case DictationMode::Scribe: return {"Scribe", {0.25, 0.78, 0.88, 1}};
    case DictationMode::Developer: return {"Dev", {0.19, 0.82, 0.35, 1}};
  }
  std::unreachable();
}

std::string status_text(const HudRenderState& state) {
  if (state.is_recording) return "Recording";
  return state.is_processing ? "Processing" : "Ready";
}

Color dot_color(const HudRenderState& state) {
  if (state.is_recording) return kRed;
  return state.is_processing ? kAmber : look_of(state.mode).color;
}

RoundedBox background(Rect frame, DisplayOptions options) {
  const bool opaque = options.reduce_transparency || options.increase_contrast;
  return {.frame = frame,
          .corner_radius = 20,
          .fill = kCharcoal.with_alpha(opaque ? 1 : 0.88),
          .border_width = 1,
          .border = kWhite.with_alpha(opaque ? 0.8 : 0.3)};
}

Label preview(const HudRenderState& state, Rect frame) {
  return {.frame = frame,
          .text = state.streaming_preview,
          .font = kPreviewFont,
          .color = kWhite.with_alpha(state.is_final_preview ? 1 : 0.78),
          .max_lines = 2,
          .truncates_head = true,
          .accessibility_label = "Dictation preview"};
}

/// Cuts the next item's frame, centred vertically, from the left of what remains of a row.
Rect take_from(Rect& row, double width, double height) {
  const Rect item{row.x, row.center().y - height / 2, width, height};
  row.x += width + kItemSpacing;
  row.width -= width + kItemSpacing;
  return item;
}

}  // namespace

Scene HudPillContentView::apply(const HudRenderState& state, double width, double height) {
  const DisplayOptions options = display_.options();
  const ModeLook look = look_of(state.mode);
  waveform_.update(state.waveform_levels, look.color, state.is_recording, options.reduce_motion);

  Scene scene{.accessibility_label = "Quelvo dictation status",
              .accessibility_value = std::format("{}, {}.", look.badge_title, status_text(state))};
  scene.shapes.emplace_back(background({0, 0, width, height}, options));
  const Rect row{kSideInset, kTopInset, width - 2 * kSideInset, kRowHeight};
  add_top_row(state, row, scene);
  const Rect status{row.x, row.bottom() + kLineSpacing, row.width, kStatusHeight};
  scene.shapes.emplace_back(Label{.frame = status, .text = status_text(state), .font = kBadgeFont, .color = kWhite});
  if (!state.streaming_preview.empty()) {
    const double top = status.bottom() + kLineSpacing;
    scene.shapes.emplace_back(
        preview(state, {row.x, top, std::min(row.width, kMaxPreviewWidth), height - kTopInset - top}));
  }
  return scene;
}

void HudPillContentView::add_top_row(const HudRenderState& state, Rect row, Scene& scene) const {
  const auto width_of = [&](std::string_view text, Font font) { return std::ceil(display_.text_width(text, font)); };
  auto& shapes = scene.shapes;
  shapes.emplace_back(RoundedBox{take_from(row, kDotSize, kDotSize), kDotSize / 2, dot_color(state)});

  const auto [title, color] = look_of(state.mode);
  const std::string badge_text = std::format(" {} ", title);
  const Rect badge = take_from(row, std::max(width_of(badge_text, kBadgeFont), kMinBadgeWidth), kBadgeHeight);
  shapes.emplace_back(RoundedBox{badge, 6, color.with_alpha(0.28)});
  shapes.emplace_back(Label{.frame = badge,
                            .text = badge_text,
                            .font = kBadgeFont,
                            .color = kWhite,
                            .centered = true,
                            .accessibility_label = std::format("Mode: {}", title)});

  waveform_.draw(take_from(row, kMeterWidth, kRowHeight), scene);

  // A long provider name gives way to the shield.
  const double shield_width = width_of(kShieldText, kBadgeFont);
  const double room = std::max(row.width - (state.privacy_shield_active ? shield_width + kItemSpacing : 0), 0.0);
  const std::string& provider = state.active_provider_label;
  shapes.emplace_back(Label{.frame = take_from(row, std::min(width_of(provider, kProviderFont), room), kBadgeHeight),
                            .text = provider,
                            .font = kProviderFont,
                            .color = kWhite.with_alpha(0.75),
                            .accessibility_label = "Provider: " + provider});
  if (!state.privacy_shield_active) return;
  shapes.emplace_back(Label{.frame = take_from(row, shield_width, kBadgeHeight),
                            .text = std::string(kShieldText),
                            .font = kBadgeFont,
                            .color = kOrange,
                            .accessibility_label = "Privacy Shield active"});
}

}  // namespace tq_native
