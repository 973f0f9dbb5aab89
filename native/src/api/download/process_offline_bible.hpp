// The host command that installs a downloaded translation archive: {path, language} in, the
// installer's success text out, failures thrown as CommandError with the text the caller sees.
// It blocks until the install is done; the dispatcher runs it on a worker thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/download/file_ops.hpp"
#include "lib/folders.hpp"
#include "lib/ops/sql.hpp"

namespace swk::download {

// Exactly three bytes, each an ASCII letter or digit.
bool is_valid_language(std::string_view language);

// The only archive path the command accepts for a language: "downloads/<language>.tar". The
// command deletes the file it names, so nothing else (absolute, drive, UNC, backslash, NUL or
// ".." forms, other folders) may ever reach the deletion.
bool is_install_archive_path(std::string_view path, std::string_view language);

// `ops` exists for tests that make one file operation fail.
std::string process_offline_bible(const nlohmann::json& args, const AppFolders& folders,
                                  ops::SqlRegistry& sql, FileOps& ops);

}  // namespace swk::download

namespace swk::download {

inline std::string process_offline_bible(const nlohmann::json& args, const AppFolders& folders,
                                         ops::SqlRegistry& sql) {
  return process_offline_bible(args, folders, sql, system_file_ops());
}

}  // namespace swk::download
