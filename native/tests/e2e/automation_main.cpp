// The host with a test-only automation channel. When SWK_AUTOMATION_SOCKET names a path, a Unix
// socket there takes one JSON request per line, {"id", "label", "body"}, runs `body` as the body
// of an async function in the window `label` and answers {"id", "ok", "value"} or
// {"id", "ok": false, "error"} on one line. {"id", "label", "op": "close"} asks the window to close
// the way a window manager's close button does (a delete event), and answers once it was asked;
// other ops read the menus the user sees ("menubar", "popups"), pick a menu bar item, or read and
// close an open About dialog ("about").
// When SWK_E2E_START_SCRIPT names a file, its text runs at document start in every page of the
// windows, those that exist once the host has started and those opened later, before any page script: tests
// use it to reach a page's running services the way developer tools do.
// Built only into the end-to-end executables.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gio/gunixsocketaddress.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "lib/gtk/app.hpp"
#include "lib/gtk/gtk_host.hpp"

namespace {

using json = nlohmann::json;

struct Connection {
  swk::gtk::GtkHost* host;
  GSocketConnection* connection;
  GDataInputStream* input;
  GOutputStream* output;
};

void read_next(Connection* c);

// The window's menu bar as the user sees it: each item's text, state and submenu.
GtkWidget* menu_bar_in(GtkWidget* widget) {
  if (GTK_IS_MENU_BAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* bar = nullptr;
  for (GList* c = children; c && !bar; c = c->next)
    if (!WEBKIT_IS_WEB_VIEW(c->data)) bar = menu_bar_in(GTK_WIDGET(c->data));
  g_list_free(children);
  return bar;
}

GtkWidget* menu_bar_of(GtkWindow* window) {
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(window));
  return box ? menu_bar_in(box) : nullptr;
}

json describe_shell(GtkWidget* shell) {
  json items = json::array();
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* c = children; c; c = c->next) {
    GtkWidget* item = GTK_WIDGET(c->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      items.push_back({{"separator", true}});
      continue;
    }
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    json entry = {{"text", label ? label : ""}, {"enabled", bool(gtk_widget_get_sensitive(item))}};
    if (GTK_IS_CHECK_MENU_ITEM(item)) entry["checked"] = bool(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
    if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) entry["items"] = describe_shell(sub);
    items.push_back(entry);
  }
  g_list_free(children);
  return items;
}

