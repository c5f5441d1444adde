#pragma once

#include "gtk/desktop_settings.hpp"

namespace tq_platform::gtk {

std::unique_ptr<Display> make_display(std::shared_ptr<const DesktopSettings> settings);

}  // namespace tq_platform::gtk
