#pragma once

#include <string>
#include <string_view>

#include "tq_base/result.hpp"
#include "tq_base/url.hpp"

namespace tq_app_context {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kHudWindow = "hud";

/// Who answers a page's call.
enum class Service { Application, Events, HideWindow, OpenUrl };

/// A command that begins "plugin:" is the host's, and needs a grant for the calling window. Every other is the
/// application's, and open to all. The error is the refusal as the page gets it.
tq_base::Result<Service, std::string> authorize(std::string_view window_label, std::string_view command);

/// The address to hand to the desktop, if the opener's scope has it.
tq_base::Result<tq_base::Url, std::string> url_to_open(std::string_view text);

}  // namespace tq_app_context
