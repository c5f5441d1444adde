#pragma once

#include "portal/remote_session.hpp"
#include "tq_platform/clipboard.hpp"

namespace tq_platform::portal {

/// The clipboard through the desktop's remote session, which reaches it without the focus. Reading the others' forms
/// waits at most `save_limit` in all.
std::shared_ptr<Clipboard> make_remote_clipboard(std::shared_ptr<RemoteSession> session,
                                                 std::chrono::milliseconds save_limit);

/// `remote` while the session has portals to work with, else `without_portals`.
std::shared_ptr<Clipboard> make_clipboard_while_portals(std::shared_ptr<RemoteSession> session,
                                                        std::shared_ptr<Clipboard> remote,
                                                        std::shared_ptr<Clipboard> without_portals);

}  // namespace tq_platform::portal
