#include "atspi/focus_finder.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <format>

#include "atspi/element.hpp"
#include "identity/process_identity.hpp"
#include "tq_base/files.hpp"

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

/// A window of the peer's was made active, or left.
void note_window_change(Claims& heard, const gchar* sender, GDBusMessage* message) {
  const gchar* member = g_dbus_message_get_member(message);
  const bool activated = g_strcmp0(member, "Activate") == 0;
  if (!activated && g_strcmp0(member, "Deactivate") != 0) return;
  const gchar* window = g_dbus_message_get_path(message);
  const auto lock = heard.lock();
  auto& windows = lock->active_windows[sender];
  if (activated) {
    windows.insert(window);
  } else {
    windows.erase(window);
  }
}

/// An application that ends, or crashes, withdraws nothing itself: the bus tells that its name went.
void note_departure(Claims& heard, GDBusMessage* message) {
  GVariant* body = g_dbus_message_get_body(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)"))) return;
  const gchar *name = nullptr, *new_owner = nullptr;
  g_variant_get(body, "(&s&s&s)", &name, nullptr, &new_owner);
  if (name[0] != ':' || new_owner[0] != '\0') return;
  const auto lock = heard.lock();
  std::erase_if(lock->claims, [&](const Address& claim) { return claim.peer == name; });
  lock->active_windows.erase(name);
}

/// Runs on the bus's own thread, for every message.
GDBusMessage* note_focus_change(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer shared_claims) {
  take_on_bus_thread(shared_claims);
  const gchar* sender = g_dbus_message_get_sender(message);
  if (!incoming || !sender || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL) return message;
  Claims& heard = **static_cast<std::shared_ptr<Claims>*>(shared_claims);
  const gchar* member = g_dbus_message_get_member(message);
  if (g_strcmp0(g_dbus_message_get_interface(message), "org.a11y.atspi.Event.Window") == 0) {
    note_window_change(heard, sender, message);
    return message;
  }
  if (g_strcmp0(sender, "org.freedesktop.DBus") == 0 && g_strcmp0(member, "NameOwnerChanged") == 0) {
    note_departure(heard, message);
    return message;
  }
  GVariant* body = g_dbus_message_get_body(message);
  if (g_strcmp0(member, "StateChanged") != 0 || !g_str_has_prefix(g_dbus_message_get_signature(message), "si") ||
      g_strcmp0(g_dbus_message_get_arg0(message), "focused") != 0) {
    return message;
  }
  gint32 gained = 0;
  g_variant_get_child(body, 1, "i", &gained);
  const Address object{sender, g_dbus_message_get_path(message)};

  const auto claims = heard.lock();
  std::erase(claims->claims, object);
  if (gained) claims->claims.push_front(object);
  if (claims->claims.size() > most_claims) claims->claims.pop_back();
  return message;
}

void listen_for_focus(GDBusConnection* bus, const std::shared_ptr<Claims>& claims,
                      std::chrono::milliseconds time_limit) {
  auto* holder = new std::shared_ptr(claims);
  hand_to_bus_thread(holder);
  g_dbus_connection_add_filter(bus, note_focus_change, holder,
                               [](gpointer shared) { delete static_cast<std::shared_ptr<Claims>*>(shared); });
  Conversation conversation(bus, time_limit);
  const char* rules[] = {
      "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged',arg0='focused'",
      "type='signal',interface='org.a11y.atspi.Event.Window',member='Activate'",
      "type='signal',interface='org.a11y.atspi.Event.Window',member='Deactivate'",
      "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg2=''",
  };
  for (const char* rule : rules) {
    conversation.call(bus_daemon, "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", rule), "()");
  }
  // Applications send only the events that somebody has asked the registry for.
  for (const char* event : {"object:state-changed:focused", "window:activate", "window:deactivate"}) {
    conversation.call({ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_REGISTRY}, ATSPI_DBUS_INTERFACE_REGISTRY,
                      "RegisterEvent", g_variant_new("(sass)", event, nullptr, ""), "()");
  }
}

