#include "x11/key_hub.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib-unix.h>

#include <algorithm>

namespace tq_platform::x11 {
namespace {

void select_raw_keys(const Connection& x, bool wanted) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (wanted) {
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
  }
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(x.display(), x.root(), &mask, 1);
}

std::optional<KeyMove> raw_key_in(const Connection& x, XGenericEventCookie& cookie) {
  if (!XGetEventData(x.display(), &cookie)) return std::nullopt;
  const KeyMove move{static_cast<Key>(static_cast<XIRawEvent*>(cookie.data)->detail), cookie.evtype == XI_RawKeyPress};
  XFreeEventData(x.display(), &cookie);
  return move;
}

/// A grab matches the lock keys too, so a chord is four of them.
std::array<unsigned, 4> with_lock_keys(const Connection& x, unsigned mask) {
  const unsigned num_lock = XkbKeysymToModifiers(x.display(), XK_Num_Lock);
  return {mask, mask | LockMask, mask | num_lock, mask | LockMask | num_lock};
}

void ungrab(const Connection& x, Key key, unsigned mask) {
  for (const unsigned variant : with_lock_keys(x, mask)) XUngrabKey(x.display(), key, variant, x.root());
}

bool grab(Connection& x, Key key, unsigned mask) {
  x.sync();
  for (const unsigned variant : with_lock_keys(x, mask)) {
    XGrabKey(x.display(), key, variant, x.root(), False, GrabModeAsync, GrabModeAsync);
  }
  if (x.sync()) return true;
  ungrab(x, key, mask);
  return false;
}

KeyFlags flags_of(const Connection& x, const std::set<Key>& modifiers_down) {
  KeyFlags flags = 0;
  for (const Key key : modifiers_down) {
    if (const auto modifier = modifier_of(x, key)) flags |= modifier->family | modifier->side;
  }
  return flags;
}

}  // namespace

bool KeyHub::is_supported(const Connection& x) {
  int unused = 0;
  // Before 2.2, a release is lost while another client has grabbed the keyboard.
  int major = 2, minor = 2;
  return XTestQueryExtension(x.display(), &unused, &unused, &unused, &unused) &&
         XIQueryVersion(x.display(), &major, &minor) == Success && std::pair(major, minor) >= std::pair(2, 2);
}

std::shared_ptr<KeyHub> KeyHub::open(std::shared_ptr<MainLoop> main_loop) {
  auto x = Connection::open();
  if (!x || !is_supported(*x)) return nullptr;
  return std::make_shared<KeyHub>(std::move(main_loop), std::move(x));
}

KeyHub::KeyHub(std::shared_ptr<MainLoop> main_loop, std::unique_ptr<Connection> x) : main_loop_(std::move(main_loop)) {
  XkbSetDetectableAutoRepeat(x->display(), True, nullptr);
  const auto readable = [](int, GIOCondition, gpointer data) -> gboolean {
    auto* self = static_cast<KeyHub*>(data);
    self->read_events(*self->state_.lock());
    return G_SOURCE_CONTINUE;
  };
  watch_ = g_unix_fd_add(ConnectionNumber(x->display()), G_IO_IN, readable, this);
  state_.lock()->x = std::move(x);
}

KeyHub::~KeyHub() { g_source_remove(watch_); }

KeyHub::Id KeyHub::add_tap(std::function<void(const KeyEvent&)> handler) {
  const auto state = state_.lock();
  const Connection& x = *state->x;
  if (state->taps.empty()) {
    select_raw_keys(x, true);
    state->modifiers_down.clear();
    for (const Key key : keys_down(x)) {
      if (modifier_of(x, key)) state->modifiers_down.insert(key);
    }
  }
  const Id id = state->next_id++;
  state->taps.emplace(id, std::move(handler));
  read_events(*state);
  return id;
}

tq_base::Result<KeyHub::Id, std::string> KeyHub::add_grab(Key key, unsigned mask,
                                                          std::function<void(ChordEdge)> handler) {
  const auto state = state_.lock();
  const auto is_same = [&](const auto& entry) { return entry.second.key == key && entry.second.mask == mask; };
  if (std::ranges::any_of(state->grabs, is_same)) return std::unexpected("the shortcut is already registered");

  const bool grabbed = grab(*state->x, key, mask);
  const Id id = state->next_id++;
  if (grabbed) state->grabs.emplace(id, Grab{key, mask, std::move(handler)});
  read_events(*state);
  if (!grabbed) return std::unexpected("another application is using the shortcut");
  return id;
}

