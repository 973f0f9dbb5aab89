// Extraction of a downloaded tar archive into a staging folder.
//
// The archive is remote input, so extraction is deliberately narrow: only regular files and
// folders are recreated; links of either kind, devices, pipes and every other member kind are
// skipped. Every folder on a member's way is opened relative to the destination with links never
// followed, so nothing can be written outside the destination even if a link appears there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace swk::download {

// The parts of a member's path relative to the destination: a root, a drive ("C:") or UNC prefix
// and "." parts are dropped, and both "/" and "\" separate parts. No value when the member must be
// skipped: a ".." part, or nothing left once the dropped parts are gone.
std::optional<std::vector<std::string>> member_parts(std::string_view member_path);

// Size of the buffer through which the archive file is read.
inline constexpr std::size_t kArchiveReadBuffer = 8192;

// What an archive read from a pipe or other unsized source may unpack in all.
inline constexpr std::int64_t kUnsizedArchiveLimit = std::int64_t{4} << 30;

// Extracts the tar archive read from `archive_fd` beneath `destination` (an existing folder).
// Reading ends at the first block of zeros. Sparse members are refused, and the members' data
// together may not exceed the archive file's own size (tar stores data as it is, so a real
// archive never does). A later member at an earlier member's place replaces
// it. Answers no value on success, else the reason; members extracted before a failure stay.
std::optional<std::string> extract_tar(int archive_fd, const std::filesystem::path& destination);

}  // namespace swk::download
