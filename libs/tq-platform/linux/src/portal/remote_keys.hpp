#pragma once

#include "portal/remote_session.hpp"
#include "wayland/key_sender.hpp"

namespace tq_platform::portal {

/// Keys through the desktop's remote keyboard, for a compositor that lets no client have a virtual one. It types plain
/// ASCII only.
std::shared_ptr<wayland::KeySender> make_remote_key_sender(std::shared_ptr<RemoteSession> session);

/// Why no keys go once the user has refused the session.
inline constexpr std::string_view kRefusedKeysCaveat =
    "The desktop refused Quelvo the remote keyboard that it pastes with, so Quelvo asks no more until it restarts. To "
    "allow it, restart Quelvo and accept the desktop's question about remote control.";

}  // namespace tq_platform::portal
