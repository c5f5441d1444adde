#include "gtk/clipboard.hpp"

#include <algorithm>
#include <span>

#include "clipboard_saving.hpp"
#include "glib_handles.hpp"
#include "tq_base/channel.hpp"
#include "tq_base/unicode.hpp"

namespace tq_platform::gtk {
namespace {

using Payload = SavedPasteboardItem::Payload;
using TargetList = tq_base::Owned<GtkTargetList, gtk_target_list_unref>;

/// An application may ask for the text in several forms, one after the other.
constexpr std::chrono::milliseconds pause_after_fetch{200};

/// Targets that are no data of their own. Asking for some of them changes the owner's document.
bool is_protocol(std::string_view type) {
  constexpr std::string_view names[] = {"TARGETS", "TIMESTAMP",        "MULTIPLE",        "SAVE_TARGETS",
                                        "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY", "TEXT"};
  return std::ranges::contains(names, type);
}

/// One form as the owner gave it, copied out of the toolkit's record so that any thread may hold it.
struct Answer {
  int format = 0;
  std::string bytes;
  std::vector<std::string> types;
  /// Where the owner answered with text in a text type.
  std::optional<std::string> text;
};

/// Nothing when the owner refuses, or does not answer in time. Off the main thread the request is made there and the
/// main loop goes on meanwhile, so that an owner in this process can answer; on it, the toolkit alone works meanwhile.
std::optional<Answer> request(GlibMainLoop& main_loop, GtkClipboard* clipboard, std::string type, Deadline deadline) {
  using Slot = std::shared_ptr<tq_base::Channel<std::optional<Answer>>>;
  const Slot slot = std::make_shared<tq_base::Channel<std::optional<Answer>>>(1);
  const auto receive = [](GtkClipboard*, GtkSelectionData* data, gpointer late_slot) {
    const std::unique_ptr<Slot> into(static_cast<Slot*>(late_slot));
    if (!data || gtk_selection_data_get_length(data) < 0) {
      (*into)->try_send(std::nullopt);
      return;
    }
    Answer answer{.format = gtk_selection_data_get_format(data)};
    int length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    answer.bytes.assign(bytes, bytes + length);
    GdkAtom* atoms = nullptr;
    int count = 0;
    if (gtk_selection_data_get_targets(data, &atoms, &count)) {
      const tq_base::Owned<GdkAtom, g_free> owned(atoms);
      for (const GdkAtom atom : std::span(atoms, static_cast<std::size_t>(count))) {
        if (const GlibText name(gdk_atom_name(atom)); name) answer.types.emplace_back(name.get());
      }
    }
    if (const GlibText text(reinterpret_cast<gchar*>(gtk_selection_data_get_text(data))); text)
      answer.text = text.get();
    (*into)->try_send(std::move(answer));
  };
  auto ask = [clipboard, type = std::move(type), slot, receive] {
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern(type.c_str(), FALSE), receive, new Slot(slot));
  };
  if (!main_loop.is_main_thread()) {
    main_loop.post(std::move(ask));
    return slot->receive_within(deadline - std::chrono::steady_clock::now()).value_or(std::nullopt);
  }
  ask();
  std::optional<std::optional<Answer>> answer;
  main_loop.wait_until([&] { return (answer = slot->try_receive()).has_value(); }, deadline);
  return answer.value_or(std::nullopt);
}

/// Runs `work` on the main thread and gives its result.
template <class Work>
auto on_main_thread(GlibMainLoop& main_loop, Work work) {
  if (main_loop.is_main_thread()) return work();
  const auto slot = std::make_shared<tq_base::Channel<decltype(work())>>(1);
  main_loop.post([slot, work = std::move(work)]() mutable { slot->try_send(work()); });
  return *slot->receive();
}

}  // namespace

struct SelectionClipboard::Offer {
  void give(GtkSelectionData* request, guint index) const {
    if (text) {
      gtk_selection_data_set_text(request, text->data(), static_cast<int>(text->size()));
      if (owner) owner->on_text_fetched();
      return;
    }
    const std::string& bytes = payloads[index].data;
    gtk_selection_data_set(request, gtk_selection_data_get_target(request), 8,
                           reinterpret_cast<const guchar*>(bytes.data()), static_cast<int>(bytes.size()));
  }

  ~Offer() {
    if (!owner || owner->offer_ != this) return;
    owner->offer_ = nullptr;
    owner->waiting_restore_.reset();
    ++owner->change_count_;
  }

