#pragma once

#include "portal/remote_session.hpp"
#include "tq_base/guarded.hpp"
#include "tq_platform/clipboard.hpp"
#include "tq_platform/main_loop.hpp"

namespace tq_platform::portal {

/// The clipboard through the desktop's remote session, which reaches it without the focus.
class RemoteClipboard final : public Clipboard, public std::enable_shared_from_this<RemoteClipboard> {
 public:
  struct Limits {
    /// For reading the others' forms, in all.
    std::chrono::milliseconds save{1000};
    std::size_t save_bytes = 64 << 20;
    /// For the application that pastes to fetch the text.
    std::chrono::milliseconds delivery{5000};
  };

  RemoteClipboard(std::shared_ptr<RemoteSession> session, std::shared_ptr<MainLoop> main_loop, const Limits& limits)
      : session_(std::move(session)), main_loop_(std::move(main_loop)), limits_(limits) {}

  /// Waits for a session that is being started, since the clipboard must be known before a paste overwrites it.
  ClipboardContents save() override;
  void restore(ClipboardContents contents) override;
  bool set_text(std::string_view text) override;
  std::uint64_t change_count() override;

  /// The paste keys are about to be pressed. A `restore` then waits until the text has been fetched: a busy application
  /// would otherwise paste what the user had copied.
  void expect_paste();

 private:
  struct Held {
    ClipboardContents contents;
    /// As it was after the offer.
    std::uint64_t change_count = 0;
  };

  void offer(ClipboardContents contents);
  void restore_once_fetched(std::chrono::steady_clock::time_point give_up);

  const std::shared_ptr<RemoteSession> session_;
  const std::shared_ptr<MainLoop> main_loop_;
  const Limits limits_;
  /// Whether the last save found nothing because the desktop had not yet told what the clipboard holds.
  std::atomic<bool> unknown_ = false;
  /// What the last restore offered.
  tq_base::Guarded<std::optional<Held>> held_;
  /// Main thread only. The desktop's count of fetches as the paste keys went down.
  std::optional<std::uint64_t> fetches_before_keys_;
  tq_base::Guarded<std::optional<ClipboardContents>> waiting_restore_;
};

/// `remote` while the session has portals to work with, else `without_portals`.
std::shared_ptr<Clipboard> make_clipboard_while_portals(std::shared_ptr<RemoteSession> session,
                                                        std::shared_ptr<Clipboard> remote,
                                                        std::shared_ptr<Clipboard> without_portals);

}  // namespace tq_platform::portal
