#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace tq_platform {

/// Tells of each key binding that the compositor runs, as it runs it, and so before the process that the binding's
/// command starts has even begun. sway tells its clients so on its socket. Ends with the object.
class CompositorBindings {
 public:
  virtual ~CompositorBindings() = default;
};

/// Null where the compositor tells nothing of its bindings. `on_run` gets each binding's command, on a thread of its
/// own.
std::unique_ptr<CompositorBindings> watch_compositor_bindings(std::function<void(std::string_view command)> on_run);

}  // namespace tq_platform
