#pragma once

#include <chrono>
#include <filesystem>

#include "tq_desktop_rig/programs.hpp"

namespace tq_desktop_rig {

enum class Field { TextArea, ReadOnlyTextArea, Entry, Password, ToolbarEntry };

struct TargetOptions {
  Field field = Field::TextArea;
  /// The caret starts at its end.
  std::string text;
  std::string window_class = "Editor";
  std::string title = "Draft";
  /// False for an application with no accessibility tree.
  bool accessible = true;
  /// Where a `Compositor` runs: an X11 application under Xwayland, rather than a Wayland one.
  bool on_xwayland = false;
  /// In a process namespace of its own, as a Flatpak application is, so that the process number that its window names
  /// means nothing outside. `pid` is then its sandbox's.
  bool in_process_namespace = false;
};

/// An application to dictate into, in another process: one window with one field.
class TargetApp {
 public:
  /// Returns once the field has the keyboard's focus.
  explicit TargetApp(const TargetOptions& options = {});

  std::string text();
  /// Waits for the text to become `expected`, and gives what it is then.
  std::string await_text(std::string_view expected);
  /// In characters. Equal ends place the caret.
  void select(int start, int end);
  bool has_focus();
  /// The chords with Control that reached the field, as "Control+Shift+v", separated by spaces.
  std::string chords();
  /// Offers the field's text on the clipboard, as plain text and in bold as "text/html".
  void copy_rich_text();
  /// Offers a picture, which takes `pause` to give, and then the field's text as plain text.
  void copy_slow_picture(std::chrono::milliseconds pause);
  /// From now on the field takes each insertion only after the pause, busy all the while.
  void stall_inserts(std::chrono::milliseconds pause);
  /// From now on its clipboard answers a request only once a file named "go" is in `folder`, and puts a file named
  /// "asked" there meanwhile. The folder's name must hold no line break.
  void hold_clipboard_requests(const std::filesystem::path& folder);

  int pid() const { return process_->pid(); }
  void freeze() const;
  void thaw() const;
  void crash() const;

 private:
  std::string ask(const std::string& request);

  Process process_;
};

}  // namespace tq_desktop_rig