/// Our own windows, and the pages of our web view, which it shows from processes of its own that it starts. Those that
/// a test starts are not ours.
bool is_ours(std::int32_t process) {
  if (process == getpid()) return true;
  const auto name = tq_base::read_file(std::format("/proc/{}/comm", process));
  return name && name->starts_with("WebKit") && identity::is_this_process_or_its_descendant(process);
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

bool is_showing_and_active(const Accessible& window) {
  return window.has_state(ATSPI_STATE_ACTIVE) && window.has_state(ATSPI_STATE_SHOWING);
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
    windows_.replace({});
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

std::optional<std::int32_t> FocusFinder::process_of(GDBusConnection* bus, const std::string& peer) {
  constexpr std::size_t most_processes = 64;
  if (const auto known = processes_.lock(); known->contains(peer)) return known->at(peer);
  const auto process = Conversation(bus, limits_.accessibility_request).process_of(peer);
  if (!process) return std::nullopt;
  const auto known = processes_.lock();
  if (known->size() >= most_processes) known->clear();
  known->emplace(peer, *process);
  return process;
}

std::vector<std::pair<Address, std::int32_t>> FocusFinder::standing_claims(GDBusConnection* bus) {
  const Heard heard = claims_->copy();
  const std::int32_t self = getpid();
  // A page of our web view has no window of its own: it is left when ours is.
  const bool ours_left = std::ranges::any_of(heard.active_windows, [&](const auto& peer_windows) {
    return heard.has_left(peer_windows.first) && process_of(bus, peer_windows.first) == self;
  });
  std::vector<std::pair<Address, std::int32_t>> standing;
  for (const Address& claim : heard.claims) {
    if (heard.has_left(claim.peer)) continue;
    auto process = process_of(bus, claim.peer);
    // Gone, though the bus has not yet said so.
    if (!process || (::kill(*process, 0) != 0 && errno == ESRCH)) continue;
    if (is_ours(*process)) {
      if (ours_left) continue;
      process = self;
    }
    standing.emplace_back(claim, *process);
  }
  return standing;
}

std::optional<std::int32_t> FocusFinder::focused_process() {
  const auto connection = bus();
  if (!connection) return std::nullopt;
  const auto standing = standing_claims(connection.get());
  if (standing.empty()) return std::nullopt;
  return standing.front().second;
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
    if (const auto process = process_of(bus, listed.address().peer); !process || is_ours(*process)) continue;
    // A conversation apiece, so that one frozen application does not hide the rest.
    const Accessible application(std::make_shared<Conversation>(bus, limits_.accessibility_request), listed.address());
    const auto windows = application.children();
    const auto active = std::ranges::find_if(windows, is_showing_and_active);
    if (active == windows.end()) continue;
    const auto found = application.focused_descendant();
    if (!found) continue;
    const auto heard = claims_->lock();
    // The state outranks the events: an application that told of leaving its window may never tell of coming back.
    heard->active_windows[listed.address().peer].insert(active->address().path);
    if (!std::ranges::contains(heard->claims, found->address())) heard->claims.push_back(found->address());
  }
}

std::optional<std::pair<Address, Address>> FocusFinder::window_of(const Accessible& object) {
  if (const auto known = windows_.lock(); known->contains(object.address())) return known->at(object.address());
  auto line = object.ancestors();
  line.insert(line.begin(), object);
  const auto root = std::ranges::find(line, std::string_view(ATSPI_DBUS_PATH_ROOT),
                                      [](const Accessible& each) { return std::string_view(each.address().path); });
  if (root == line.begin() || root == line.end()) return std::nullopt;
  const std::pair found{std::prev(root)->address(), root->address()};
  constexpr std::size_t most_windows = 64;
  const auto known = windows_.lock();
  if (known->size() >= most_windows) known->clear();
  known->emplace(object.address(), found);
  return found;
}

bool FocusFinder::still_holds(GDBusConnection* bus, const Address& claim) {
  const auto conversation = std::make_shared<Conversation>(bus, limits_.accessibility_request);
  const Accessible object(conversation, claim);
  if (!object.has_state(ATSPI_STATE_FOCUSED)) return false;
  // A tree that leads to no application can't tell where the object is.
  const auto window_and_application = window_of(object);
  if (!window_and_application) return false;
  const Accessible window(conversation, window_and_application->first);
  const Accessible application(conversation, window_and_application->second);
  // A closed window's object may still answer, but its application no longer lists it.
  return is_showing_and_active(window) &&
         std::ranges::contains(application.children(), window.address(), &Accessible::address);
}

void FocusFinder::recheck() {
  const auto connection = bus();
  if (!connection) return;
  bool one_holds = false;
  for (const auto& [claim, owner] : standing_claims(connection.get())) {
    if (owner == getpid() || still_holds(connection.get(), claim)) {
      one_holds = true;
      continue;
    }
    std::erase(claims_->lock()->claims, claim);
  }
  if (!one_holds) claim_active_focus(connection.get());
}

std::optional<Accessible> FocusFinder::find(GDBusConnection* bus, std::int32_t process) {
  const auto converse = [&] { return std::make_shared<Conversation>(bus, limits_.accessibility_request); };
  const auto with_application = converse();
  std::optional<Accessible> found;
  for (const auto& [claim, owner] : standing_claims(bus)) {
    // Asking our own windows could wait on the main thread, which may be the one asking.
    if (owner == getpid() && owner != process) continue;
    if (const Accessible own(with_application, claim); belongs_to(own, process)) {
      if (!found && own.has_state(ATSPI_STATE_FOCUSED)) found = own;
    } else if (const Accessible other(converse(), claim); other.has_state(ATSPI_STATE_FOCUSED)) {
      // Where the keys may go, whoever we took for the focused application.
      if (other.role() == ATSPI_ROLE_PASSWORD_TEXT) return other;
      if (is_embedded_in(other, process)) return other;
    }
  }
  return found ? found : search(with_application, process);
}

}  // namespace tq_platform::atspi
