/*
 * Starts the desktop's default application for an address or for a file's folder, using GIO. Both
 * entry points look up a handler and pass it to launch(), which consumes it; each failure surfaces
 * as a CommandError naming the address.
 */
#include "lib/gtk/opener.hpp"

#include <gtk/gtk.h>

#include "lib/command_error.hpp"

namespace swk::gtk {
namespace {


std::string scheme_of(const std::string& uri) {
  char* scheme = g_uri_parse_scheme(uri.c_str());
  // Text without a scheme gives an empty string: "mailto:a@b" yields "mailto", "report.pdf" yields
  // "".
  std::string out = scheme ? scheme : "";
  g_free(scheme);
  return out;
}

// Takes `handler`.
void launch(GAppInfo* handler, const std::string& uri) {
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GdkDisplay* display = gdk_display_get_default();
  GAppLaunchContext* context = display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_uris(handler, &uris, context, &error);
  // Both objects are released before the throw below, so a failed start leaks neither.
  if (context) g_object_unref(context);
  g_object_unref(handler);
  if (!ok) {
    std::string reason = error ? error->message : "the handler did not start";
    if (error) g_error_free(error);
    throw CommandError("failed to open " + uri + ": " + reason);
  }
}

}  // namespace

void open_with_desktop(const std::string& uri) {
  const std::string scheme = scheme_of(uri);
  if (scheme.empty()) throw CommandError("failed to open " + uri + ": not an address");
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (!handler) throw CommandError("failed to open " + uri + ": no application on this desktop opens " + scheme + ": addresses");
  launch(handler, uri);
}

void show_in_folder(const std::filesystem::path& path) {
  GFile* folder = g_file_new_for_path(path.parent_path().c_str());
  char* text = g_file_get_uri(folder);
  const std::string uri = text;
  g_free(text);
  g_object_unref(folder);
  // FALSE also accepts a handler that does not declare support for URIs.
  GAppInfo* handler = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (!handler) throw CommandError("failed to open " + uri + ": no application on this desktop shows folders");
  launch(handler, uri);
}

}  // namespace swk::gtk
