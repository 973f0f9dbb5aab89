// The compiled-in configuration: one constant record, built once at start and never changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace swk::context {

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
};

// "MAJOR.MINOR.PATCH" with an optional "-pre" / "+build" tail; none when it is not one.
std::optional<SemVer> parse_semver(std::string_view text);

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
  bool resizable = true, decorations = true, visible = true, focus = true;
  bool always_on_top = false, skip_taskbar = false;
};

struct AppConfig {
  std::string product_name;
  std::string identifier;
  std::string version_text;
  SemVer version;
  std::string package_description;
  std::string dev_url;
  std::string frontend_dir;
  WindowConfig main_window;
  std::vector<std::string> deep_link_schemes;  // desktop schemes, in registration order
  nlohmann::json plugins;                      // plugin name -> its configuration
};

// Builds the record; throws std::runtime_error when the version or the development address does
// not parse, so a broken build stops at start rather than running half-configured.
AppConfig build_config();

}  // namespace swk::context
