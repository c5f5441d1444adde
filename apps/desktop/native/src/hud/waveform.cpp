#include "hud/waveform.hpp"

#include <algorithm>

namespace tq_native {
namespace {

constexpr float kInitialLevel = 0.1f;
constexpr float kRestingLevel = 0.08f;
constexpr float kListeningLevel = 0.15f;
constexpr float kMotionlessRecordingLevel = 0.35f;
constexpr float kLowestLevel = 0.06f;
constexpr double kBarGap = 2.5;

std::size_t bar_count_for(std::size_t level_count) {
  return level_count == 0 ? 18 : std::clamp<std::size_t>(level_count, 12, 24);
}

float target_of(std::span<const float> levels, std::size_t bar, std::size_t bar_count, bool is_recording) {
  if (levels.empty()) return is_recording ? kListeningLevel : kRestingLevel;
  const float level = levels[levels.size() * bar / bar_count];
  return level < 1 ? std::max(level, kLowestLevel) : 1;
}

float eased(float current, float target) {
  return current < target ? 0.75f * target + 0.25f * current : 0.35f * target + 0.65f * current;
}

}  // namespace

void WaveformBarsView::update(std::span<const float> levels, tq_platform::Color accent, bool is_recording,
                              bool reduce_motion) {
  accent_ = accent;
  is_recording_ = is_recording;
  const std::size_t count = bar_count_for(levels.size());
  if (count != levels_.size()) levels_.assign(count, kInitialLevel);
  if (reduce_motion) {
    std::ranges::fill(levels_, is_recording ? kMotionlessRecordingLevel : kRestingLevel);
    return;
  }
  for (std::size_t bar = 0; bar < count; ++bar) {
    levels_[bar] = eased(levels_[bar], target_of(levels, bar, count, is_recording));
  }
}

void WaveformBarsView::draw(tq_platform::Rect bounds, tq_platform::Scene& scene) const {
  const auto count = static_cast<double>(levels_.size());
  const double width = std::max((bounds.width - (count - 1) * kBarGap) / count, 2.0);
  double x = bounds.x;
  for (const double level : levels_) {
    const double height = std::max(bounds.height * level, 3.0);
    scene.shapes.emplace_back(
        tq_platform::RoundedBox{.frame = {x, bounds.center().y - height / 2, width, height},
                                .corner_radius = width / 2,
                                .fill = accent_.with_alpha(is_recording_ ? 0.45 + 0.55 * level : 0.35)});
    x += width + kBarGap;
  }
}

}  // namespace tq_native
