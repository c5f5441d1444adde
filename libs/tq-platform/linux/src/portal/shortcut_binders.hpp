#pragma once

#include "portal/portal_watch.hpp"
#include "wayland/keyboard.hpp"

namespace tq_platform::portal {

/// Binds through the shortcuts portal whenever the desktop's portals run and have one, and tells of each coming and
/// going. Waits at most `first_look` for the portals to be known, and `answer_limit` for the desktop to bind. The
/// desktop's question to the user stands above `parent_window`.
std::shared_ptr<wayland::ChordBinders> make_shortcut_binders(std::shared_ptr<PortalWatch> watch,
                                                             std::chrono::milliseconds first_look,
                                                             std::chrono::milliseconds answer_limit,
                                                             ParentWindow parent_window = {});

}  // namespace tq_platform::portal
