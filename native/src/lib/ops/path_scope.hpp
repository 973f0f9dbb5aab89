// Containment of paths that come from the interface: every path is normalised and its existing
// links resolved before it is compared, so "..", "." and links cannot lead out of a folder.
#pragma once

#include <filesystem>
#include <optional>

namespace swk::ops {

// The absolute path with "." and ".." folded and every link of its existing part resolved;
// no value for a relative path.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// Whether `path` is `root` itself (when `or_equal`) or lies below it. Both must be resolved.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root,
               bool or_equal = true);

}  // namespace swk::ops
