// Tells the main window when the disk that holds the page storage has no room left for it. The web
// view writes storage to its file behind the page's back and never says when that fails, so the
// host reads the free space itself (the rule: lib/desktop/disk_room.hpp).
#pragma once

#include <filesystem>
#include <string>

#include <glib.h>

#include "lib/desktop/disk_room.hpp"

namespace swk::gtk {

class GtkHost;

// At start, before the web view exists: when the disk is too full for the web view to open the page
// storage in `storage_folder`, says so in a dialog and answers true, and the program must not go
// on. Left to open it, the web view would show the pages empty storage (a fresh install: a new
// device, default preferences) and later remove the file as empty. Needs gtk_init.
bool refuse_start_on_full_disk(const std::filesystem::path& storage_folder, const std::string& product);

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
