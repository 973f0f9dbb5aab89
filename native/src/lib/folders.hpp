// The per-user application folders, derived from the application identifier.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace swk {

struct AppFolders {
  std::filesystem::path config;      // $APPCONFIG
  std::filesystem::path data;        // $APPDATA: bibles/ and downloads/ lie here
  std::filesystem::path local_data;  // $APPLOCALDATA
  std::filesystem::path cache;       // $APPCACHE
  std::filesystem::path log;         // $APPLOG

  // Folders under the XDG base directories of the current user (HOME as the fallback).
  static AppFolders for_identifier(std::string_view identifier);

  // The folder named by a base-directory name of the host-interface contract
  // ("AppConfig", "AppData", "AppLocalData", "AppCache", "AppLog"); none for any other name.
  std::optional<std::filesystem::path> by_name(std::string_view name) const;
};

}  // namespace swk
