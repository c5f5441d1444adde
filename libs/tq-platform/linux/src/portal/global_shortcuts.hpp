#pragma once

#include "portal/portal_bus.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_platform::portal {

inline constexpr const char* kGlobalShortcuts = "org.freedesktop.portal.GlobalShortcuts";

/// Binds `chord` through the desktop's GlobalShortcuts portal, in a session that lasts as long as the grab, as a
/// shortcut of its own for each chord. The desktop may ask the user first, once for each chord, and may assign another
/// trigger, which the grab then names. One press and one release
/// however long the chord is held, also where the desktop repeats the press. The error says why not: also where the
/// desktop binds it to no keys. Every failure but a key that the portal can't name is `DesktopDeclined`, since the
/// desktop would put any other chord to the user in the same way. Closes first, in the desktop's back end, the
/// shortcut sessions that portals which have ended since left of ours, which would keep the keys. The desktop's
/// question stands above `parent_window`, and waits for any other that is put to the user.
tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> bind_portal_shortcut(std::shared_ptr<PortalBus> bus,
                                                                              Chord chord,
                                                                              std::function<void(ChordEdge)> handler,
                                                                              std::chrono::milliseconds time_limit,
                                                                              const ParentWindow& parent_window = {});

}  // namespace tq_platform::portal
