#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

#include "tq_platform/main_loop.hpp"

namespace tq_host {

/// Sets environment variables, so call it before any thread is started.
void keep_web_views_light();

/// Takes out of the environment what would open the web view to a remote inspector, which any local program could
/// reach, unless WebDriver drives this build. Sets environment variables, so call it before any thread is started.
void keep_remote_inspectors_out();

/// A floating view that can show the embedded Hub and nothing else. It keeps its web storage in `folder`, and has
/// loaded nothing yet. The main loop must outlive it.
WebKitWebView* make_web_view(const std::filesystem::path& folder, tq_platform::MainLoop& main_loop);

}  // namespace tq_host
