#include "x11/focus.hpp"

#include "atspi/focus_finder.hpp"
#include "tq_base/guarded.hpp"
#include "x11/application_identity.hpp"
#include "x11/windows.hpp"

namespace tq_platform::x11 {
namespace {

/// All that the X server knows of a window's contents is its title.
class TitledWindow final : public Element {
 public:
  explicit TitledWindow(std::optional<std::string> title) : title_(std::move(title)) {}

  std::optional<std::string> text(Attribute attribute) override {
    return attribute == Attribute::Title ? title_ : std::nullopt;
  }
  bool is_protected() override { return false; }
  std::unique_ptr<Element> parent() override { return nullptr; }
  std::optional<Utf16Range> selected_range() override { return std::nullopt; }
  TextWrite replace_selection(std::string_view) override { return TextWrite::NotWritten; }

 private:
  const std::optional<std::string> title_;
};

class DesktopFocus final : public Focus {
 public:
  DesktopFocus(const LinuxTimeLimits& limits, std::function<int()> scale) : scale_(std::move(scale)), finder_(limits) {}

  std::optional<Application> frontmost_application() override {
    return ask_active_window([](const Connection& x, Window window) -> std::optional<Application> {
      const std::string name = class_of(x, window);
      return Application{bundle_id_of(name), name.empty() ? std::nullopt : std::optional(name), process_of(x, window)};
    });
  }

  std::unique_ptr<Element> focused_window(const Application& application) override {
    return ask_active_window([&](const Connection& x, Window window) -> std::unique_ptr<Element> {
      if (process_of(x, window) != application.process_id) return nullptr;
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
