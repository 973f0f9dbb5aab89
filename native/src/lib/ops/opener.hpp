// Opening addresses and folders outside the application (the opener module): only addresses that
// hand something to another program (web, mail, phone, the app stores' own schemes), and only
// those the permission set's scope allows, reach the system's handler.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ops/op.hpp"

namespace swk::ops {

// Whether `url` is an address the program opens: "http", "https", "mailto", "tel" or an app
// store's scheme ("macappstore", "itms-apps", "market"), any case, with no control characters
// or spaces. The scope then decides which of them.
bool is_openable_url(std::string_view url);

using Launch = std::function<void(const std::string& url)>;
using Reveal = std::function<void(const std::filesystem::path& path)>;

// Checks `url` and the scope, then hands it to `launch`; throws CommandError when refused.
void open_url(const UrlGuard& guard, const Launch& launch, const std::string& url);

// open_url {url, with?}; reveal_item_in_dir {paths} or {path}: absolute paths of existing files
// or folders, each shown in its folder by `reveal`.
std::vector<OpCommand> opener_commands(UrlGuard guard, Launch launch, Reveal reveal);

}  // namespace swk::ops
