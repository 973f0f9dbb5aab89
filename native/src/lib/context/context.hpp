// The application context: the configuration, the permission set, the embedded file table and the
// per-user folders, built once before the application and read-only afterwards.
#pragma once

#include <memory>
#include <span>

#include "lib/context/assets.hpp"
#include "lib/context/config.hpp"
#include "lib/context/permissions.hpp"
#include "lib/folders.hpp"

namespace swk::context {

struct AppContext {
  AppConfig config;
  PermissionSet permissions;
  AssetTable assets;
  AppFolders folders;
};

// Throws std::runtime_error when a compiled-in value does not parse.
std::unique_ptr<AppContext> build_context(std::span<const AssetRecord> assets);

}  // namespace swk::context
