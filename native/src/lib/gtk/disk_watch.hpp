// Tells the main window when the disk that holds the page storage has no room left for it. The web
// view writes storage to its file behind the page's back and never says when that fails, so the
// host reads the free space itself (the rule: lib/desktop/disk_room.hpp).
#pragma once

#include <filesystem>

#include <glib.h>

#include "lib/desktop/disk_room.hpp"

namespace swk::gtk {

class GtkHost;

class DiskWatch {
 public:
  // The event the main window's page listens for; its payload is null.
  static constexpr const char* kEvent = "host://disk-full";

  // Reads at once, then on its own timer on the main loop until destroyed.
  DiskWatch(GtkHost& host, std::filesystem::path storage_folder);
  ~DiskWatch();
  DiskWatch(const DiskWatch&) = delete;
  DiskWatch& operator=(const DiskWatch&) = delete;

 private:
  void check();

  GtkHost& host_;
  const std::filesystem::path folder_;
  desktop::DiskRoom state_;
  guint timer_ = 0;
};

}  // namespace swk::gtk
