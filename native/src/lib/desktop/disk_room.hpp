// Whether saved data can still reach the disk. The web view keeps a page's storage in memory and
// writes it to its file later; a write that fails then (the disk is full) never reaches the page.
// So the host reads the free space of the filesystem that holds the storage file every few seconds
// and tells the main window when it has fallen below what a write needs. It tells once per spell
// of low space: again only after room came back and ran out anew.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace swk::desktop {

// Below this much free space a save can fail: a storage write appends its changed pages to the
// file's write-ahead log and later copies them back, and a store's values run to a few megabytes.
inline constexpr std::uint64_t kDiskRoomMargin = 4 * 1024 * 1024;
// Room came back once this much is free again: free space that hovers around the margin while
// something else writes does not tell the user over and over.
inline constexpr std::uint64_t kDiskRoomRegained = 16 * 1024 * 1024;
// How often free space is read; while a message waits for the main window to listen, sooner.
inline constexpr std::chrono::seconds kDiskRoomInterval{5};
inline constexpr std::chrono::seconds kDiskRoomWaitingInterval{1};

struct DiskRoom {
  bool low = false;   // in a spell of low space
  bool told = false;  // the main window has been told of this spell
  bool operator==(const DiskRoom&) const = default;
};

struct DiskRoomStep {
  DiskRoom next;
  bool tell = false;  // tell the main window now
  std::chrono::seconds recheck = kDiskRoomInterval;
};

// One reading: `free_bytes` is none when the filesystem could not be asked (nothing changes);
// `listening` tells whether the main window's page listens for the message yet.
DiskRoomStep disk_room_step(DiskRoom state, std::optional<std::uint64_t> free_bytes, bool listening);

// The bytes an unprivileged writer may still use on the filesystem holding `path`, asked of the
// nearest folder that exists (the web view makes its folders on first use); none when that fails.
std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& path);

}  // namespace swk::desktop
