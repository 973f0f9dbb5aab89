// plugin:opener: hands addresses and folders to the desktop's handlers (the user's default
// browser, mail program, file manager), after the permission set's scope allows the address.
#pragma once

#include <string>

#include "lib/host/core_plugins.hpp"
#include "lib/ops/op.hpp"

namespace swk::gtk {

// Opens `uri` with the desktop's default handler for its scheme; throws CommandError saying what
// failed (no handler for the scheme, the handler did not start).
void open_with_desktop(const std::string& uri);

// Opens `url` when `allowed` lets open_url reach it; throws CommandError otherwise.
void open_url(const ops::UrlGuard& allowed, const std::string& url);

// open_url {url, with?}; reveal_item_in_dir {paths} or {path}.
host::CommandTable opener_commands(ops::UrlGuard allowed);

}  // namespace swk::gtk