void KeyHub::remove(Id id) {
  // Declared first, so that what the handlers hold is destroyed outside the lock.
  decltype(State::taps)::node_type tap;
  decltype(State::grabs)::node_type chord;
  const auto state = state_.lock();
  tap = state->taps.extract(id);
  chord = state->grabs.extract(id);
  if (tap && state->taps.empty()) select_raw_keys(*state->x, false);
  if (chord) ungrab(*state->x, chord.mapped().key, chord.mapped().mask);
  state->x->sync();
  read_events(*state);
}

bool KeyHub::send(const std::vector<KeyMove>& moves) {
  const auto state = state_.lock();
  ::Display* display = state->x->display();
  state->x->sync();
  const unsigned long first = NextRequest(display);
  for (const auto [key, down] : moves) XTestFakeKeyEvent(display, key, down, CurrentTime);
  state->own_requests = {first, NextRequest(display)};
  const bool sent = state->x->sync();
  read_events(*state);
  return sent;
}

bool KeyHub::is_keyboard_busy() {
  const auto state = state_.lock();
  const bool modifier_down =
      std::ranges::any_of(keys_down(*state->x), [&](Key key) { return modifier_of(*state->x, key).has_value(); });
  read_events(*state);
  return modifier_down || std::ranges::any_of(state->grabs, [](const auto& entry) { return entry.second.held; });
}

// Every use of the connection ends here: waiting for a reply queues events, which the socket then no longer shows.
void KeyHub::read_events(State& state) {
  for (XEvent event; XPending(state.x->display()) > 0;) {
    XNextEvent(state.x->display(), &event);
    const bool is_own = event.xany.serial >= state.own_requests.first && event.xany.serial < state.own_requests.second;
    if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
    if (is_own) continue;
    if (event.type == KeyPress || event.type == KeyRelease) on_grabbed_key(state, event.xkey);
    if (event.type != GenericEvent) continue;
    if (const auto move = raw_key_in(*state.x, event.xcookie)) on_raw_key(state, *move);
  }
}

void KeyHub::on_raw_key(State& state, KeyMove move) {
  KeyEvent event{move.down ? KeyEvent::Type::KeyDown : KeyEvent::Type::KeyUp, code_of(move.key)};
  if (const auto modifier = modifier_of(*state.x, move.key)) {
    // A release can come twice.
    const bool changed =
        move.down ? state.modifiers_down.insert(move.key).second : state.modifiers_down.erase(move.key);
    if (!changed) return;
    event = {KeyEvent::Type::FlagsChanged, modifier->code};
  }
  event.flags = flags_of(*state.x, state.modifiers_down);
  for (const auto& [id, handler] : state.taps) deliver(id, event);
}

void KeyHub::on_grabbed_key(State& state, const XKeyEvent& event) {
  const bool down = event.type == KeyPress;
  // While our own grab lasts, keys come here in the place of raw events, and a modifier would seem held for ever.
  if (!state.taps.empty()) on_raw_key(state, {event.keycode, down});
  for (auto& [id, chord] : state.grabs) {
    if (chord.key != event.keycode || chord.held == down) continue;
    // A release goes by its key alone, since the modifiers are often let go first.
    if (down && (event.state & mask_of(~KeyFlags{})) != chord.mask) continue;
    chord.held = down;
    deliver(id, down ? ChordEdge::Pressed : ChordEdge::Released);
  }
}

void KeyHub::deliver(Id id, const KeyEvent& event) {
  main_loop_->post([weak = weak_from_this(), id, event] {
    std::function<void(const KeyEvent&)> handler;
    if (const auto self = weak.lock()) {
      if (const auto state = self->state_.lock(); state->taps.contains(id)) handler = state->taps.at(id);
    }
    if (handler) handler(event);
  });
}

void KeyHub::deliver(Id id, ChordEdge edge) {
  main_loop_->post([weak = weak_from_this(), id, edge] {
    std::function<void(ChordEdge)> handler;
    if (const auto self = weak.lock()) {
      if (const auto state = self->state_.lock(); state->grabs.contains(id)) handler = state->grabs.at(id).handler;
    }
    if (handler) handler(edge);
  });
}

}  // namespace tq_platform::x11
