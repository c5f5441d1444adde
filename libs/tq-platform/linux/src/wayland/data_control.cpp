#include "wayland/data_control.hpp"

#include <algorithm>

#include "clipboard_saving.hpp"
#include "wayland/transfer.hpp"
#include "wlr-data-control-unstable-v1.h"

namespace tq_platform::wayland {
namespace {

using Payload = SavedPasteboardItem::Payload;

/// An application may ask for the text in several forms, one after the other.
constexpr std::chrono::milliseconds pause_after_fetch{200};

/// The forms in which Wayland and X11 applications ask for plain text.
constexpr std::string_view text_types[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

}  // namespace

std::shared_ptr<DataControlClipboard> DataControlClipboard::open(std::shared_ptr<Connection> connection,
                                                                 std::shared_ptr<MainLoop> main_loop,
                                                                 const LinuxTimeLimits& limits) {
  auto* manager = connection->request([&] {
    if (auto* bound = connection->bind(ext_data_control_manager_v1_interface, 1))
      return static_cast<ext_data_control_manager_v1*>(bound);
    // The staged protocol is the wlr one's successor, message for message, so its functions speak to either.
    return static_cast<ext_data_control_manager_v1*>(connection->bind(zwlr_data_control_manager_v1_interface, 2));
  });
  if (!manager || !connection->seat()) return nullptr;
  auto clipboard = std::shared_ptr<DataControlClipboard>(
      new DataControlClipboard(std::move(connection), std::move(main_loop), limits, manager));
  // The current selection arrives with the answer.
  clipboard->connection_->sync(limits.clipboard_save);
  return clipboard;
}

DataControlClipboard::DataControlClipboard(std::shared_ptr<Connection> connection, std::shared_ptr<MainLoop> main_loop,
                                           const LinuxTimeLimits& limits, ext_data_control_manager_v1* manager)
    : connection_(std::move(connection)), main_loop_(std::move(main_loop)), limits_(limits), manager_(manager) {
  static const ext_data_control_device_v1_listener listener{
      .data_offer = on_data_offer,
      .selection = on_selection,
      .finished = on_finished,
      .primary_selection = on_primary_selection,
  };
  connection_->request([&] {
    device_ = ext_data_control_manager_v1_get_data_device(manager_, connection_->seat());
    ext_data_control_device_v1_add_listener(device_, &listener, this);
  });
}

DataControlClipboard::~DataControlClipboard() {
  connection_->request([&] {
    for (const auto& [offer, types] : offers_) ext_data_control_offer_v1_destroy(offer);
    for (const auto& [source, offered] : sources_) ext_data_control_source_v1_destroy(source);
    if (device_) ext_data_control_device_v1_destroy(device_);
    ext_data_control_manager_v1_destroy(manager_);
  });
  // Its writers need nothing of ours, and one may be the caller: the pool ends on its own thread.
  auto* writers = writers_.get();
  writers->post([owned = std::move(writers_)]() mutable { owned.reset(); });
}

ClipboardContents DataControlClipboard::save() {
  if (auto waiting = waiting_restore_.copy()) return std::move(*waiting);
  const auto [offer, types] = connection_->request([&] {
    const auto found = offers_.find(selection_);
    return std::pair(selection_, found == offers_.end() ? std::vector<std::string>{} : found->second);
  });
  const auto read = [&](const std::string& type, Deadline deadline, std::size_t byte_limit) {
    return read_offer(offer, type, deadline, byte_limit);
  };
  return save_forms(types, read, std::chrono::steady_clock::now() + limits_.clipboard_save, limits_.clipboard_bytes);
}

tq_base::Result<std::string, Unread> DataControlClipboard::read_offer(ext_data_control_offer_v1* offer,
                                                                      const std::string& type, Deadline deadline,
                                                                      std::size_t byte_limit) {
  auto pipe = make_pipe();
  if (!pipe) return std::unexpected(Unread::Refused);
  const bool asked = connection_->request([&] {
    if (selection_ != offer) return false;
    ext_data_control_offer_v1_receive(offer, type.c_str(), pipe->write_end.number());
    return true;
  });
  if (!asked) return std::unexpected(Unread::Refused);
  pipe->write_end = tq_base::FileDescriptor();
  return read_to_end(pipe->read_end, deadline, byte_limit);
}

void DataControlClipboard::restore(ClipboardContents contents) {
  ++change_count_;
  const bool ours = held_by_copy_ || connection_->request([&] { return own_source_ != nullptr; });
  if (ours && paste_expected_) {
    waiting_restore_.replace(std::move(contents));
    return finish_restore_after(limits_.text_delivery);
  }
  Offered offered;
  for (auto& item : contents) offered.payloads.append_range(std::move(item.payloads));
  publish(std::move(offered));
}

bool DataControlClipboard::set_text(std::string_view text) {
  ++change_count_;
  Offered offered{.is_our_text = true};
  for (const std::string_view type : text_types) offered.payloads.push_back({std::string(type), std::string(text)});
  // The application that pastes must find our text in place when the keys reach it.
  return publish(std::move(offered)) && connection_->sync(limits_.clipboard_save);
}

bool DataControlClipboard::publish(Offered offered) {
  static const ext_data_control_source_v1_listener listener{.send = on_send, .cancelled = on_cancelled};
  waiting_restore_.replace(std::nullopt);
  paste_expected_ = false;
  held_by_copy_ = false;
  return connection_->request([&] {
    if (!device_) return false;
    if (offered.payloads.empty()) {
      own_source_ = nullptr;
      ext_data_control_device_v1_set_selection(device_, nullptr);
      return true;
    }
    auto* source = ext_data_control_manager_v1_create_data_source(manager_);
    ext_data_control_source_v1_add_listener(source, &listener, this);
    for (const Payload& payload : offered.payloads) ext_data_control_source_v1_offer(source, payload.type.c_str());
    sources_.emplace(source, std::move(offered));
    // Ours before the old source's end arrives, which is thus not taken for somebody else's write.
    own_source_ = source;
    ext_data_control_device_v1_set_selection(device_, source);
    return true;
  });
}

void DataControlClipboard::on_text_fetched() {
  if (waiting_restore_.lock()->has_value()) finish_restore_after(pause_after_fetch);
}

void DataControlClipboard::finish_restore_after(std::chrono::milliseconds delay) {
  main_loop_->post_after(delay, [weak = weak_from_this(), count = change_count_.load()] {
    const auto self = weak.lock();
    if (!self || self->change_count_ != count) return;
    auto waiting = std::exchange(*self->waiting_restore_.lock(), std::nullopt);
    if (!waiting) return;
    Offered offered;
    for (auto& item : *waiting) offered.payloads.append_range(std::move(item.payloads));
    self->publish(std::move(offered));
  });
}

void DataControlClipboard::on_data_offer(void* self, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
  static const ext_data_control_offer_v1_listener listener{.offer = on_offered_type};
  static_cast<DataControlClipboard*>(self)->offers_.try_emplace(offer);
  ext_data_control_offer_v1_add_listener(offer, &listener, self);
}

void DataControlClipboard::on_offered_type(void* self, ext_data_control_offer_v1* offer, const char* type) {
  auto& offers = static_cast<DataControlClipboard*>(self)->offers_;
  if (const auto found = offers.find(offer); found != offers.end()) found->second.emplace_back(type);
}

void DataControlClipboard::on_selection(void* self, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
  auto& clipboard = *static_cast<DataControlClipboard*>(self);
  if (clipboard.selection_ && clipboard.selection_ != offer) {
    clipboard.offers_.erase(clipboard.selection_);
    ext_data_control_offer_v1_destroy(clipboard.selection_);
  }
  clipboard.selection_ = offer;
}

void DataControlClipboard::on_primary_selection(void* self, ext_data_control_device_v1*,
                                                ext_data_control_offer_v1* offer) {
  if (!offer) return;
  static_cast<DataControlClipboard*>(self)->offers_.erase(offer);
  ext_data_control_offer_v1_destroy(offer);
}

void DataControlClipboard::on_finished(void* self, ext_data_control_device_v1* device) {
  auto& clipboard = *static_cast<DataControlClipboard*>(self);
  ext_data_control_device_v1_destroy(device);
  clipboard.device_ = nullptr;
  clipboard.own_source_ = nullptr;
}

void DataControlClipboard::on_send(void* self, ext_data_control_source_v1* source, const char* type, std::int32_t fd) {
  auto& clipboard = *static_cast<DataControlClipboard*>(self);
  tq_base::FileDescriptor to(fd);
  const auto found = clipboard.sources_.find(source);
  if (found == clipboard.sources_.end()) return;
  const auto& payloads = found->second.payloads;
  const auto payload = std::ranges::find(payloads, std::string_view(type), &Payload::type);
  if (payload == payloads.end()) return;

  const Deadline deadline = std::chrono::steady_clock::now() + clipboard.limits_.text_delivery;
  clipboard.writers_->post([to = std::move(to), bytes = payload->data, deadline] { write_all(to, bytes, deadline); });
  // A clipboard manager fetches each new selection at once, before the paste keys: only a fetch after them is the
  // paste's.
  if (found->second.is_our_text && source == clipboard.own_source_ && clipboard.paste_expected_.exchange(false)) {
    clipboard.main_loop_->post([weak = clipboard.weak_from_this()] {
      if (const auto self = weak.lock()) self->on_text_fetched();
    });
  }
}

void DataControlClipboard::on_cancelled(void* self, ext_data_control_source_v1* source) {
  auto& clipboard = *static_cast<DataControlClipboard*>(self);
  auto offered = clipboard.sources_.extract(source);
  ext_data_control_source_v1_destroy(source);
  if (source != clipboard.own_source_) return;
  clipboard.own_source_ = nullptr;
  if (!offered || !offered.mapped().is_our_text) return clipboard.taken_over();
  // A program that keeps the clipboard alive takes every selection over with a copy of it: what holds a copy of our
  // text is no copy of the user's, and the user's must still come back.
  clipboard.writers_->post([weak = clipboard.weak_from_this(), text = offered.mapped().payloads.front().data] {
    if (const auto self = weak.lock()) self->judge_takeover(text);
  });
}

void DataControlClipboard::judge_takeover(const std::string& our_text) {
  // The new selection is told after the end of ours.
  connection_->sync(limits_.clipboard_save);
  const auto [offer, types] = connection_->request([&] {
    const auto found = offers_.find(selection_);
    return std::pair(selection_, found == offers_.end() ? std::vector<std::string>{} : found->second);
  });
  const auto text_type = std::ranges::find_first_of(types, text_types);
  const Deadline deadline = std::chrono::steady_clock::now() + limits_.clipboard_save;
  const bool copied =
      text_type != types.end() && read_offer(offer, *text_type, deadline, our_text.size()).value_or("") == our_text;
  if (copied) {
    held_by_copy_ = true;
    return;
  }
  taken_over();
}

void DataControlClipboard::taken_over() {
  const std::uint64_t count = ++change_count_;
  // Somebody else's copy outdates a restore that waits.
  main_loop_->post([weak = weak_from_this(), count] {
    const auto self = weak.lock();
    if (self && self->change_count_ == count) self->waiting_restore_.replace(std::nullopt);
  });
}

}  // namespace tq_platform::wayland
