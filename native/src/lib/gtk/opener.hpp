// The desktop's handlers behind the opener module (lib/ops/opener checks what reaches them).
#pragma once

#include <filesystem>
#include <string>

namespace swk::gtk {

// Opens `uri` with the desktop's default handler for its scheme; throws CommandError saying what
// failed (no handler for the scheme, the handler did not start).
void open_with_desktop(const std::string& uri);

// Opens the folder holding `path` with the desktop's handler for folders.
void show_in_folder(const std::filesystem::path& path);

}  // namespace swk::gtk
