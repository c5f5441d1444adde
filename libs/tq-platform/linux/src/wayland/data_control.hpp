#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <vector>

#include "clipboard_saving.hpp"
#include "ext-data-control-v1.h"
#include "tq_base/guarded.hpp"
#include "tq_base/worker_pool.hpp"
#include "tq_platform/clipboard.hpp"
#include "tq_platform/linux/backend.hpp"
#include "tq_platform/main_loop.hpp"
#include "wayland/connection.hpp"

namespace tq_platform::wayland {

/// The clipboard through the compositor's data-control protocol, which wants no focused window of ours. The owner of a
/// selection hands out the data only when asked, so what we write lives here.
class DataControlClipboard final : public Clipboard, public std::enable_shared_from_this<DataControlClipboard> {
 public:
  /// Null when the compositor offers no data-control protocol.
  static std::shared_ptr<DataControlClipboard> open(std::shared_ptr<Connection> connection,
                                                    std::shared_ptr<MainLoop> main_loop, const LinuxTimeLimits& limits);
  ~DataControlClipboard() override;

  /// Safe from any thread. The text forms first, within the time and size limits.
  ClipboardContents save() override;
  void restore(ClipboardContents contents) override;
  bool set_text(std::string_view text) override;
  std::uint64_t change_count() override { return change_count_; }

  /// The paste keys are about to be pressed. A `restore` then waits until the text has been fetched: a busy application
  /// would otherwise paste what the user had copied. Safe from any thread.
  void expect_paste() { paste_expected_ = true; }

 private:
  struct Offered {
    std::vector<SavedPasteboardItem::Payload> payloads;
    bool is_our_text = false;
  };

  DataControlClipboard(std::shared_ptr<Connection> connection, std::shared_ptr<MainLoop> main_loop,
                       const LinuxTimeLimits& limits, ext_data_control_manager_v1* manager);
  bool publish(Offered offered);
  /// Safe from any thread.
  tq_base::Result<std::string, Unread> read_offer(ext_data_control_offer_v1* offer, const std::string& type,
                                                  Deadline deadline, std::size_t byte_limit);
  /// On a writer's thread, once another program took over our text.
  void judge_takeover(const std::string& our_text);
  void taken_over();
  void on_text_fetched();
  void finish_restore_after(std::chrono::milliseconds delay);

  // Listeners, on the connection's thread.
  static void on_data_offer(void* self, ext_data_control_device_v1*, ext_data_control_offer_v1* offer);
  static void on_selection(void* self, ext_data_control_device_v1*, ext_data_control_offer_v1* offer);
  static void on_primary_selection(void* self, ext_data_control_device_v1*, ext_data_control_offer_v1* offer);
  static void on_finished(void* self, ext_data_control_device_v1*);
  static void on_offered_type(void* self, ext_data_control_offer_v1* offer, const char* type);
  static void on_send(void* self, ext_data_control_source_v1* source, const char* type, std::int32_t fd);
  static void on_cancelled(void* self, ext_data_control_source_v1* source);

  const std::shared_ptr<Connection> connection_;
  const std::shared_ptr<MainLoop> main_loop_;
  const LinuxTimeLimits limits_;

  // The connection's lock guards these.
  ext_data_control_manager_v1* const manager_;
  ext_data_control_device_v1* device_ = nullptr;
  /// Each offer that is still alive, with the types it has announced.
  std::map<ext_data_control_offer_v1*, std::vector<std::string>> offers_;
  ext_data_control_offer_v1* selection_ = nullptr;
  std::map<ext_data_control_source_v1*, Offered> sources_;
  /// Null unless the selection is ours.
  ext_data_control_source_v1* own_source_ = nullptr;

  std::atomic<std::uint64_t> change_count_ = 0;
  std::atomic<bool> paste_expected_ = false;
  /// Another program took our text over with a copy of it, and fetches for it go there.
  std::atomic<bool> held_by_copy_ = false;
  tq_base::Guarded<std::optional<ClipboardContents>> waiting_restore_;
  /// A slow reader must hold up neither the compositor's events nor the main thread, nor whoever lets go of us last.
  std::unique_ptr<tq_base::WorkerPool> writers_ = std::make_unique<tq_base::WorkerPool>(4);
};

}  // namespace tq_platform::wayland
