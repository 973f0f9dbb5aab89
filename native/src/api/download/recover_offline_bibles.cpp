/*
 * Lists the folder once, then settles each leftover by its name alone, passing over names whose
 * language part is not valid.
 */
#include "api/download/recover_offline_bibles.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "api/download/process_offline_bible.hpp"

namespace swk::download {

namespace fs = std::filesystem;

void recover_offline_bibles(const fs::path& bibles, FileOps& ops) {
  constexpr std::string_view kStaging = ".staging-";
  constexpr std::string_view kBackup = ".sqlite.bak";
  std::vector<std::string> names;
  std::error_code error;
  // Names are gathered first because the repairs below change the folder being listed; a folder
  // that cannot be read yields none.
  for (fs::directory_iterator it(bibles, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());

  for (const std::string& name : names) {
    if (name.starts_with(kStaging) && is_valid_language(std::string_view(name).substr(kStaging.size()))) {
      ops.remove_all(bibles / name);
    } else if (name.ends_with(kBackup) &&
               is_valid_language(std::string_view(name).substr(0, name.size() - kBackup.size()))) {
      // Drops only the last four characters: "eng.sqlite.bak" becomes "eng.sqlite".
      const fs::path installed = bibles / name.substr(0, name.size() - std::string_view(".bak").size());
      std::error_code exists_error;
      const bool has_database = ops.exists(installed, exists_error);
      if (exists_error) continue;  // cannot tell: leave both as they are
      if (has_database) {
        ops.remove_file(bibles / name);
      } else if (!ops.rename(bibles / name, installed)) {
        // Reached only when the rename succeeded, to put the restored name on disk.
        ops.sync(bibles);
      }
    }
  }
}

}  // namespace swk::download
