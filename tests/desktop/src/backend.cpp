#include "tq_desktop_rig/backend.hpp"

#include <glib.h>

#include <future>

#include "tq_base/owned.hpp"
#include "tq_platform/main_loop.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {

void with_linux_backend(const std::function<void()>& body, const tq_platform::LinuxTimeLimits& limits,
                        std::string_view app_id) {
  if (!tq_platform::install_backend(tq_test::must(tq_platform::make_linux_backend(limits, app_id)))) {
    tq_test::abandon("a back end is already installed: run each desktop test in a process of its own");
  }
  bool done = false;
  auto outcome = std::async(std::launch::async, [&] {
    const tq_base::ScopeExit end_loop([&] { tq_platform::installed_backend()->main_loop->post([&] { done = true; }); });
    body();
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  outcome.get();
}

tq_platform::LinuxTimeLimits patient_limits() {
  constexpr std::chrono::seconds kLong(20);
  return {kLong, kLong, kLong, kLong, kLong, kLong};
}

}  // namespace tq_desktop_rig
