#include "tq_e2e/tray_host.hpp"

#include <gio/gio.h>

#include <thread>

#include "tq_base/guarded.hpp"
#include "tq_base/owned.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

using tq_base::Owned;
using Variant = Owned<GVariant, g_variant_unref>;

constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";
constexpr char kMenu[] = "com.canonical.dbusmenu";
constexpr char kWatcherInterface[] = R"(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
</interface></node>)";

struct Address {
  std::string owner, path;
};

struct MenuItem {
  int id = 0;
  int toggle_state = 0;
};

}  // namespace

struct TrayHost::Running {
  Running() {
    g_main_context_push_thread_default(context.get());
    const Owned<GDBusNodeInfo, g_dbus_node_info_unref> node(g_dbus_node_info_new_for_xml(kWatcherInterface, nullptr));
    const GDBusInterfaceVTable methods{.method_call = on_registration};
    g_dbus_connection_register_object(bus.get(), "/StatusNotifierWatcher", node->interfaces[0], &methods, this, nullptr,
                                      nullptr);
    g_main_context_pop_thread_default(context.get());
    call({"org.freedesktop.DBus", "/"}, "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kWatcher, 0u));
    thread = std::jthread([this](const std::stop_token& stop) {
      const std::stop_callback wake(stop, [this] { g_main_context_wakeup(context.get()); });
      while (!stop.stop_requested()) g_main_context_iteration(context.get(), TRUE);
    });
  }

  static void on_registration(GDBusConnection*, const char* sender, const char*, const char*, const char*,
                              GVariant* arguments, GDBusMethodInvocation* invocation, gpointer self) {
    const char* path = nullptr;
    g_variant_get(arguments, "(&s)", &path);
    static_cast<Running*>(self)->icon.replace({sender, path});
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  /// Null when it failed.
  Variant call(const Address& to, const char* interface, const char* method, GVariant* arguments) const {
    return Variant(g_dbus_connection_call_sync(bus.get(), to.owner.c_str(), to.path.c_str(), interface, method,
                                               arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 60'000, nullptr, nullptr));
  }

  std::string property(const char* name) const {
    if (!tq_test::eventually([&] { return !icon.lock()->owner.empty(); })) tq_test::abandon("no icon in the tray");
    const auto reply = call(icon.copy(), "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) tq_test::abandon("the icon does not answer");
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    return g_variant_get_string(Variant(value).get(), nullptr);
  }

  Address menu() const {
    std::string path = property("Menu");
    return {icon.copy().owner, std::move(path)};
  }

  std::optional<MenuItem> find_item(const std::string& label) const {
    const auto layout = call(menu(), kMenu, "GetLayout", g_variant_new_parsed("(0, 1, @as [])"));
    if (!layout) return std::nullopt;
    const Variant root(g_variant_get_child_value(layout.get(), 1)), items(g_variant_get_child_value(root.get(), 2));
    for (gsize index = 0; index < g_variant_n_children(items.get()); ++index) {
      const Variant boxed(g_variant_get_child_value(items.get(), index)), entry(g_variant_get_variant(boxed.get()));
      const Variant properties(g_variant_get_child_value(entry.get(), 1));
      const char* text = "";
      g_variant_lookup(properties.get(), "label", "&s", &text);
      if (text != label) continue;
      MenuItem item;
      g_variant_get_child(entry.get(), 0, "i", &item.id);
      g_variant_lookup(properties.get(), "toggle-state", "i", &item.toggle_state);
      return item;
    }
    return std::nullopt;
  }

  MenuItem await_item(const std::string& label) const {
    std::optional<MenuItem> item;
    if (!tq_test::eventually([&] { return (item = find_item(label)).has_value(); })) tq_test::abandon("no " + label);
    return *item;
  }

  const Owned<GMainContext, g_main_context_unref> context{g_main_context_new()};
  const Owned<GDBusConnection, g_object_unref> bus{
      g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, nullptr)};
  tq_base::Guarded<Address> icon;
  std::jthread thread;
};

TrayHost::TrayHost() : running_(std::make_unique<Running>()) {}

TrayHost::~TrayHost() = default;

void TrayHost::click(const std::string& label) const {
  const int id = running_->await_item(label).id;
  running_->call(running_->menu(), kMenu, "Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
}

bool TrayHost::is_checked(const std::string& label) const { return running_->await_item(label).toggle_state == 1; }

std::string TrayHost::icon_file() const {
  return running_->property("IconThemePath") + "/" + running_->property("IconName") + ".png";
}

void TrayHost::forget_icon() { running_->icon.replace({}); }

}  // namespace tq_e2e
