#pragma once

#include "portal/remote_session.hpp"
#include "wayland/key_sender.hpp"

namespace tq_platform::portal {

/// Keys through the desktop's remote keyboard, for a compositor that lets no client have a virtual one. It types plain
/// ASCII only.
std::shared_ptr<wayland::KeySender> make_remote_key_sender(std::shared_ptr<RemoteSession> session);

}  // namespace tq_platform::portal
