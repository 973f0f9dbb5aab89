// Registration of the URL schemes with a freedesktop desktop: a desktop entry that starts the
// program with the URL, and the user's default-application list naming that entry as the handler
// of each scheme. Both files are rewritten atomically; other handlers and sections are kept.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace swk::desktop {

// The desktop id under which the program's entry is installed: the application identifier with
// ".desktop" appended.
std::string desktop_entry_id(std::string_view identifier);

// The program path as one argument of a desktop entry's Exec key: quoted, with the characters
// the quoting reserves escaped, literal percent signs doubled, and the key's own string escapes
// applied. Throws swk::CommandError for a path that is not valid UTF-8.
std::string exec_quoted(std::string_view program_path);

// The desktop entry's whole text.
std::string desktop_entry_text(std::string_view program_path, std::string_view product_name,
                               std::string_view icon_name, std::span<const std::string_view> schemes);

// `existing` (a mimeapps.list, possibly empty) with "x-scheme-handler/<scheme>=<desktop id>;" set
// in its [Default Applications] group for every scheme. Every other line is kept as it was; the
// group is added at the end when it is missing.
std::string merge_default_handlers(std::string_view existing, std::string_view desktop_id,
                                   std::span<const std::string_view> schemes);

struct SchemeRegistrationPaths {
  std::filesystem::path desktop_entry;  // $XDG_DATA_HOME/applications/<desktop id>
  std::filesystem::path mimeapps_list;  // $XDG_CONFIG_HOME/mimeapps.list
  std::filesystem::path icon_theme;     // $XDG_DATA_HOME/icons/hicolor; empty: no icons installed
};

// Paths for the current user; `getenv` reads the environment (replaceable in tests).
SchemeRegistrationPaths scheme_registration_paths(
    std::string_view desktop_id,
    const std::function<const char*(const char*)>& getenv_fn = nullptr);

// Installs the program's icon under `icon_name` in the icon theme folder (the entry names it),
// writes the desktop entry, then merges the default handlers. Throws swk::CommandError naming the
// file that could not be read or written.
void register_url_schemes(const SchemeRegistrationPaths& paths, std::string_view program_path,
                          std::string_view product_name, std::string_view icon_name,
                          std::string_view desktop_id, std::span<const std::string_view> schemes);

// The running program's own path.
std::filesystem::path current_executable_path();

}  // namespace swk::desktop
