#pragma once

#include <gtk/gtk.h>

#include <atomic>

#include "gtk/main_loop.hpp"
#include "tq_platform/clipboard.hpp"
#include "tq_platform/linux/backend.hpp"

namespace tq_platform::gtk {

/// The CLIPBOARD selection. Its owner hands out the data only when asked, so what we write lives here.
class SelectionClipboard final : public Clipboard, public std::enable_shared_from_this<SelectionClipboard> {
 public:
  SelectionClipboard(std::shared_ptr<GlibMainLoop> main_loop, const LinuxTimeLimits& limits)
      : main_loop_(std::move(main_loop)), limits_(limits) {}
  ~SelectionClipboard() override;

  ClipboardContents save() override;
  /// Asks for the text alone, so that an owner who offers a picture too needn't send it.
  std::optional<std::string> plain_text() override;
  void restore(ClipboardContents contents) override;
  bool set_text(std::string_view text) override;
  std::uint64_t change_count() override { return change_count_; }

  /// The paste keys are about to be pressed. A `restore` then waits until the text has been fetched: a busy application
  /// would otherwise paste what the user had copied. Safe from any thread.
  void expect_paste() { paste_expected_ = true; }

 private:
  struct Offer;

  bool publish(std::unique_ptr<Offer> offer, GtkTargetList* types);
  void publish(const ClipboardContents& contents);
  void on_text_fetched();
  void finish_restore_after(std::chrono::milliseconds delay);

  const std::shared_ptr<GlibMainLoop> main_loop_;
  const LinuxTimeLimits limits_;
  GtkClipboard* const clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  /// Null unless the selection is ours. GTK owns it.
  Offer* offer_ = nullptr;
  std::uint64_t change_count_ = 0;
  std::atomic<bool> paste_expected_ = false;
  std::optional<ClipboardContents> waiting_restore_;
};

}  // namespace tq_platform::gtk
