// Turns a downloaded translation archive into the installed offline database of one language.
//
// Layout of the bibles folder, per language <l>: <l>.sqlite (the installed database),
// <l>.sqlite-wal / <l>.sqlite-shm (SQLite's companions, deleted by every install),
// <l>.sqlite.bak (the previous database, only while an install runs) and .staging-<l> (the
// extraction folder, only while an install runs). An install touches no other entry.
#pragma once

#include <filesystem>
#include <string>

#include "api/download/file_ops.hpp"

namespace swk::download {

struct InstallResult {
  bool ok;
  std::string text;  // "Installed <path>" on success, else the failure text
};

// Blocks until the install and all its clean-up are done. The archive is only read; deleting it
// is the caller's job. `language` is used verbatim and must already have been checked.
InstallResult install_offline_bible(const std::filesystem::path& archive,
                                    const std::filesystem::path& bibles,
                                    const std::string& language,
                                    FileOps& ops = system_file_ops());

}  // namespace swk::download
