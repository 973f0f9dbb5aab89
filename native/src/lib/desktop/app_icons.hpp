// The program's icon, the application mark, as PNG images of the sizes desktops ask for. The build
// compiles them in from native/icons; the windows, the About dialog and the user's icon theme
// (which the desktop entry names) all show these.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace swk::desktop {

struct AppIcon {
  int size;  // width and height, pixels
  std::string_view png;
};

// Smallest first.
std::span<const AppIcon> app_icons();

// Puts every icon into a freedesktop icon theme folder as <folder>/<N>x<N>/apps/<name>.png. A file
// that already holds the same image is left alone. Throws swk::CommandError naming the file that
// could not be written.
void install_app_icons(const std::filesystem::path& theme_folder, std::string_view icon_name);

}  // namespace swk::desktop
