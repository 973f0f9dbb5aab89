/*
 * Guards the page storage against a full disk in two ways: a blocking check at start, and a watch
 * that re-arms itself while its object lives. The watch reads the free bytes, hands them to
 * desktop::disk_room_step with the state it kept, and acts on the answer: a log line, an event,
 * the delay until the next reading.
 */
#include "lib/gtk/disk_watch.hpp"

#include <iostream>
#include <optional>

#include <gtk/gtk.h>

#include "lib/desktop/storage_salvage.hpp"
#include "lib/gtk/gtk_host.hpp"

namespace swk::gtk {

bool refuse_start_on_full_disk(const std::filesystem::path& storage_folder, const std::string& product) {
  // With room to spare the storage opens: no need to try it.
  const std::optional<std::uint64_t> free = desktop::free_bytes_at(storage_folder);
  // Free space that cannot be read counts as enough, so a failed reading never blocks the start.
  if (!free || *free >= desktop::kDiskRoomMargin) return false;
  const std::optional<std::string> reason = desktop::local_storage_out_of_reach(storage_folder);
  if (!reason) return false;
  std::cerr << "the saved data in " << storage_folder.string() << " cannot be opened (" << *reason << ", "
            << *free << " bytes free): not starting" << std::endl;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                             "The disk is full");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "%s can't open your saved data until some space is freed. Free some space on the disk, then start %s again.",
      product.c_str(), product.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), product.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return true;
}

DiskWatch::DiskWatch(GtkHost& host, std::filesystem::path storage_folder)
    : host_(host), folder_(std::move(storage_folder)) {
  check();
}

DiskWatch::~DiskWatch() {
  if (timer_) g_source_remove(timer_);
}

void DiskWatch::check() {
  // The one-shot timer that led here ends on return, so its id must not reach the destructor.
  timer_ = 0;
  const std::optional<std::uint64_t> free = desktop::free_bytes_at(folder_);
  const desktop::DiskRoomStep step = desktop::disk_room_step(state_, free, host_.listens("main", kEvent));
  // Logged on the change into low only, not at each reading while it lasts.
  if (step.next.low && !state_.low)
    std::cerr << "the disk holding " << folder_.string() << " has " << free.value_or(0)
              << " bytes free: saved data may not reach it" << std::endl;
  state_ = step.next;
  if (step.tell) host_.emit("main", kEvent, nullptr, std::nullopt);
  // Each step may choose another delay, so a new one-shot timer is made instead of a repeating
  // one.
  timer_ = g_timeout_add_seconds(
      static_cast<guint>(step.recheck.count()),
      [](gpointer self) -> gboolean {
        static_cast<DiskWatch*>(self)->check();
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace swk::gtk
