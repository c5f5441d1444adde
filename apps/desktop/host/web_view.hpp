#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

#include "tq_platform/main_loop.hpp"

namespace tq_host {

/// Acceleration costs over 100 MB, all day, for a page that hardly moves. Call it before any thread is started.
void prefer_software_rendering();

/// A floating view that can show the embedded Hub and nothing else. It keeps its web storage in `folder`, and has
/// loaded nothing yet. The main loop must outlive it.
WebKitWebView* make_web_view(const std::filesystem::path& folder, tq_platform::MainLoop& main_loop);

}  // namespace tq_host
