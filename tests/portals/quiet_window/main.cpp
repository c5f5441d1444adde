// A GTK window with one field, whose accessibility answers every question truthfully and never sends an event: as the
// windows that tell nobody when they get the focus. Its arguments are "editor" or "password", the field's text, and
// "tells-nothing" or "tells-when-left": then it says when its window is left and its field loses the focus, but never
// when they come back, as an application whose activation went missing. It answers each line of its input, "text" or
// "focus", with one JSON string.
#include <atspi/atspi-constants.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <iostream>
#include <string>

#include "tq_base/json.hpp"
#include "tq_base/owned.hpp"

namespace {

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kWindowPath = "/org/a11y/atspi/accessible/window";
constexpr const char* kFieldPath = "/org/a11y/atspi/accessible/field";

constexpr const char* kInterfaces = R"xml(<node>
  <interface name="org.a11y.atspi.Accessible">
    <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
    <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
    <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
    <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
    <method name="GetRole"><arg direction="out" type="u"/></method>
    <method name="GetRoleName"><arg direction="out" type="s"/></method>
    <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
    <method name="GetState"><arg direction="out" type="au"/></method>
    <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
    <method name="GetApplication"><arg direction="out" type="(so)"/></method>
    <method name="GetInterfaces"><arg direction="out" type="as"/></method>
    <property name="Name" type="s" access="read"/>
    <property name="Description" type="s" access="read"/>
    <property name="Parent" type="(so)" access="read"/>
    <property name="ChildCount" type="i" access="read"/>
    <property name="Locale" type="s" access="read"/>
    <property name="AccessibleId" type="s" access="read"/>
  </interface>
  <interface name="org.a11y.atspi.Application">
    <property name="ToolkitName" type="s" access="read"/>
    <property name="Version" type="s" access="read"/>
    <property name="AtspiVersion" type="s" access="read"/>
    <property name="Id" type="i" access="readwrite"/>
  </interface>
  <interface name="org.a11y.atspi.Collection">
    <method name="GetMatches">
      <arg direction="in" type="(aiia{ss}iaiiasib)"/><arg direction="in" type="u"/><arg direction="in" type="i"/>
      <arg direction="in" type="b"/><arg direction="out" type="a(so)"/>
    </method>
  </interface>
  <interface name="org.a11y.atspi.Text">
    <method name="GetText">
      <arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/>
    </method>
    <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
    <method name="GetNSelections"><arg direction="out" type="i"/></method>
    <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
    <method name="AddSelection">
      <arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/>
    </method>
    <property name="CharacterCount" type="i" access="read"/>
    <property name="CaretOffset" type="i" access="read"/>
  </interface>
  <interface name="org.a11y.atspi.EditableText">
    <method name="InsertText">
      <arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="in" type="i"/>
      <arg direction="out" type="b"/>
    </method>
    <method name="DeleteText">
      <arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/>
    </method>
  </interface>
</node>)xml";

struct Quiet {
  bool password = false;
  bool tells_when_left = false;
  GtkWidget* window = nullptr;
  GtkWidget* field = nullptr;
  GDBusConnection* bus = nullptr;
  std::string registry_name = "org.a11y.atspi.Registry";
  std::string registry_root = kRootPath;
};

Quiet quiet;

GtkTextBuffer* buffer() { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(quiet.field)); }

std::string text() {
  gchar* value = nullptr;
  g_object_get(quiet.password ? G_OBJECT(quiet.field) : G_OBJECT(buffer()), "text", &value, nullptr);
  return tq_base::Owned<gchar, g_free>(value).get();
}

int character_count() { return static_cast<int>(g_utf8_strlen(text().c_str(), -1)); }

/// In characters, from the start.
std::pair<int, int> selection() {
  if (quiet.password) {
    int start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(quiet.field), &start, &end))
      start = end = gtk_editable_get_position(GTK_EDITABLE(quiet.field));
    return {start, end};
  }
  GtkTextIter start, end;
  gtk_text_buffer_get_selection_bounds(buffer(), &start, &end);
  return {gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end)};
}

