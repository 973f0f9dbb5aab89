#include "lib/context/context.hpp"

namespace swk::context {

std::unique_ptr<AppContext> build_context(std::span<const AssetRecord> assets) {
  AppConfig config = build_config();
  // Must come before the return, which moves the configuration, identifier included, into the
  // context.
  AppFolders folders = AppFolders::for_identifier(config.identifier);
  return std::make_unique<AppContext>(
      AppContext{std::move(config), PermissionSet::compiled(), AssetTable(assets), std::move(folders)});
}

}  // namespace swk::context
