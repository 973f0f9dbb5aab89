// The web view's local-storage file, checked before the web view opens it. Left alone, the web view
// deletes a file it cannot read and starts empty: the device's application id (its account), the
// preferences, markings, notes and history would all go without a word. Instead a damaged file is
// kept as a copy, rebuilt from every entry still readable, and the rebuilt file carries a report
// of what was lost under the key "storage-damage", which the interface shows and then removes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace swk::desktop {

struct StorageSalvage {
  bool damaged = false;           // the file was damaged and has been rebuilt
  std::filesystem::path copy;     // the damaged file as it was found (its journal beside it)
  std::vector<std::string> lost;  // keys known to the file whose values could not be read
  bool unnamed = false;           // entries were lost whose keys could not be read either
  bool whole = false;             // nothing at all could be read
  std::size_t kept = 0;           // entries carried over
};

// The key under which the rebuilt file tells the interface what happened.
inline constexpr std::string_view kStorageDamageKey = "storage-damage";

// Checks one local-storage database (SQLite, table ItemTable of key text and UTF-16 value). A sound
// or missing file is left untouched. A damaged one is copied to "<file>.damaged-<stamp>" (and its
// write-ahead log to the same name with "-wal"), then replaced by a file holding every entry that
// could still be read plus the report. Never throws: a file that cannot even be copied is left as
// it is, with `damaged` set and `copy` empty.
StorageSalvage salvage_local_storage(const std::filesystem::path& file, std::string_view stamp);

// Every "*.localstorage" file of the web view's local-storage folder, salvaged as above; answers
// the files that were damaged.
std::vector<StorageSalvage> salvage_local_storage_folder(const std::filesystem::path& folder, std::string_view stamp);

// The reason the first "*.localstorage" file of the folder cannot be opened and read for a failing
// disk (full: the write-ahead log's index cannot be made); none when every file opens. The web view,
// meeting such a file, would show its pages empty storage and later remove the file as empty.
std::optional<std::string> local_storage_out_of_reach(const std::filesystem::path& folder);

// The report's JSON text: {"copy", "lost", "unnamed", "whole"}.
std::string storage_damage_report(const StorageSalvage& salvage);

}  // namespace swk::desktop