void select(int start, int end) {
  if (quiet.password) return gtk_editable_select_region(GTK_EDITABLE(quiet.field), start, end);
  GtkTextIter from, to;
  gtk_text_buffer_get_iter_at_offset(buffer(), &from, start);
  gtk_text_buffer_get_iter_at_offset(buffer(), &to, end);
  gtk_text_buffer_select_range(buffer(), &to, &from);
}

bool field_has_focus() { return gtk_window_is_active(GTK_WINDOW(quiet.window)) && gtk_widget_is_focus(quiet.field); }

GVariant* states(std::initializer_list<AtspiStateType> set) {
  guint32 words[2] = {0, 0};
  for (const AtspiStateType state : set) words[state / 32] |= 1u << (state % 32);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("au"));
  for (const guint32 word : words) g_variant_builder_add(&builder, "u", word);
  return g_variant_builder_end(&builder);
}

GVariant* state_of(std::string_view path) {
  const bool mapped = gtk_widget_get_mapped(quiet.window);
  if (path == kWindowPath) {
    if (!mapped) return states({ATSPI_STATE_ENABLED});
    if (gtk_window_is_active(GTK_WINDOW(quiet.window)))
      return states(
          {ATSPI_STATE_ACTIVE, ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE});
    return states({ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE});
  }
  if (path == kFieldPath) {
    const AtspiStateType lines = quiet.password ? ATSPI_STATE_SINGLE_LINE : ATSPI_STATE_MULTI_LINE;
    if (field_has_focus())
      return states({ATSPI_STATE_FOCUSED, ATSPI_STATE_FOCUSABLE, ATSPI_STATE_EDITABLE, ATSPI_STATE_ENABLED,
                     ATSPI_STATE_SENSITIVE, ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, lines});
    return states({ATSPI_STATE_FOCUSABLE, ATSPI_STATE_EDITABLE, ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE,
                   ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, lines});
  }
  return states({});
}

AtspiRole role_of(std::string_view path) {
  if (path == kWindowPath) return ATSPI_ROLE_FRAME;
  if (path == kFieldPath) return quiet.password ? ATSPI_ROLE_PASSWORD_TEXT : ATSPI_ROLE_TEXT;
  return ATSPI_ROLE_APPLICATION;
}

GVariant* reference(const char* path) {
  return g_variant_new("(so)", g_dbus_connection_get_unique_name(quiet.bus), path);
}

GVariant* parent_of(std::string_view path) {
  if (path == kFieldPath) return reference(kWindowPath);
  if (path == kWindowPath) return reference(kRootPath);
  return g_variant_new("(so)", quiet.registry_name.c_str(), quiet.registry_root.c_str());
}

const char* child_of(std::string_view path) {
  if (path == kRootPath) return kWindowPath;
  if (path == kWindowPath) return kFieldPath;
  return nullptr;
}

GVariant* references(std::initializer_list<const char*> paths) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(so)"));
  for (const char* path : paths) g_variant_builder_add_value(&builder, reference(path));
  return g_variant_builder_end(&builder);
}

GVariant* empty_references() { return g_variant_new_array(G_VARIANT_TYPE("(so)"), nullptr, 0); }

