#include "web_driver.hpp"

#include "tq_base/environment.hpp"

namespace tq_host {

bool is_driven_by_web_driver() { return tq_base::environment_variable("WEBKIT_INSPECTOR_SERVER").has_value(); }

}  // namespace tq_host
