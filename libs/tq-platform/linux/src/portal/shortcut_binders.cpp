#include "portal/shortcut_binders.hpp"

#include "portal/global_shortcuts.hpp"
#include "tq_base/guarded.hpp"

namespace tq_platform::portal {
namespace {

using Handler = tq_base::Guarded<std::function<void()>>;

/// The portals that the binder last gave out, if it ever did. Grabs made with them hold while they run.
struct Given {
  bool ever = false;
  std::shared_ptr<const Portals> portals;
};

class ShortcutBinders final : public wayland::ChordBinders {
 public:
  ShortcutBinders(std::shared_ptr<PortalWatch> watch, std::chrono::milliseconds first_look,
                  std::chrono::milliseconds answer_limit, ParentWindow parent_window)
      : watch_(std::move(watch)),
        first_look_(first_look),
        answer_limit_(answer_limit),
        parent_window_(std::move(parent_window)) {
    watch_->follow([handler = handler_, given = given_](const std::shared_ptr<const Portals>& now) {
      // Grabs made with these portals still hold, as when one waited for them at the start: binding again could put
      // the desktop's question to the user a second time.
      if (const auto last = given->lock(); !last->ever || last->portals == now) return;
      // Held while it runs, so that once it is replaced the last one has ended.
      const auto current = handler->lock();
      if (*current) (*current)();
    });
  }

  wayland::ChordBinder current() const override {
    const auto portals = watch_->current(first_look_);
    given_->replace({.ever = true, .portals = portals});
    if (!portals || portals->shortcuts_version == 0) return nullptr;
    return [bus = portals->bus, limit = answer_limit_, parent = parent_window_](
               Chord chord, std::function<void(ChordEdge)> on_edge) {
      return bind_portal_shortcut(bus, chord, std::move(on_edge), limit, parent);
    };
  }

  void on_change(std::function<void()> handler) override { handler_->replace(std::move(handler)); }

 private:
  const std::shared_ptr<PortalWatch> watch_;
  const std::chrono::milliseconds first_look_, answer_limit_;
  const ParentWindow parent_window_;
  const std::shared_ptr<Handler> handler_ = std::make_shared<Handler>();
  const std::shared_ptr<tq_base::Guarded<Given>> given_ = std::make_shared<tq_base::Guarded<Given>>();
};

}  // namespace

std::shared_ptr<wayland::ChordBinders> make_shortcut_binders(std::shared_ptr<PortalWatch> watch,
                                                             std::chrono::milliseconds first_look,
                                                             std::chrono::milliseconds answer_limit,
                                                             ParentWindow parent_window) {
  return std::make_shared<ShortcutBinders>(std::move(watch), first_look, answer_limit, std::move(parent_window));
}

}  // namespace tq_platform::portal