GVariant* answer(std::string_view path, std::string_view method, GVariant* arguments) {
  const char* child = child_of(path);
  if (method == "GetChildAtIndex") {
    gint32 index = 0;
    g_variant_get(arguments, "(i)", &index);
    if (child && index == 0) return g_variant_new("(@(so))", reference(child));
    return g_variant_new("((so))", "", "/org/a11y/atspi/null");
  }
  if (method == "GetChildren") return g_variant_new("(@a(so))", child ? references({child}) : empty_references());
  if (method == "GetIndexInParent") return g_variant_new("(i)", 0);
  if (method == "GetRelationSet")
    return g_variant_new("(@a(ua(so)))", g_variant_new_array(G_VARIANT_TYPE("(ua(so))"), nullptr, 0));
  if (method == "GetRole") return g_variant_new("(u)", static_cast<guint32>(role_of(path)));
  if (method == "GetRoleName" || method == "GetLocalizedRoleName")
    return g_variant_new("(s)", path == kFieldPath ? "text" : "frame");
  if (method == "GetState") return g_variant_new("(@au)", state_of(path));
  if (method == "GetAttributes")
    return g_variant_new("(@a{ss})", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0));
  if (method == "GetApplication") return g_variant_new("(@(so))", reference(kRootPath));
  if (method == "GetInterfaces") {
    const char* accessible[] = {"org.a11y.atspi.Accessible", "org.a11y.atspi.Collection", nullptr};
    const char* field[] = {"org.a11y.atspi.Accessible", "org.a11y.atspi.Text", "org.a11y.atspi.EditableText", nullptr};
    return g_variant_new("(^as)", path == kFieldPath ? field : accessible);
  }
  if (method == "GetMatches") {
    const bool focused = path != kFieldPath && field_has_focus();
    return g_variant_new("(@a(so))", focused ? references({kFieldPath}) : empty_references());
  }
  if (method == "GetText") {
    gint32 start = 0, end = 0;
    g_variant_get(arguments, "(ii)", &start, &end);
    const std::string all = text();
    const int count = character_count();
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, end);
    const char* from = g_utf8_offset_to_pointer(all.c_str(), start);
    const char* to = g_utf8_offset_to_pointer(all.c_str(), end);
    return g_variant_new("(s)", std::string(from, to).c_str());
  }
  if (method == "GetSelection") {
    const auto [start, end] = selection();
    return g_variant_new("(ii)", start, end);
  }
  if (method == "GetNSelections") return g_variant_new("(i)", selection().first != selection().second ? 1 : 0);
  if (method == "SetCaretOffset") {
    gint32 offset = 0;
    g_variant_get(arguments, "(i)", &offset);
    select(offset, offset);
    return g_variant_new("(b)", TRUE);
  }
  if (method == "AddSelection") {
    gint32 start = 0, end = 0;
    g_variant_get(arguments, "(ii)", &start, &end);
    select(start, end);
    return g_variant_new("(b)", TRUE);
  }
  if (method == "InsertText") {
    gint32 offset = 0, bytes = 0;
    const gchar* inserted = nullptr;
    g_variant_get(arguments, "(i&si)", &offset, &inserted, &bytes);
    if (quiet.password) {
      gint position = offset;
      gtk_editable_insert_text(GTK_EDITABLE(quiet.field), inserted, bytes, &position);
    } else {
      GtkTextIter at;
      gtk_text_buffer_get_iter_at_offset(buffer(), &at, offset);
      gtk_text_buffer_insert(buffer(), &at, inserted, bytes);
    }
    return g_variant_new("(b)", TRUE);
  }
  if (method == "DeleteText") {
    gint32 start = 0, end = 0;
    g_variant_get(arguments, "(ii)", &start, &end);
    if (quiet.password) {
      gtk_editable_delete_text(GTK_EDITABLE(quiet.field), start, end);
    } else {
      GtkTextIter from, to;
      gtk_text_buffer_get_iter_at_offset(buffer(), &from, start);
      gtk_text_buffer_get_iter_at_offset(buffer(), &to, end);
      gtk_text_buffer_delete(buffer(), &from, &to);
    }
    return g_variant_new("(b)", TRUE);
  }
  return nullptr;
}

void on_call(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface, const gchar* method,
             GVariant* arguments, GDBusMethodInvocation* invocation, gpointer) {
  if (GVariant* reply = answer(path, method, arguments))
    return g_dbus_method_invocation_return_value(invocation, reply);
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "%s.%s", interface,
                                        method);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name, GError**,
                      gpointer) {
  const std::string_view property = name;
  if (property == "Name") return g_variant_new_string(path == std::string_view(kRootPath) ? "quiet window" : "");
  if (property == "Parent") return parent_of(path);
  if (property == "ChildCount") return g_variant_new_int32(child_of(path) ? 1 : 0);
  if (property == "ToolkitName") return g_variant_new_string("GTK");
  if (property == "Version" || property == "AtspiVersion") return g_variant_new_string("2.1");
  if (property == "Id") return g_variant_new_int32(1);
  if (property == "CharacterCount") return g_variant_new_int32(character_count());
  if (property == "CaretOffset") return g_variant_new_int32(selection().second);
  return g_variant_new_string("");
}

