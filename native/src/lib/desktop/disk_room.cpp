/*
 * Turns each free-space reading, together with the state carried over from the last one, into the
 * next state and a decision to report low space now or look again sooner.
 */
#include "lib/desktop/disk_room.hpp"

#include <system_error>

namespace swk::desktop {

DiskRoomStep disk_room_step(DiskRoom state, std::optional<std::uint64_t> free_bytes, bool listening) {
  if (free_bytes) {
    // A reading between the two limits changes nothing: at 8 MiB a spell already begun goes on,
    // and no new one starts.
    if (*free_bytes < kDiskRoomMargin) state.low = true;
    else if (*free_bytes >= kDiskRoomRegained) state = {};
  }
  DiskRoomStep step{.next = state};
  if (state.low && !state.told) {
    if (listening) {
      step.tell = true;
      step.next.told = true;
    } else {
      step.recheck = kDiskRoomWaitingInterval;
    }
  }
  return step;
}

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& path) {
  std::error_code ec;
  for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
    const std::filesystem::space_info space = std::filesystem::space(at, ec);
    if (!ec) return space.available;
    if (ec != std::errc::no_such_file_or_directory || at == at.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace swk::desktop
