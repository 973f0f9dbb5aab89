#include "lib/ops/path_scope.hpp"

#include <algorithm>

namespace swk::ops {

namespace fs = std::filesystem;

std::optional<fs::path> resolved_path(const fs::path& path) {
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  std::error_code error;
  fs::path result = fs::weakly_canonical(path.lexically_normal(), error);
  if (error) return std::nullopt;
  // weakly_canonical keeps a trailing separator of the input; drop it so comparisons see parts.
  if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
  return result;
}

bool is_within(const fs::path& path, const fs::path& root, bool or_equal) {
  auto p = path.begin(), r = root.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  if (p == path.end()) return or_equal;
  return true;
}

}  // namespace swk::ops
