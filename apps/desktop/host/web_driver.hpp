#pragma once

namespace tq_host {

/// Whether WebDriver may drive the Hub: only in the tests' own build of the program, since whoever reaches the
/// inspector's port could call every command through the page. It names in WEBKIT_INSPECTOR_SERVER where it will
/// connect.
bool is_driven_by_web_driver();

}  // namespace tq_host
