/*
 * Writes each built-in image below the theme folder, replacing a file only when its bytes differ.
 */
#include "lib/desktop/app_icons.hpp"

#include <string>

#include "lib/desktop/file_io.hpp"

namespace swk::desktop {

void install_app_icons(const std::filesystem::path& theme_folder, std::string_view icon_name) {
  for (const AppIcon& icon : app_icons()) {
    const std::string size = std::to_string(icon.size);
    const auto file = theme_folder / (size + "x" + size) / "apps" / (std::string(icon_name) + ".png");
    // Thanks to this comparison, a repeated install leaves matching files untouched.
    if (try_read_file(file) == icon.png) continue;
    write_file_atomically(file, icon.png);
  }
}

}  // namespace swk::desktop
