/*
 * Derives the per-user folders from the environment as it stands at the call and finds them again
 * by name; nothing is created on disk.
 */
#include "lib/folders.hpp"

#include <cstdlib>

namespace swk {
namespace {

std::filesystem::path base_dir(const char* variable, const char* fallback_below_home) {
  // An unset, empty or relative value is passed over for the folder below HOME, or below /tmp when
  // HOME is unset or empty.
  if (const char* value = std::getenv(variable); value && *value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / fallback_below_home;
}

}  // namespace

AppFolders AppFolders::for_identifier(std::string_view identifier) {
  const std::string id(identifier);
  AppFolders folders;
  folders.config = base_dir("XDG_CONFIG_HOME", ".config") / id;
  folders.data = base_dir("XDG_DATA_HOME", ".local/share") / id;
  folders.local_data = folders.data;
  folders.cache = base_dir("XDG_CACHE_HOME", ".cache") / id;
  // Logs lie inside the cache folder, so deleting the cache deletes them too.
  folders.log = folders.cache / "logs";
  return folders;
}

std::optional<std::filesystem::path> AppFolders::by_name(std::string_view name) const {
  if (name == "AppConfig") return config;
  if (name == "AppData") return data;
  if (name == "AppLocalData") return local_data;
  if (name == "AppCache") return cache;
  if (name == "AppLog") return log;
  return std::nullopt;
}

}  // namespace swk
