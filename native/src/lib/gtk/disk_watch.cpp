#include "lib/gtk/disk_watch.hpp"

#include <iostream>
#include <optional>

#include "lib/gtk/gtk_host.hpp"

namespace swk::gtk {

DiskWatch::DiskWatch(GtkHost& host, std::filesystem::path storage_folder)
    : host_(host), folder_(std::move(storage_folder)) {
  check();
}

DiskWatch::~DiskWatch() {
  if (timer_) g_source_remove(timer_);
}

void DiskWatch::check() {
  timer_ = 0;
  const std::optional<std::uint64_t> free = desktop::free_bytes_at(folder_);
  const desktop::DiskRoomStep step = desktop::disk_room_step(state_, free, host_.listens("main", kEvent));
  if (step.next.low && !state_.low)
    std::cerr << "the disk holding " << folder_.string() << " has " << free.value_or(0)
              << " bytes free: saved data may not reach it" << std::endl;
  state_ = step.next;
  if (step.tell) host_.emit("main", kEvent, nullptr, std::nullopt);
  timer_ = g_timeout_add_seconds(
      static_cast<guint>(step.recheck.count()),
      [](gpointer self) -> gboolean {
        static_cast<DiskWatch*>(self)->check();
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace swk::gtk
