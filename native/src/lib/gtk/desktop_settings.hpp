// The desktop's own settings as the host reads them on Linux.
#pragma once

#include "lib/host/settings.hpp"

namespace swk::gtk {

// Reads org.gnome.desktop.interface color-scheme when that schema is installed.
class DesktopSettings final : public host::SystemSettings {
 public:
  // Makes GIO's default settings backend at once, on the constructing thread.
  DesktopSettings();
  bool taskbar_is_light() override;
};

}  // namespace swk::gtk
