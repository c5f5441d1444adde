#include "exports/runtime.hpp"

namespace tq_native {

BridgeRuntime* BridgeRuntime::shared() {
  const tq_platform::Backend* backend = tq_platform::installed_backend();
  if (!backend) return nullptr;
  // Never freed: queued tasks and audio threads may still use it while the process exits.
  static auto* const runtime = new BridgeRuntime{*backend};
  return runtime;
}

}  // namespace tq_native
