#include "gtk/clipboard.hpp"

#include <algorithm>
#include <span>

#include "glib_handles.hpp"
#include "tq_base/unicode.hpp"

namespace tq_platform::gtk {
namespace {

using Deadline = std::chrono::steady_clock::time_point;
using Payload = SavedPasteboardItem::Payload;
using Reply = tq_base::Owned<GtkSelectionData, gtk_selection_data_free>;
using TargetList = tq_base::Owned<GtkTargetList, gtk_target_list_unref>;

/// An application may ask for the text in several forms, one after the other.
constexpr std::chrono::milliseconds pause_after_fetch{200};

/// Targets that are no data of their own. Asking for some of them changes the owner's document.
bool is_protocol(std::string_view type) {
  constexpr std::string_view names[] = {"TARGETS", "TIMESTAMP",        "MULTIPLE",        "SAVE_TARGETS",
                                        "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY", "TEXT"};
  return std::ranges::contains(names, type);
}

/// Null when the owner refuses, or does not answer in time.
Reply request(GlibMainLoop& main_loop, GtkClipboard* clipboard, GdkAtom type, Deadline deadline) {
  using Slot = std::shared_ptr<std::optional<Reply>>;
  const Slot slot = std::make_shared<std::optional<Reply>>();
  const auto receive = [](GtkClipboard*, GtkSelectionData* data, gpointer late_slot) {
    const std::unique_ptr<Slot> into(static_cast<Slot*>(late_slot));
    (*into)->emplace(data && gtk_selection_data_get_length(data) >= 0 ? gtk_selection_data_copy(data) : nullptr);
  };
  gtk_clipboard_request_contents(clipboard, type, receive, new Slot(slot));
  return main_loop.wait_until([&] { return slot->has_value(); }, deadline) ? std::move(**slot) : nullptr;
}

std::vector<GdkAtom> types_in(const Reply& reply) {
  GdkAtom* atoms = nullptr;
  int count = 0;
  if (!reply || !gtk_selection_data_get_targets(reply.get(), &atoms, &count)) return {};
  const tq_base::Owned<GdkAtom, g_free> owned(atoms);
  return {atoms, atoms + count};
}

std::string bytes_in(const Reply& reply) {
  int length = 0;
  const guchar* bytes = gtk_selection_data_get_data_with_length(reply.get(), &length);
  return {bytes, bytes + length};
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
  if (waiting_restore_) return *waiting_restore_;
  const Deadline deadline = std::chrono::steady_clock::now() + limits_.clipboard_save;
  const auto fetch = [&](GdkAtom type) { return request(*main_loop_, clipboard_, type, deadline); };

  SavedPasteboardItem item;
  for (const GdkAtom type : types_in(fetch(gdk_atom_intern_static_string("TARGETS")))) {
    const GlibText name(gdk_atom_name(type));
    if (!name || is_protocol(name.get()) || std::chrono::steady_clock::now() >= deadline) continue;
    // Wider formats hold the numbers of the owner's own resources, which mean nothing once it lets go.
    const Reply reply = fetch(type);
    if (reply && gtk_selection_data_get_format(reply.get()) == 8)
      item.payloads.push_back({name.get(), bytes_in(reply)});
  }
  if (item.payloads.empty()) return {};
  return {std::move(item)};
}

std::optional<std::string> SelectionClipboard::plain_text() {
  if (waiting_restore_) return Clipboard::plain_text();
  const Deadline deadline = std::chrono::steady_clock::now() + limits_.clipboard_save;
  const Reply reply = request(*main_loop_, clipboard_, gdk_atom_intern_static_string("UTF8_STRING"), deadline);
  if (!reply) return std::nullopt;
  const GlibText text(reinterpret_cast<gchar*>(gtk_selection_data_get_text(reply.get())));
  if (!text) return std::nullopt;
  return tq_base::to_utf8_lossy(text.get());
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
