#pragma once

#include "portal/remote_session.hpp"
#include "wayland/key_sender.hpp"
#include "wayland/seat_keymap.hpp"

namespace tq_platform::portal {

/// Keys through the desktop's remote keyboard, for a compositor that lets no client have a virtual one. It types plain
/// ASCII only. The desktop reads its keys in the user's layout, which `layout` follows where it is known.
std::shared_ptr<wayland::KeySender> make_remote_key_sender(std::shared_ptr<RemoteSession> session,
                                                           std::shared_ptr<const wayland::SeatKeymap> layout);

/// Why no paste goes while the user's layout has no Latin letters.
inline constexpr std::string_view kLayoutWithoutPasteKeysCaveat =
    "the keyboard layout has no Latin letters, so no key gives the paste keys, Control V. To paste, add a layout with "
    "Latin letters, such as English (US), in the desktop's keyboard settings; yours can stay the one in use.";

/// Why no keys go once the user has refused the session.
inline constexpr std::string_view kRefusedKeysCaveat =
    "The desktop refused Quelvo the remote keyboard that it pastes with, so Quelvo asks no more until it restarts. To "
    "allow it, restart Quelvo and accept the desktop's question about remote control.";

}  // namespace tq_platform::portal
