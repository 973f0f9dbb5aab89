// Start-up repair of the bibles folder after an install that a kill or a crash interrupted:
// staging folders go (they can hold a whole unpacked archive), and a backup left beside no
// database is moved back into place; a backup beside its database is only the old copy and goes.
// Runs before any window can open a database, and only in the process that owns the folder.
#pragma once

#include <filesystem>

#include "api/download/file_ops.hpp"

namespace swk::download {

void recover_offline_bibles(const std::filesystem::path& bibles, FileOps& ops = system_file_ops());

}  // namespace swk::download
