/*
 * The start-up floor: the least a WebKitGTK program does to show a page like ours. Two windows on
 * one web context, the second a related view (one web process for both), our page scheme serving
 * files from the folder given as the first argument. The main window shows index.html; the hidden
 * window loads tray.html once the main page has loaded. Each page reports through its title; the
 * program prints "<label> <title>" lines on standard output and runs until killed. The main page
 * (bench/floor.mjs) turns to its next chapter on the Right arrow key, the floor of a page turn:
 * the engine's key delivery, layout and paint with the text already in the page.
 *   cc -O2 floor.c $(pkg-config --cflags --libs webkit2gtk-4.1) -o floor
 *   floor DIR
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char *root;
static WebKitWebView *tray_view;
static gboolean tray_loading;

static const char *type_of(const char *path) {
  const char *dot = strrchr(path, '.');
  if (dot && strcmp(dot, ".html") == 0) return "text/html";
  if (dot && strcmp(dot, ".js") == 0) return "text/javascript";
  if (dot && strcmp(dot, ".css") == 0) return "text/css";
  return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  const char *path = webkit_uri_scheme_request_get_path(request);
  if (strstr(path, "..")) path = "/missing";
  char *file = g_build_filename(root, path, NULL);
  gchar *body = NULL;
  gsize size = 0;
  if (!g_file_get_contents(file, &body, &size, NULL)) {
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    GInputStream *stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, type_of(path));
    g_object_unref(stream);
  }
  g_free(file);
}

static void on_title(WebKitWebView *view, GParamSpec *spec, gpointer label) {
  (void)spec;
  const char *title = webkit_web_view_get_title(view);
  if (title && *title) {
    printf("%s %s\n", (const char *)label, title);
    fflush(stdout);
  }
}

static void on_load(WebKitWebView *view, WebKitLoadEvent event, gpointer unused) {
  (void)view;
  (void)unused;
  if (event == WEBKIT_LOAD_FINISHED && !tray_loading) {
    tray_loading = TRUE;
    webkit_web_view_load_uri(tray_view, "swk://app/tray.html");
  }
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: floor DIR\n");
    return 2;
  }
  root = argv[1];
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gtk_init(&argc, &argv);

  WebKitWebContext *context = webkit_web_context_new();
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "swk");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "swk");
  webkit_web_context_register_uri_scheme(context, "swk", serve, NULL, NULL);

  GtkWidget *main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(main_window), 1024, 720);
  WebKitWebView *main_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
  gtk_container_add(GTK_CONTAINER(main_window), GTK_WIDGET(main_view));
  g_signal_connect(main_view, "notify::title", G_CALLBACK(on_title), "main");
  g_signal_connect(main_view, "load-changed", G_CALLBACK(on_load), NULL);
  webkit_web_view_load_uri(main_view, "swk://app/index.html");
  gtk_widget_show_all(main_window);

  GtkWidget *tray_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  tray_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view, NULL));
  gtk_container_add(GTK_CONTAINER(tray_window), GTK_WIDGET(tray_view));
  gtk_widget_show(GTK_WIDGET(tray_view));
  g_signal_connect(tray_view, "notify::title", G_CALLBACK(on_title), "tray");

  gtk_main();
  return 0;
}
