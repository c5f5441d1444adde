// The program behind `TargetApp`. It answers each line of its input with one JSON string.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <iostream>
#include <sstream>

#include "tq_base/json.hpp"
#include "tq_base/owned.hpp"
#include "tq_desktop_rig/target_app.hpp"

namespace {

using tq_desktop_rig::Field;

GtkTextBuffer* buffer_of(GtkWidget* field) { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(field)); }

std::string text_of(GtkWidget* field) {
  gchar* text = nullptr;
  g_object_get(GTK_IS_ENTRY(field) ? G_OBJECT(field) : G_OBJECT(buffer_of(field)), "text", &text, nullptr);
  return tq_base::Owned<gchar, g_free>(text).get();
}

void select(GtkWidget* field, int start, int end) {
  if (GTK_IS_ENTRY(field)) return gtk_editable_select_region(GTK_EDITABLE(field), start, end);
  GtkTextIter from, to;
  gtk_text_buffer_get_iter_at_offset(buffer_of(field), &from, start);
  gtk_text_buffer_get_iter_at_offset(buffer_of(field), &to, end);
  gtk_text_buffer_select_range(buffer_of(field), &to, &from);
}

/// Unless empty, each request for the clipboard waits for a file named "go" in this folder, and leaves one named
/// "asked" there meanwhile, as a busy owner would keep its reader waiting.
std::string held_in;

void wait_while_held() {
  if (held_in.empty()) return;
  g_file_set_contents((held_in + "/asked").c_str(), "", 0, nullptr);
  // Not for ever: a test that failed would not say go.
  for (int waited = 0; waited < 6'000 && !g_file_test((held_in + "/go").c_str(), G_FILE_TEST_EXISTS); ++waited)
    g_usleep(10'000);
}

void copy_rich_text(GtkWidget* field) {
  static std::string copied;
  copied = text_of(field);
  char plain[] = "UTF8_STRING", html[] = "text/html";
  const GtkTargetEntry types[] = {{plain, 0, false}, {html, 0, true}};
  const auto give = [](GtkClipboard*, GtkSelectionData* request, guint is_html, gpointer) {
    wait_while_held();
    const std::string bytes = is_html ? "<b>" + copied + "</b>" : copied;
    gtk_selection_data_set(request, gtk_selection_data_get_target(request), 8,
                           reinterpret_cast<const guchar*>(bytes.data()), static_cast<int>(bytes.size()));
  };
  gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), types, 2, give, nullptr, nullptr);
}

/// A picture first, as an office suite offers one, which takes `pause_ms` to give; then the text.
void copy_slow_picture(GtkWidget* field, int pause_ms) {
  static std::string copied;
  static int pause = 0;
  copied = text_of(field);
  pause = pause_ms;
  char png[] = "image/png", plain[] = "UTF8_STRING";
  const GtkTargetEntry types[] = {{png, 0, true}, {plain, 0, false}};
  const auto give = [](GtkClipboard*, GtkSelectionData* request, guint is_picture, gpointer) {
    if (is_picture) g_usleep(static_cast<gulong>(pause) * 1000);
    const std::string bytes = is_picture ? "\x89PNG\r\n" : copied;
    gtk_selection_data_set(request, gtk_selection_data_get_target(request), 8,
                           reinterpret_cast<const guchar*>(bytes.data()), static_cast<int>(bytes.size()));
  };
  gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), types, 2, give, nullptr, nullptr);
}

void stall_inserts(GtkWidget* field, int pause_ms) {
  const auto stall = +[](GtkTextBuffer*, GtkTextIter*, gchar*, gint, gpointer pause) {
    g_usleep(static_cast<gulong>(GPOINTER_TO_INT(pause)) * 1000);
  };
  g_signal_connect(buffer_of(field), "insert-text", G_CALLBACK(stall), GINT_TO_POINTER(pause_ms));
}

/// The chords with Control that reached the field, as "Control+Shift+v", separated by spaces.
std::string chords;

gboolean note_chord(GtkWidget*, GdkEventKey* event, gpointer) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  const char* key = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
  if (!key || std::string_view(key).starts_with("Control") || std::string_view(key).starts_with("Shift")) return FALSE;
  chords +=
      std::string(chords.empty() ? "" : " ") + "Control+" + ((event->state & GDK_SHIFT_MASK) ? "Shift+" : "") + key;
  return FALSE;
}

std::string answer(GtkWidget* field, std::istringstream request) {
  std::string verb;
  int start = 0, end = 0;
  request >> verb;
  if (verb == "hold") std::getline(request >> std::ws, held_in);
  request >> start >> end;
  if (verb == "text") return text_of(field);
  if (verb == "focus") return gtk_widget_has_focus(field) ? "yes" : "no";
  if (verb == "chords") return chords;
  if (verb == "select") select(field, start, end);
  if (verb == "copy") copy_rich_text(field);
  if (verb == "stall") stall_inserts(field, start);
  if (verb == "copy_slow_picture") copy_slow_picture(field, start);
  gdk_display_sync(gdk_display_get_default());
  return {};
}

gboolean on_request(int, GIOCondition, gpointer field) {
  std::string line;
  if (!std::getline(std::cin, line)) std::_Exit(0);
  std::cout << tq_base::Json(answer(GTK_WIDGET(field), std::istringstream(line))).dump() << std::endl;
  return G_SOURCE_CONTINUE;
}

GtkWidget* make_field(Field kind, const char* text) {
  if (kind == Field::TextArea || kind == Field::ReadOnlyTextArea) {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), kind == Field::TextArea);
    gtk_text_buffer_set_text(buffer_of(view), text, -1);
    return view;
  }
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(entry), kind != Field::Password);
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  return entry;
}

GtkWidget* container_for(Field kind, GtkWidget* field) {
  const bool in_toolbar = kind == Field::ToolbarEntry;
  GtkWidget* holder = in_toolbar ? GTK_WIDGET(gtk_tool_item_new()) : gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(holder), field);
  if (!in_toolbar) return holder;
  GtkWidget* toolbar = gtk_toolbar_new();
  gtk_container_add(GTK_CONTAINER(toolbar), holder);
  return toolbar;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const auto kind = static_cast<Field>(std::stoi(argv[1]));
  g_set_prgname(argv[2]);
  gtk_init(nullptr, nullptr);
  gdk_set_program_class(argv[2]);
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, "gtk-cursor-blink", FALSE, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* field = make_field(kind, argv[4]);
  gtk_window_set_title(GTK_WINDOW(window), argv[3]);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
  gtk_container_add(GTK_CONTAINER(window), container_for(kind, field));
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(field);
  g_signal_connect(field, "key-press-event", G_CALLBACK(note_chord), nullptr);
  select(field, -1, -1);

  // At the lowest priority, an answer comes after the key presses and pastes that have already arrived.
  g_unix_fd_add_full(G_PRIORITY_LOW, 0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_request, field, nullptr);
  gtk_main();
}