// Activates the item at a path of texts, as a click on it does.
bool activate_path(GtkWidget* shell, const json& path, size_t at) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  bool done = false;
  for (GList* c = children; c && !done; c = c->next) {
    if (!GTK_IS_MENU_ITEM(c->data) || GTK_IS_SEPARATOR_MENU_ITEM(c->data)) continue;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
    if (!label || path[at].get<std::string>() != label) continue;
    if (at + 1 == path.size()) {
      gtk_menu_item_activate(GTK_MENU_ITEM(c->data));
      done = true;
    } else if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(c->data))) {
      done = activate_path(sub, path, at + 1);
    }
  }
  g_list_free(children);
  return done;
}

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  gsize length = 0;
  char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
  if (!line) {
    g_object_unref(c->input);
    g_object_unref(c->connection);
    delete c;
    return;
  }
  json request = json::parse(line, nullptr, false);
  g_free(line);
  const json id = request.is_object() ? request.value("id", json()) : json();
  auto reply = [c, id](bool ok, const std::string& value) {
    json answer = {{"id", id}, {"ok", ok}};
    if (ok)
      answer["value"] = json::parse(value, nullptr, false);
    else
      answer["error"] = value;
    const std::string text = answer.dump() + "\n";
    g_output_stream_write_all(c->output, text.data(), text.size(), nullptr, nullptr, nullptr);
  };
  if (!request.is_object()) {
    reply(false, "bad request");
  } else if (request.value("op", "") == "close") {
    try {
      gtk_window_close(c->host->native_window(request.value("label", "main")));
      reply(true, "null");
    } catch (const std::exception& e) {
      reply(false, e.what());
    }
  } else if (request.value("op", "") == "popups") {
    // {"op": "popups"} answers the items of every popup menu on screen (context menus).
    json menus = json::array();
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* t = toplevels; t; t = t->next) {
      if (!gtk_widget_get_visible(GTK_WIDGET(t->data))) continue;
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(t->data));
      if (child && GTK_IS_MENU(child)) menus.push_back(describe_shell(child));
    }
    g_list_free(toplevels);
    reply(true, menus.dump());
  } else if (request.value("op", "") == "about") {
    // {"op": "about"} answers what an open About dialog shows, or null.
    json about = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* t = toplevels; t; t = t->next) {
      if (!GTK_IS_ABOUT_DIALOG(t->data) || !gtk_widget_get_visible(GTK_WIDGET(t->data))) continue;
      auto* dialog = GTK_ABOUT_DIALOG(t->data);
      const char* version = gtk_about_dialog_get_version(dialog);
      GdkPixbuf* logo = gtk_about_dialog_get_logo(dialog);
      about = {{"name", gtk_about_dialog_get_program_name(dialog)},
               {"version", version ? version : ""},
               {"logo", logo ? gdk_pixbuf_get_width(logo) : 0}};
      gtk_widget_destroy(GTK_WIDGET(dialog));
    }
    g_list_free(toplevels);
    reply(true, about.dump());
  } else if (request.value("op", "") == "menubar" || request.value("op", "") == "menu-activate") {
    // {"op": "menubar"} answers the bar's items; {"op": "menu-activate", "path": [texts]} picks one.
    try {
      GtkWidget* bar = menu_bar_of(c->host->native_window(request.value("label", "main")));
      if (!bar) {
        reply(true, "null");
      } else if (request.value("op", "") == "menubar") {
        json out = {{"visible", bool(gtk_widget_get_visible(bar))}, {"items", describe_shell(bar)}};
        // Where the bar shows on the screen: the part of it inside its frame.
        GtkWidget* frame = gtk_widget_get_parent(gtk_widget_get_parent(bar));
        GtkWidget* toplevel = gtk_widget_get_toplevel(bar);
        GtkAllocation a{};
        gtk_widget_get_allocation(frame, &a);
        out["height"] = a.height;
        out["width"] = a.width;
        int natural = 0;
        gtk_widget_get_preferred_width(bar, nullptr, &natural);
        out["naturalWidth"] = natural;
        int requested = 0;
        gtk_widget_get_preferred_height(frame, nullptr, &requested);
        out["requested"] = requested;
        int tx = 0, ty = 0, ox = 0, oy = 0;
        gtk_widget_translate_coordinates(frame, toplevel, 0, 0, &tx, &ty);
        if (GdkWindow* w = gtk_widget_get_window(toplevel)) gdk_window_get_origin(w, &ox, &oy);
        out["x"] = ox + tx;
        out["y"] = oy + ty;
        reply(true, out.dump());
      } else {
        const json path = request.value("path", json::array());
        reply(true, path.is_array() && !path.empty() && activate_path(bar, path, 0) ? "true" : "false");
      }
    } catch (const std::exception& e) {
      reply(false, e.what());
    }
  } else {
    c->host->evaluate(request.value("label", "main"), request.value("body", ""), reply);
  }
  read_next(c);
}

void read_next(Connection* c) {
  g_data_input_stream_read_line_async(c->input, G_PRIORITY_DEFAULT, nullptr, on_line, c);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer host) {
  auto* c = new Connection{static_cast<swk::gtk::GtkHost*>(host), G_SOCKET_CONNECTION(g_object_ref(connection)),
                           nullptr, nullptr};
  c->input = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)));
  c->output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  read_next(c);
  return TRUE;
}

// Adds the script to the windows' content managers. The hook runs inside the main loop's first
// work, before the host could serve any page request, so the first documents already see it.
void add_start_script(swk::gtk::GtkHost& host) {
  const char* path = std::getenv("SWK_E2E_START_SCRIPT");
  if (!path || !*path) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    g_printerr("start script: cannot read %s\n", path);
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto add = [&host, source = text.str()](const std::string& label) {
    GtkWidget* child = GTK_WIDGET(host.web_view(label));
    if (!child || !WEBKIT_IS_WEB_VIEW(child)) return;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(child));
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  for (const std::string& label : host.window_labels()) add(label);
  // Windows the interface opens later get it too.
  host.on_window_created = add;
}

}  // namespace

int main(int argc, char** argv) {
  return swk::gtk::process_entry(argc, argv, [](swk::gtk::GtkHost& host) {
    add_start_script(host);
    const char* path = std::getenv("SWK_AUTOMATION_SOCKET");
    if (!path || !*path) return;
    // A restarted host finds the socket of its earlier run in place.
    g_unlink(path);
    GSocketService* service = g_socket_service_new();
    GSocketAddress* address = g_unix_socket_address_new(path);
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
      g_printerr("automation socket: %s\n", error->message);
      g_error_free(error);
    }
    g_object_unref(address);
    g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &host);
    g_socket_service_start(service);
  });
}
