#pragma once

namespace tq_host {

/// When the X server goes, as at a log-out, the process must end on the spot. The sound server would then remember a
/// ducked volume. Call it after the toolkit has started.
void restore_volume_when_display_is_lost();

}  // namespace tq_host
