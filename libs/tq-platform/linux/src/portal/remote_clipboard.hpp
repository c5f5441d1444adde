#pragma once

#include "portal/remote_session.hpp"
#include "tq_platform/clipboard.hpp"

namespace tq_platform::portal {

/// The clipboard through the desktop's remote session, which reaches it without the focus. Reading the others' forms
/// waits at most `save_limit` in all.
std::shared_ptr<Clipboard> make_remote_clipboard(std::shared_ptr<RemoteSession> session,
                                                 std::chrono::milliseconds save_limit);

}  // namespace tq_platform::portal