  SelectionClipboard* owner;
  std::optional<std::string> text;
  std::vector<Payload> payloads;
};

SelectionClipboard::~SelectionClipboard() {
  if (offer_) offer_->owner = nullptr;
}

ClipboardContents SelectionClipboard::save() {
  if (auto waiting = on_main_thread(*main_loop_, [this] { return waiting_restore_; })) return std::move(*waiting);
  const Deadline deadline = std::chrono::steady_clock::now() + limits_.clipboard_save;
  auto types = request(*main_loop_, clipboard_, "TARGETS", deadline).value_or(Answer{}).types;
  std::erase_if(types, is_protocol);
  const auto read = [&](const std::string& type, Deadline by,
                        std::size_t byte_limit) -> tq_base::Result<std::string, Unread> {
    auto answer = request(*main_loop_, clipboard_, type, by);
    if (!answer) return std::unexpected(std::chrono::steady_clock::now() < by ? Unread::Refused : Unread::TimedOut);
    // Wider formats hold the numbers of the owner's own resources, which mean nothing once it lets go.
    if (answer->format != 8) return std::unexpected(Unread::Refused);
    if (answer->bytes.size() > byte_limit) return std::unexpected(Unread::TooLarge);
    return std::move(answer->bytes);
  };
  return save_forms(std::move(types), read, deadline, limits_.clipboard_bytes);
}

std::optional<std::string> SelectionClipboard::plain_text() {
  if (on_main_thread(*main_loop_, [this] { return waiting_restore_.has_value(); })) return Clipboard::plain_text();
  const Deadline deadline = std::chrono::steady_clock::now() + limits_.clipboard_save;
  const auto answer = request(*main_loop_, clipboard_, "UTF8_STRING", deadline);
  if (!answer || !answer->text) return std::nullopt;
  return tq_base::to_utf8_lossy(*answer->text);
}

void SelectionClipboard::restore(ClipboardContents contents) {
  ++change_count_;
  if (!offer_ || !paste_expected_) return publish(contents);
  waiting_restore_ = std::move(contents);
  finish_restore_after(limits_.text_delivery);
}

bool SelectionClipboard::set_text(std::string_view text) {
  ++change_count_;
  const TargetList types(gtk_target_list_new(nullptr, 0));
  gtk_target_list_add_text_targets(types.get(), 0);
  return publish(std::make_unique<Offer>(this, std::string(text)), types.get());
}

void SelectionClipboard::on_text_fetched() {
  paste_expected_ = false;
  if (waiting_restore_) finish_restore_after(pause_after_fetch);
}

void SelectionClipboard::finish_restore_after(std::chrono::milliseconds delay) {
  main_loop_->post_after(delay, [weak = weak_from_this(), count = change_count_] {
    const auto self = weak.lock();
    if (self && self->waiting_restore_ && self->change_count_ == count) {
      self->publish(*std::exchange(self->waiting_restore_, std::nullopt));
    }
  });
}

void SelectionClipboard::publish(const ClipboardContents& contents) {
  auto offer = std::make_unique<Offer>(this);
  const TargetList types(gtk_target_list_new(nullptr, 0));
  for (const auto& item : contents) {
    for (const Payload& payload : item.payloads) {
      gtk_target_list_add(types.get(), gdk_atom_intern(payload.type.c_str(), FALSE), 0, offer->payloads.size());
      offer->payloads.push_back(payload);
    }
  }
  publish(std::move(offer), types.get());
}

bool SelectionClipboard::publish(std::unique_ptr<Offer> offer, GtkTargetList* types) {
  // Disowned first, so that its end is not taken for somebody else's write.
  if (offer_) std::exchange(offer_, nullptr)->owner = nullptr;
  waiting_restore_.reset();
  paste_expected_ = false;

  int count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(types, &count);
  const tq_base::ScopeExit free_table([&] { gtk_target_table_free(table, count); });
  if (count == 0) {
    gtk_clipboard_clear(clipboard_);
    return true;
  }
  const auto give = [](GtkClipboard*, GtkSelectionData* request, guint index, gpointer from) {
    static_cast<Offer*>(from)->give(request, index);
  };
  const auto drop = [](GtkClipboard*, gpointer from) { delete static_cast<Offer*>(from); };
  if (!gtk_clipboard_set_with_data(clipboard_, table, count, give, drop, offer.get())) return false;
  offer_ = offer.release();
  return true;
}

}  // namespace tq_platform::gtk
