/*
 * Builds the desktop entry and the merged default-handler list as plain text, then writes both to
 * disk. register_url_schemes ties the parts together: icons and entry go first and the list that
 * names the entry goes last, so a failure before that leaves the list as it was. The desktop id
 * passed in must match the entry's file name in the paths, or the list points at a different
 * entry.
 */
#include "lib/desktop/scheme_desktop_entry.hpp"

#include "lib/desktop/app_icons.hpp"

#include <cstdlib>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/desktop/file_io.hpp"
#include "lib/desktop/utf8.hpp"

namespace swk::desktop {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kDefaultGroup = "[Default Applications]";

// Carriage returns count as blanks, so headers and keys still match in a file with CRLF line ends.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds only A to Z, whatever the locale, so a line keyed X-Scheme-Handler/BIBLE matches the
// scheme bible.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_group_header(std::string_view line) {
  const auto t = trim(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

std::string handler_key(std::string_view scheme) { return "x-scheme-handler/" + std::string(scheme); }

// The index of the scheme whose handler key the line sets, or -1.
int scheme_of_line(std::string_view line, std::span<const std::string_view> schemes) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return -1;
  const auto key = trim(line.substr(0, eq));
  for (size_t i = 0; i < schemes.size(); ++i)
    if (equals_ascii_nocase(key, handler_key(schemes[i]))) return static_cast<int>(i);
  return -1;
}

// A variable that is unset, empty or relative is ignored in favour of the folder below HOME; when
// HOME is unset or empty, /tmp takes its place.
fs::path base_dir(const std::function<const char*(const char*)>& getenv_fn, const char* variable,
                  const char* below_home) {
  if (const char* v = getenv_fn(variable); v && v[0] == '/') return v;
  const char* home = getenv_fn("HOME");
  return fs::path(home && *home ? home : "/tmp") / below_home;
}

}  // namespace

std::string desktop_entry_id(std::string_view identifier) { return std::string(identifier) + ".desktop"; }

// The order of the two passes matters: the dollar sign in /opt/a$b first becomes \$ and then \\$,
// and a single backslash in the path ends up as four.
std::string exec_quoted(std::string_view program_path) {
  if (!is_valid_utf8(program_path))
    throw CommandError("Failed to register the URL schemes: the program path is not valid UTF-8");
  // First the argument quoting of the Exec key ...
  std::string quoted = "\"";
  for (const char c : program_path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // ... then the key's string escapes, which are undone before the quoting is read.
  std::string out;
  for (const char c : quoted) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '%': out += "%%"; break;
      default: out += c;
    }
  }
  return out;
}

std::string desktop_entry_text(std::string_view program_path, std::string_view product_name,
                               std::string_view icon_name, std::span<const std::string_view> schemes) {
  std::string mime;
  for (const auto scheme : schemes) mime += "x-scheme-handler/" + std::string(scheme) + ";";
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.5\n";
  text += "Name=" + std::string(product_name) + "\n";
  // The %u is added after the quoting because exec_quoted would double its percent sign; the
  // launcher replaces it with the URL.
  text += "Exec=" + exec_quoted(program_path) + " %u\n";
  text += "Icon=" + std::string(icon_name) + "\n";
  text += "Terminal=false\n";
  text += "Categories=Education;\n";
  text += "MimeType=" + mime + "\n";
  return text;
}

// Copies the lines into out, replacing or dropping our schemes' settings inside the group, then
// adds the settings not met on the way. With distinct schemes, merging the result again changes
// nothing.
std::string merge_default_handlers(std::string_view existing, std::string_view desktop_id,
                                   std::span<const std::string_view> schemes) {
  std::vector<std::string_view> lines;
  // Text that ends in a newline yields no extra empty line, so ending every line with a newline
  // later does not make the file grow.
  for (size_t start = 0; start < existing.size();) {
    const auto end = existing.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(existing.substr(start));
      break;
    }
    lines.push_back(existing.substr(start, end - start));
    start = end + 1;
  }
  const auto setting = [&](size_t i) {
    return handler_key(schemes[i]) + "=" + std::string(desktop_id) + ";";
  };

  std::vector<std::string> out;
  std::vector<bool> written(schemes.size(), false);
  bool in_group = false, group_seen = false;
  size_t group_end = 0;  // the position after the group's last non-blank line
  for (const auto line : lines) {
    if (is_group_header(line)) {
      // Only the first such group is edited; in_group stays false for a later one of the same
      // name, whose lines are copied unchanged.
      in_group = !group_seen && trim(line) == kDefaultGroup;
      if (in_group) {
        group_seen = true;
        out.emplace_back(line);
        group_end = out.size();
        continue;
      }
    } else if (in_group) {
      if (const int s = scheme_of_line(line, schemes); s >= 0) {
        // The first setting of a scheme is replaced in place; repeats would only contradict it.
        if (!written[s]) {
          out.push_back(setting(s));
          written[s] = true;
          group_end = out.size();
        }
        continue;
      }
      out.emplace_back(line);
      // Blank lines do not move group_end: for a group of a=b and a blank line before [Other],
      // missing settings land right after a=b.
      if (!trim(line).empty()) group_end = out.size();
      continue;
    }
    out.emplace_back(line);
  }

  std::vector<std::string> missing;
  for (size_t i = 0; i < schemes.size(); ++i)
    if (!written[i]) missing.push_back(setting(i));
  if (group_seen) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(group_end), missing.begin(), missing.end());
  } else {
    while (!out.empty() && trim(out.back()).empty()) out.pop_back();
    // Trailing blank lines are gone by now, so exactly one separates the new group from what
    // precedes it; empty input starts directly with the header.
    if (!out.empty()) out.emplace_back("");
    out.emplace_back(kDefaultGroup);
    out.insert(out.end(), missing.begin(), missing.end());
  }

  std::string text;
  for (const auto& line : out) text += line + "\n";
  return text;
}

SchemeRegistrationPaths scheme_registration_paths(
    std::string_view desktop_id, const std::function<const char*(const char*)>& getenv_fn) {
  // An empty getenv_fn falls back to the process environment.
  const std::function<const char*(const char*)> env =
      getenv_fn ? getenv_fn : [](const char* name) -> const char* { return std::getenv(name); };
  const fs::path data = base_dir(env, "XDG_DATA_HOME", ".local/share");
  return {data / "applications" / std::string(desktop_id), base_dir(env, "XDG_CONFIG_HOME", ".config") / "mimeapps.list",
          data / "icons" / "hicolor"};
}

void register_url_schemes(const SchemeRegistrationPaths& paths, std::string_view program_path,
                          std::string_view product_name, std::string_view icon_name,
                          std::string_view desktop_id, std::span<const std::string_view> schemes) {
  if (!paths.icon_theme.empty()) install_app_icons(paths.icon_theme, icon_name);
  write_file_atomically(paths.desktop_entry,
                        desktop_entry_text(program_path, product_name, icon_name, schemes));
  // When the read yields no value, the merge starts from empty text and gives just the group with
  // its settings.
  const auto existing = read_existing_file(paths.mimeapps_list);
  write_file_atomically(paths.mimeapps_list,
                        merge_default_handlers(existing.value_or(""), desktop_id, schemes));
}

// On Linux this link leads to the running executable however it was started, so neither argv nor
// PATH is consulted.
fs::path current_executable_path() {
  std::error_code ec;
  auto path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw CommandError("Failed to find the program's path: " + ec.message());
  return path;
}

}  // namespace swk::desktop
