#pragma once

#include "state/app_state.hpp"

namespace tq_desktop {

/// `$XDG_DATA_HOME/app.quelvo.desktop`, by default under `~/.local/share`.
TqResult<std::filesystem::path> application_data_dir();

/// `AppState::init` on the sealed vault in the data directory, in the place of `options.key_store`. When that fails it
/// tries a store in memory, and if that fails too, gives the first error.
TqResult<std::unique_ptr<AppState>> open_app_state(StateOptions options);

/// What the user must be told about a state that runs on a store in memory.
std::optional<std::string> start_up_warning(const AppState& state);

}  // namespace tq_desktop
