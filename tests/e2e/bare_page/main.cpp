// tq-bare-page [--hidden]: the least that a window with a web view can be. Its page is plain green.

#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  // As Quelvo does.
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webkit_web_view_load_html(view, "<body style='background: #00ff00'>Hello</body>", nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  if (argc == 1) gtk_widget_show_all(window);
  gtk_main();
}
