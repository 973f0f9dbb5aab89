// The environment step of start-up.
#pragma once

#include <string>
#include <vector>

namespace swk::host {

// For each name: when the variable is set and valid UTF-8, sets it again to the value read;
// others are skipped. Always reports success.
bool refresh_env_vars(const std::vector<std::string>& names);
bool refresh_path_env();

bool is_valid_utf8(std::string_view text);

}  // namespace swk::host
