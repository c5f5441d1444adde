#include "web_driver.hpp"

namespace tq_host {

// A user's Quelvo offers no automation, whatever its environment says.
bool is_driven_by_web_driver() { return false; }

}  // namespace tq_host
