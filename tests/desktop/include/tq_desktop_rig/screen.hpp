#pragma once

#include <chrono>

#include "tq_desktop_rig/programs.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop_rig {

struct WindowFrame {
  int x = 0, y = 0, width = 0, height = 0;

  bool operator==(const WindowFrame&) const = default;
};

/// An X server of its own with a window manager, which this process and its children use while it lives.
class Screen {
 public:
  static constexpr int width = 1280, height = 800;

  Screen();
  ~Screen();

  /// Keys by their X names, each alone and in order: `press({"Control_L", "space"})`. Gives the moment that they were
  /// sent to the server.
  std::chrono::steady_clock::time_point press(const std::vector<std::string>& keys) const;
  void release(const std::vector<std::string>& keys) const;
  /// Presses all the keys, then lets them go, the last one first.
  void tap(const std::vector<std::string>& keys) const;
  void click(int x, int y) const;
  /// The keyboard's layouts, as "us,ru", with the one at `active` (from 0) in use, as the user switched to it.
  void use_layout(const std::string& layouts, int active = 0) const;
  /// Whether a key of the keyboard's gives that symbol, by its X name, in any layout.
  bool has_key_for(const std::string& symbol) const;

  /// Empty when no window is active.
  std::string active_window_title() const;
  /// Nothing unless a window with exactly this title is shown.
  std::optional<WindowFrame> find_window(const std::string& title) const;
  void activate_window(const std::string& title) const;

  /// Another application copies, and keeps its offer up.
  void copy(std::string_view bytes, const std::string& type = "UTF8_STRING");
  /// Nothing when the clipboard does not hold that type. The type "TARGETS" lists those that it does.
  std::optional<std::string> clipboard(const std::string& type = "UTF8_STRING") const;

  /// Writes a PNG of the screen or a part of it.
  void screenshot(const std::filesystem::path& file, std::optional<WindowFrame> part = {}) const;
  /// Does that as NAME.png into the folder that `QUELVO_SCREENSHOTS` names, if it is set.
  void keep_screenshot(const std::string& name, std::optional<WindowFrame> part = {}) const;
  /// As 0xRRGGBB.
  std::uint32_t pixel(int x, int y) const;

 private:
  tq_test::TempDir folder_;
  Process server_;
  tq_test::ScopedVariable display_;
  Process window_manager_, clipboard_owner_;
};

}  // namespace tq_desktop_rig
