// The host's path operations, reached as plugin:path|<command>: the application folders and
// lexical path arithmetic. Nothing here touches the disk.
#pragma once

#include <vector>

#include "lib/folders.hpp"
#include "lib/ops/op.hpp"

namespace swk::ops {

// resolve_directory, join, normalize, dirname, basename, extname, is_absolute, resolve
// (argument shapes in docs/host-interface.md).
std::vector<OpCommand> path_commands(const AppFolders& folders);

}  // namespace swk::ops
