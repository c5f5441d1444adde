#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tq_types/personalization.hpp"

namespace tq_pipeline {

/// When a text loses its single final period. Work chat is the category that always does.
struct TrailingPeriodPolicy {
  bool enabled = true;
  bool also_social = true;
  /// Also without a tone profile.
  bool everywhere = false;
};

/// Applies the profile's emoji, formality and casing rules and the period policy. Line breaks and indentation stay;
/// the ends are trimmed.
std::string apply_tone_post_rules(std::string_view text, const std::optional<tq_types::ToneProfile>& tone,
                                  const TrailingPeriodPolicy& policy);

}  // namespace tq_pipeline
