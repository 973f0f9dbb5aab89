#include "lib/gtk/opener.hpp"

#include <gtk/gtk.h>

#include <filesystem>

#include "lib/command_error.hpp"

namespace swk::gtk {
namespace {

using host::json;

std::string scheme_of(const std::string& uri) {
  char* scheme = g_uri_parse_scheme(uri.c_str());
  std::string out = scheme ? scheme : "";
  g_free(scheme);
  return out;
}

// The folder holding `path`, as the file manager should show it.
std::string folder_uri(const std::filesystem::path& path) {
  if (!path.is_absolute()) throw CommandError("failed to reveal " + path.string() + ": the path is not absolute");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    throw CommandError("failed to reveal " + path.string() + ": no such file or folder");
  GFile* folder = g_file_new_for_path(path.parent_path().c_str());
  char* uri = g_file_get_uri(folder);
  std::string out = uri;
  g_free(uri);
  g_object_unref(folder);
  return out;
}

// Takes `handler`.
void launch(GAppInfo* handler, const std::string& uri) {
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GdkDisplay* display = gdk_display_get_default();
  GAppLaunchContext* context = display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_uris(handler, &uris, context, &error);
  if (context) g_object_unref(context);
  g_object_unref(handler);
  if (!ok) {
    std::string reason = error ? error->message : "the handler did not start";
    if (error) g_error_free(error);
    throw CommandError("failed to open " + uri + ": " + reason);
  }
}

void show_folder(const std::string& uri) {
  GAppInfo* handler = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (!handler) throw CommandError("failed to open " + uri + ": no application on this desktop shows folders");
  launch(handler, uri);
}

}  // namespace

void open_with_desktop(const std::string& uri) {
  const std::string scheme = scheme_of(uri);
  if (scheme.empty()) throw CommandError("failed to open " + uri + ": not an address");
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (!handler) throw CommandError("failed to open " + uri + ": no application on this desktop opens " + scheme + ": addresses");
  launch(handler, uri);
}

void open_url(const ops::UrlGuard& allowed, const std::string& url) {
  if (!allowed("open_url", url)) throw CommandError("Not allowed to open url " + url);
  open_with_desktop(url);
}

host::CommandTable opener_commands(ops::UrlGuard allowed) {
  host::CommandTable t;
  t["open_url"] = {false, [allowed](const host::CallContext&, const json& args) -> json {
                     const json url = args.value("url", json());
                     if (!url.is_string())
                       throw CommandError("invalid args `url` for command `open_url`: expected a string");
                     // Naming the program to run is not the page's choice: the user's default opens it.
                     if (const json with = args.value("with", json()); !with.is_null())
                       throw CommandError("failed to open " + url.get<std::string>() +
                                          ": opening with a named program is not supported");
                     open_url(allowed, url.get<std::string>());
                     return nullptr;
                   }};
  t["reveal_item_in_dir"] = {false, [](const host::CallContext&, const json& args) -> json {
                               std::vector<std::string> paths;
                               if (const json p = args.value("paths", json()); p.is_array())
                                 paths = p.get<std::vector<std::string>>();
                               else if (const json one = args.value("path", json()); one.is_string())
                                 paths.push_back(one.get<std::string>());
                               if (paths.empty())
                                 throw CommandError(
                                     "invalid args `paths` for command `reveal_item_in_dir`: expected a list of paths");
                               for (const std::string& p : paths) show_folder(folder_uri(p));
                               return nullptr;
                             }};
  return t;
}

}  // namespace swk::gtk
