// Whole-file reads and crash-safe whole-file writes for the host's small state and settings
// files: a write goes to a temporary file beside the target, is flushed to disk and then renamed
// over the target, so readers see either the old or the new content, never a torn file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace swk::desktop {

// The file's content; none when it cannot be read for any reason.
std::optional<std::string> try_read_file(const std::filesystem::path& path);

// The file's content; none when the file does not exist. Throws swk::CommandError when it exists
// but cannot be read, so callers that rewrite it never replace content they could not see.
std::optional<std::string> read_existing_file(const std::filesystem::path& path);

// Replaces the file's content atomically, creating missing parent folders. A link is followed so
// the file it points to is updated and the link stays. An existing file keeps its permission
// bits; a new one gets `new_file_mode`. Throws swk::CommandError naming the file and the reason.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           mode_t new_file_mode = 0644);

}  // namespace swk::desktop
