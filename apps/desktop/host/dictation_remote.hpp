#pragma once

#include <gio/gio.h>

#include <functional>

#include "tq_dictation_key/dictation_key.hpp"

namespace tq_host {

using tq_dictation_key::DictationKey;
using tq_dictation_key::DictationRequest;

/// Lets `tq_dictation_key::send_dictation_key` reach `on_key`, which runs on the main thread. Call before the
/// application registers.
void accept_dictation_keys(GApplication* application, std::function<void(DictationRequest)> on_key);

}  // namespace tq_host
