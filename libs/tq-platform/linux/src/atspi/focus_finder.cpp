#include "atspi/focus_finder.hpp"

#include <algorithm>

#include "atspi/element.hpp"

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace tq_platform::atspi {
namespace {

using Claims = FocusFinder::Claims;

// GLib orders a filter's registration before its calls on the bus's thread, by locks and wake-ups that the thread
// sanitizer passes over in GLib; these tell it.
void hand_to_bus_thread([[maybe_unused]] void* data) {
#ifdef __SANITIZE_THREAD__
  __tsan_release(data);
#endif
}

void take_on_bus_thread([[maybe_unused]] void* data) {
#ifdef __SANITIZE_THREAD__
  __tsan_acquire(data);
#endif
}

/// An application that ends never withdraws its claim.
constexpr std::size_t most_claims = 8;

/// Runs on the bus's own thread, for every message.
GDBusMessage* note_focus_change(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer shared_claims) {
  take_on_bus_thread(shared_claims);
  GVariant* body = g_dbus_message_get_body(message);
  const gchar* sender = g_dbus_message_get_sender(message);
  if (!incoming || !sender || g_strcmp0(g_dbus_message_get_member(message), "StateChanged") != 0 ||
      !g_str_has_prefix(g_dbus_message_get_signature(message), "si") ||
      g_strcmp0(g_dbus_message_get_arg0(message), "focused") != 0) {
    return message;
  }
  gint32 gained = 0;
  g_variant_get_child(body, 1, "i", &gained);
  const Address object{sender, g_dbus_message_get_path(message)};

  const auto claims = (*static_cast<std::shared_ptr<Claims>*>(shared_claims))->lock();
  std::erase(*claims, object);
  if (gained) claims->push_front(object);
  if (claims->size() > most_claims) claims->pop_back();
  return message;
}

void listen_for_focus(GDBusConnection* bus, const std::shared_ptr<Claims>& claims,
                      std::chrono::milliseconds time_limit) {
  auto* holder = new std::shared_ptr(claims);
  hand_to_bus_thread(holder);
  g_dbus_connection_add_filter(bus, note_focus_change, holder,
                               [](gpointer shared) { delete static_cast<std::shared_ptr<Claims>*>(shared); });
  Conversation conversation(bus, time_limit);
  const char* rule = "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged',arg0='focused'";
  conversation.call(bus_daemon, "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", rule), "()");
  conversation.call({ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_REGISTRY}, ATSPI_DBUS_INTERFACE_REGISTRY,
                    "RegisterEvent", g_variant_new("(sass)", "object:state-changed:focused", nullptr, ""), "()");
}

bool belongs_to(const Accessible& object, std::int32_t process) {
  return object.conversation().process_of(object.address().peer) == process;
}

/// A web view's page lives in a process of its own, below a widget of the application.
bool is_embedded_in(const Accessible& object, std::int32_t process) {
  const auto ancestors = object.ancestors();
  const auto host = std::ranges::find_if(
      ancestors, [&](const Accessible& ancestor) { return ancestor.address().peer != object.address().peer; });
  return host != ancestors.end() && belongs_to(*host, process) && host->has_state(ATSPI_STATE_FOCUSED);
}

/// An editable combo box, as Qt makes them, claims the focus together with the field inside it, which holds the text.
Accessible innermost_focused(Accessible object) {
  constexpr int deepest = 4;
  for (int depth = 0; depth < deepest && !object.character_count(); ++depth) {
    const auto children = object.children();
    const auto inner =
        std::ranges::find_if(children, [](const Accessible& child) { return child.has_state(ATSPI_STATE_FOCUSED); });
    if (inner == children.end()) break;
    object = *inner;
  }
  return object;
}

std::optional<Accessible> search(const std::shared_ptr<Conversation>& conversation, std::int32_t process) {
  const Accessible desktop(conversation, {ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_ROOT});
  for (const Accessible& application : desktop.children()) {
    if (!belongs_to(application, process)) continue;
    if (auto found = application.focused_descendant()) return found;
  }
  return std::nullopt;
}

}  // namespace

FocusFinder::FocusFinder(const LinuxTimeLimits& limits) : limits_(limits) {}

Ref<GDBusConnection> FocusFinder::bus() {
  const auto bus = bus_.lock();
  if (!*bus || g_dbus_connection_is_closed(bus->get())) {
    claims_->replace({});
    processes_.replace({});
    *bus = connect(limits_.accessibility_request);
    if (!*bus) return nullptr;
    listen_for_focus(bus->get(), claims_, limits_.accessibility_request);
  }
  return Ref<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus->get())));
}

std::unique_ptr<Element> FocusFinder::focused_element(std::int32_t process) {
  const auto connection = bus();
  auto found = connection ? find(connection.get(), process) : std::nullopt;
  return found ? make_element(innermost_focused(std::move(*found)), limits_.text_delivery) : nullptr;
}

std::optional<std::int32_t> FocusFinder::focused_process() {
  constexpr std::size_t most_processes = 64;
  const auto connection = bus();
  const auto claims = claims_->copy();
  if (!connection || claims.empty()) return std::nullopt;
  const std::string& peer = claims.front().peer;
  if (const auto known = processes_.lock(); known->contains(peer)) return known->at(peer);
  const auto process = Conversation(connection.get(), limits_.accessibility_request).process_of(peer);
  if (!process) return std::nullopt;
  const auto known = processes_.lock();
  if (known->size() >= most_processes) known->clear();
  known->emplace(peer, *process);
  return process;
}

std::optional<std::string> FocusFinder::active_window_title(std::int32_t process) {
  const auto connection = bus();
  if (!connection) return std::nullopt;
  const auto conversation = std::make_shared<Conversation>(connection.get(), limits_.accessibility_request);
  const Accessible desktop(conversation, {ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_ROOT});
  for (const Accessible& application : desktop.children()) {
    if (!belongs_to(application, process)) continue;
    for (const Accessible& window : application.children()) {
      if (window.has_state(ATSPI_STATE_ACTIVE)) return window.label("Name");
    }
  }
  return std::nullopt;
}

void FocusFinder::claim_active_focus(GDBusConnection* bus) {
  const Accessible desktop(std::make_shared<Conversation>(bus, limits_.accessibility_request),
                           {ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_ROOT});
  for (const Accessible& listed : desktop.children()) {
    // A conversation apiece, so that one frozen application does not hide the rest.
    const Accessible application(std::make_shared<Conversation>(bus, limits_.accessibility_request), listed.address());
    const auto windows = application.children();
    if (std::ranges::none_of(windows, [](const Accessible& window) { return window.has_state(ATSPI_STATE_ACTIVE); }))
      continue;
    const auto found = application.focused_descendant();
    if (!found) continue;
    const auto claims = claims_->lock();
    if (!std::ranges::contains(*claims, found->address())) claims->push_back(found->address());
    return;
  }
}

std::optional<Accessible> FocusFinder::find(GDBusConnection* bus, std::int32_t process) const {
  const auto converse = [&] { return std::make_shared<Conversation>(bus, limits_.accessibility_request); };
  const auto with_application = converse();
  std::optional<Accessible> found;
  for (const Address& claim : claims_->copy()) {
    if (const Accessible own(with_application, claim); belongs_to(own, process)) {
      if (!found && own.has_state(ATSPI_STATE_FOCUSED)) found = own;
    } else if (const Accessible other(converse(), claim); other.has_state(ATSPI_STATE_FOCUSED)) {
      if (is_embedded_in(other, process)) return other;
    }
  }
  return found ? found : search(with_application, process);
}

}  // namespace tq_platform::atspi
