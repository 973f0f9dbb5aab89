// Free space of the storage's disk in, a message to the main window out: told once per spell of
// low space, held until the main window listens, told again only after room came back.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "lib/desktop/disk_room.hpp"

namespace swk::desktop {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kLow = kDiskRoomMargin - 1;
constexpr std::uint64_t kBetween = kDiskRoomMargin;  // room for a write, but not room regained
constexpr std::uint64_t kPlenty = kDiskRoomRegained;

struct Reading {
  std::optional<std::uint64_t> free;
  bool listening;
  bool tell;
  std::chrono::seconds recheck;
};

void run(std::initializer_list<Reading> readings) {
  DiskRoom state;
  int i = 0;
  for (const Reading& r : readings) {
    const DiskRoomStep step = disk_room_step(state, r.free, r.listening);
    EXPECT_EQ(step.tell, r.tell) << "reading " << i;
    EXPECT_EQ(step.recheck, r.recheck) << "reading " << i;
    state = step.next;
    ++i;
  }
}

constexpr auto kSoon = kDiskRoomWaitingInterval;
constexpr auto kUsual = kDiskRoomInterval;

TEST(DiskRoom, PlentyOfRoomTellsNothing) {
  run({{kPlenty, true, false, kUsual}, {100 * kMiB, true, false, kUsual}, {kBetween, true, false, kUsual}});
}

TEST(DiskRoom, ALowSpellIsToldOnceAndAgainOnlyAfterRoomCameBack) {
  run({{kPlenty, true, false, kUsual},
       {kLow, true, true, kUsual},
       {0, true, false, kUsual},
       // Hovering around the margin is the same spell.
       {kBetween, true, false, kUsual},
       {kLow, true, false, kUsual},
       {kPlenty, true, false, kUsual},
       {0, true, true, kUsual}});
}

TEST(DiskRoom, TheMessageWaitsForTheMainWindowToListen) {
  // A start on a full disk: the page is not up yet.
  run({{0, false, false, kSoon}, {0, false, false, kSoon}, {0, true, true, kUsual}, {0, true, false, kUsual}});
  // Room that comes back before anyone listens leaves nothing to tell.
  run({{0, false, false, kSoon}, {kPlenty, true, false, kUsual}});
  // Room that comes back only part of the way: the spell goes on and is still told.
  run({{0, false, false, kSoon}, {kBetween, true, true, kUsual}});
}

TEST(DiskRoom, AnUnanswerableFilesystemChangesNothing) {
  run({{std::nullopt, true, false, kUsual}, {0, true, true, kUsual}, {std::nullopt, true, false, kUsual},
       {kBetween, true, false, kUsual}});
  run({{0, false, false, kSoon}, {std::nullopt, false, false, kSoon}, {std::nullopt, true, true, kUsual}});
}

TEST(DiskRoom, FreeSpaceIsAskedOfTheNearestFolderThatExists) {
  const std::filesystem::path here = std::filesystem::temp_directory_path();
  const auto direct = free_bytes_at(here);
  ASSERT_TRUE(direct.has_value());
  const auto beneath = free_bytes_at(here / ("swk-missing-" + std::to_string(getpid())) / "webview");
  ASSERT_TRUE(beneath.has_value());
  // The same filesystem; other writers may move it a little between the two readings.
  EXPECT_NEAR(static_cast<double>(*beneath), static_cast<double>(*direct), 64.0 * kMiB);
}

}  // namespace
}  // namespace swk::desktop
