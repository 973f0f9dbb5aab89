#include "api/download/process_offline_bible.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "api/download/install_offline_bible.hpp"
#include "lib/command_error.hpp"
#include "lib/long_wait.hpp"

namespace swk::download {

namespace {

constexpr const char* kCommand = "process_offline_bible";

std::string required_text(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key))
    throw CommandError(std::string("invalid args `") + key + "` for command `" + kCommand +
                       "`: command " + kCommand + " missing required key " + key);
  const auto& value = args[key];
  if (!value.is_string())
    throw CommandError(std::string("invalid args `") + key + "` for command `" + kCommand +
                       "`: invalid type: " + value.type_name() + ", expected a string");
  return value.get<std::string>();
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Installs of one language never overlap: they would share the staging folder, the backup and
// the database. The key is case-folded because the file names collide on case-blind systems.
std::mutex& language_lock(const std::string& language) {
  static std::mutex table_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::string key = language;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::lock_guard guard(table_mutex);
  auto& lock = locks[key];
  if (!lock) lock = std::make_unique<std::mutex>();
  return *lock;
}

}  // namespace

bool is_valid_language(std::string_view language) {
  if (language.size() != 3) return false;
  for (char c : language)
    if (!is_ascii_alnum(c)) return false;
  return true;
}

bool is_install_archive_path(std::string_view path, std::string_view language) {
  return path.size() == 10 + language.size() + 4 && path.substr(0, 10) == "downloads/" &&
         path.substr(10, language.size()) == language && path.substr(10 + language.size()) == ".tar";
}

std::string process_offline_bible(const nlohmann::json& args, const AppFolders& folders,
                                  ops::SqlRegistry& sql, FileOps& ops) {
  const std::string path = required_text(args, "path");
  const std::string language = required_text(args, "language");
  if (!is_valid_language(language)) throw CommandError("Invalid language " + language);
  if (!is_install_archive_path(path, language))
    throw CommandError("Invalid archive path: expected downloads/" + language + ".tar");

  const std::filesystem::path& data = folders.data;
  if (data.empty() || !data.is_absolute())
    throw CommandError("Failed to resolve AppData directory: no absolute application data folder");
  const std::filesystem::path archive = data / path;
  const std::filesystem::path bibles = data / "bibles";

  InstallResult result;
  {
    // A second install of the language waits here for the first; the worker it waits on is
    // announced, so other windows' calls do not queue behind it.
    const auto install_lock = lock_announced(language_lock(language));
    // No connection may keep the old file (or its companions) open while it is replaced.
    const auto hold = sql.hold_closed(bibles / (language + ".sqlite"));
    result = install_offline_bible(archive, bibles, language, ops);
    ops.remove_file(archive);  // whatever the installer answered; a failure changes nothing
  }
  if (!result.ok) throw CommandError(result.text);
  return result.text;
}

}  // namespace swk::download
