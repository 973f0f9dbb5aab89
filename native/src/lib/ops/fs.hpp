// The host's file operations, reached by the interface as plugin:fs|<command>.
//
// Every path is made absolute (a relative path needs a baseDir), normalised and its existing
// links resolved; it must then lie inside one of the five application folders, and the
// permission set's guard must accept it, before anything is touched.
#pragma once

#include <vector>

#include "lib/folders.hpp"
#include "lib/ops/op.hpp"

namespace swk::ops {

// exists, mkdir, open, write, remove (argument shapes in docs/host-interface.md).
std::vector<OpCommand> fs_commands(const AppFolders& folders, PathGuard guard);

// The module "resources": close {rid}, which closes a file that fs open handed out.
std::vector<OpCommand> resources_commands();

// Standard base64 (with or without padding); no value for any other text.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace swk::ops
