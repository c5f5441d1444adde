#include "tq_platform/backend.hpp"

#include <atomic>
#include <tuple>

#include "tq_base/clock.hpp"

namespace tq_platform {
namespace {

// Never freed: workers and audio threads may still use it while the process exits.
constinit std::atomic<const Backend*> installed = nullptr;

}  // namespace

std::shared_ptr<tq_base::Clock> Backend::machine_clock() {
  return {&tq_base::system_clock(), [](tq_base::Clock*) {}};
}

bool install_backend(Backend backend) {
  auto candidate = std::make_unique<const Backend>(std::move(backend));
  const Backend* none = nullptr;
  if (!installed.compare_exchange_strong(none, candidate.get())) return false;
  std::ignore = candidate.release();
  return true;
}

const Backend* installed_backend() { return installed; }

}  // namespace tq_platform