gboolean on_set_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, GError**,
                         gpointer) {
  return TRUE;
}

GDBusConnection* accessibility_bus() {
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!session) return nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return nullptr;
  const gchar* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_variant_unref(reply);
  return bus;
}

/// Puts the tree on the bus and has the registry list the application, which sends no event of its own.
bool export_tree() {
  quiet.bus = accessibility_bus();
  if (!quiet.bus) return false;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
  static const GDBusInterfaceVTable vtable{on_call, on_property, on_set_property, {}};
  for (const char* path : {kRootPath, kWindowPath, kFieldPath}) {
    for (GDBusInterfaceInfo** interface = node->interfaces; *interface; ++interface) {
      const std::string_view name = (*interface)->name;
      const bool of_field = name == "org.a11y.atspi.Text" || name == "org.a11y.atspi.EditableText";
      if (of_field != (path == std::string_view(kFieldPath)) && name != "org.a11y.atspi.Accessible") continue;
      if (name == "org.a11y.atspi.Application" && path != std::string_view(kRootPath)) continue;
      g_dbus_connection_register_object(quiet.bus, path, *interface, &vtable, nullptr, nullptr, nullptr);
    }
  }
  GVariant* embedded =
      g_dbus_connection_call_sync(quiet.bus, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed",
                                  g_variant_new("((so))", g_dbus_connection_get_unique_name(quiet.bus), kRootPath),
                                  G_VARIANT_TYPE("((so))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!embedded) return false;
  const gchar *name = nullptr, *path = nullptr;
  g_variant_get(embedded, "((&s&o))", &name, &path);
  quiet.registry_name = name;
  quiet.registry_root = path;
  g_variant_unref(embedded);
  return true;
}

/// An event as the toolkits' accessibility sends it, to whoever listens.
void emit_event(const char* path, const char* interface, const char* member, const char* detail) {
  g_dbus_connection_emit_signal(quiet.bus, nullptr, path, interface, member,
                                g_variant_new("(siiva{sv})", detail, 0, 0, g_variant_new_int32(0), nullptr), nullptr);
}

void on_activity_changed(GObject*, GParamSpec*, gpointer) {
  if (gtk_window_is_active(GTK_WINDOW(quiet.window))) return;
  emit_event(kFieldPath, "org.a11y.atspi.Event.Object", "StateChanged", "focused");
  emit_event(kWindowPath, "org.a11y.atspi.Event.Window", "Deactivate", "");
}

gboolean on_request(int, GIOCondition, gpointer) {
  std::string line;
  if (!std::getline(std::cin, line)) std::_Exit(0);
  const std::string reply = line == "text" ? text() : line == "focus" ? (field_has_focus() ? "yes" : "no") : "";
  std::cout << tq_base::Json(reply).dump() << std::endl;
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  quiet.password = std::string_view(argv[1]) == "password";
  quiet.tells_when_left = std::string_view(argv[3]) == "tells-when-left";
  // The toolkit's own accessibility would tell of the focus.
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  gtk_init(nullptr, nullptr);

  quiet.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(quiet.window), quiet.password ? "Sign in" : "Notes");
  gtk_window_set_default_size(GTK_WINDOW(quiet.window), 480, 320);
  if (quiet.password) {
    quiet.field = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(quiet.field), FALSE);
    gtk_entry_set_text(GTK_ENTRY(quiet.field), argv[2]);
  } else {
    quiet.field = gtk_text_view_new();
    gtk_text_buffer_set_text(buffer(), argv[2], -1);
  }
  gtk_container_add(GTK_CONTAINER(quiet.window), quiet.field);
  if (!export_tree()) return 3;
  if (quiet.tells_when_left)
    g_signal_connect(quiet.window, "notify::is-active", G_CALLBACK(on_activity_changed), nullptr);
  gtk_widget_show_all(quiet.window);
  gtk_widget_grab_focus(quiet.field);
  select(character_count(), character_count());

  g_unix_fd_add_full(G_PRIORITY_LOW, 0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_request, nullptr, nullptr);
  gtk_main();
}
