#include "x11/focus.hpp"

#include "atspi/focus_finder.hpp"
#include "identity/application_identity.hpp"
#include "identity/process_identity.hpp"
#include "titled_window.hpp"
#include "tq_base/guarded.hpp"
#include "x11/windows.hpp"

namespace tq_platform::x11 {
namespace {

class DesktopFocus final : public Focus {
 public:
  DesktopFocus(const LinuxTimeLimits& limits, std::function<int()> scale) : scale_(std::move(scale)), finder_(limits) {}

  std::optional<Application> frontmost_application() override {
    return ask_active_window([this](const Connection& x, Window window) -> std::optional<Application> {
      const std::string name = class_of(x, window);
      return Application{identity::bundle_id_of(name), name.empty() ? std::nullopt : std::optional(name),
                         process_for(x, window)};
    });
  }

  std::unique_ptr<Element> focused_window(const Application& application) override {
    return ask_active_window([&](const Connection& x, Window window) -> std::unique_ptr<Element> {
      if (process_for(x, window) != application.process_id) return nullptr;
      return std::make_unique<TitledWindow>(title_of(x, window));
    });
  }

  std::unique_ptr<Element> focused_element(const Application& application) override {
    return finder_.focused_element(application.process_id);
  }

  std::optional<Rect> focused_window_frame() override {
    return ask_active_window(frame_of).transform([scale = scale_()](Rect frame) {
      return Rect{frame.x / scale, frame.y / scale, frame.width / scale, frame.height / scale};
    });
  }

 private:
  /// A window may not say, or say it as its own process namespace numbers it, as in a Flatpak sandbox. The accessible
  /// that has the focus then tells.
  std::int32_t process_for(const Connection& x, Window window) {
    const std::int32_t told = process_of(x, window);
    const auto accessible = finder_.focused_process();
    if (told <= 0) return accessible.value_or(0);
    if (accessible && *accessible != told && identity::own_process_id(*accessible) == told) return *accessible;
    return told;
  }

  template <class Question>
  std::invoke_result_t<Question, const Connection&, Window> ask_active_window(Question question) {
    const auto x = connection_.lock();
    const auto window = *x ? active_window(**x) : std::nullopt;
    if (!window) return {};
    return question(**x, *window);
  }

  const std::function<int()> scale_;
  tq_base::Guarded<std::unique_ptr<Connection>> connection_{Connection::open()};
  atspi::FocusFinder finder_;
};

}  // namespace

std::unique_ptr<Focus> make_focus(const LinuxTimeLimits& limits, std::function<int()> scale) {
  return std::make_unique<DesktopFocus>(limits, std::move(scale));
}

}  // namespace tq_platform::x11
