// The window-state file: what a save records under the flags, what a restore applies, the deny
// list, entries of other windows, and the file's form on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "lib/desktop/file_io.hpp"
#include "lib/desktop/window_rescale.hpp"
#include "lib/desktop/window_state_store.hpp"

namespace swk::desktop {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

class WindowState : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("swk-state-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder is removed and not made again, so a test that saves without creating it also
    // shows that the store creates it.
    fs::remove_all(dir);
    file = dir / std::string(kWindowStateFileName);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Needs a file that exists and parses, so call it after a save.
  json on_disk() const { return json::parse(*try_read_file(file)); }

  fs::path dir, file;
};

// Sets just the label, size and position. The remaining fields keep their defaults, which the
// first save below shows as visible, decorated, and neither maximized nor fullscreen.
WindowSnapshot normal(std::string label, uint32_t w, uint32_t h, int32_t x, int32_t y) {
  WindowSnapshot s;
  s.label = std::move(label);
  s.inner_size = {w, h};
  s.outer_position = {x, y};
  return s;
}

TEST_F(WindowState, SaveFollowsTheFlags) {
  WindowStateStore store(file);
  store.save({normal("main", 1600, 1200, 100, 50)});
  // On the first save there is no earlier position, so prev_x and prev_y equal x and y.
  json expected = {{"width", 1600}, {"height", 1200}, {"x", 100},           {"y", 50},
                   {"prev_x", 100}, {"prev_y", 50},   {"maximized", false}, {"visible", true},
                   {"decorated", true}, {"fullscreen", false}};
  EXPECT_EQ(on_disk()["main"], expected);

  struct Case {
    const char* name;
    WindowSnapshot window;
    json changes;  // what differs from `expected` afterwards
  };
  auto maximized = normal("main", 3840, 2100, -8, -8);
  maximized.maximized = true;
  auto maximized_from = maximized;
  maximized_from.normal_size = Size{900, 640};
  maximized_from.normal_position = Point{30, 40};
  // A minimized window reports no size and a place far off the screen. Saved as such, it would
  // come back out of sight, so the entry must not change at all.
  auto minimized = normal("main", 0, 0, -32000, -32000);
  minimized.minimized = true;
  auto hidden_undecorated = normal("main", 1000, 700, 10, 20);
  hidden_undecorated.visible = false;
  hidden_undecorated.decorated = false;
  hidden_undecorated.fullscreen = true;
  // With a zero width the whole size is kept, so the height stays 1200 and does not become 500,
  // while the position moves and the old 100, 50 goes to prev_x and prev_y. The order of the cases
  // matters: those that keep the position come first, because the step back to the base entry
  // after a move is a move too and leaves its own trace in the prev fields.
  const Case cases[] = {
      {"maximized keeps size and position", maximized, {{"maximized", true}}},
      {"minimized keeps size and position", minimized, json::object()},
      {"zero width keeps size, saves position", normal("main", 0, 500, -1920, 5),
       {{"x", -1920}, {"y", 5}, {"prev_x", 100}, {"prev_y", 50}}},
      {"visibility not recorded", hidden_undecorated,
       {{"width", 1000}, {"height", 700}, {"x", 10}, {"y", 20}, {"decorated", false}, {"fullscreen", true}}},
      // Last: the base entry it moves from is the others' base moved.
      {"maximized records the size and place it came from",
       maximized_from,
       {{"maximized", true}, {"width", 900}, {"height", 640}, {"x", 30}, {"y", 40}, {"prev_x", 100}, {"prev_y", 50}}},
  };
  for (const auto& c : cases) {
    store.save({normal("main", 1600, 1200, 100, 50)});  // back to the base entry
    store.save({c.window});
    // Only the listed fields are replaced in the copy; all the others must still equal the base
    // entry.
    json want = expected;
    want.update(c.changes);
    EXPECT_EQ(on_disk()["main"], want) << c.name;
  }
}

TEST_F(WindowState, TrayNeverListedAndOtherEntriesKept) {
  fs::create_directories(dir);
  // The custom field is unknown to the store. It must survive, because a save rewrites the whole
  // file but has news only of the windows it is given.
  std::ofstream(file) << R"({"tray":{"width":1,"height":1,"x":0,"y":0},
    "library":{"width":900,"height":700,"x":5,"y":6,"custom":"kept"}})";
  WindowStateStore store(file);
  store.load();
  // The tray is refused although the file has an entry for it, and the save below removes that
  // entry.
  EXPECT_FALSE(store.restore_plan("tray"));
  store.save({normal("tray", 360, 540, 1, 2), normal("main", 800, 600, 0, 0)});
  const json disk = on_disk();
  EXPECT_FALSE(disk.contains("tray"));
  EXPECT_EQ(disk["library"]["custom"], "kept");
  EXPECT_EQ(disk["library"]["width"], 900);
  EXPECT_TRUE(disk.contains("main"));
  // Pretty-printed, and no temporary file is left.
  EXPECT_NE(try_read_file(file)->find("\n  \"library\": {\n"), std::string::npos);
  // The one file in the folder is the state file itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(WindowState, RestorePlan) {
  fs::create_directories(dir);
  std::ofstream(file) << R"({
    "main":{"width":1600,"height":1200,"x":-1920,"y":20,"maximized":true,"visible":false,
            "decorated":false,"fullscreen":false},
    "zero":{"width":0,"height":600,"x":"a","y":0},
    "odd":{"width":-5,"height":99999999999,"x":1,"y":2,"maximized":"yes"}})";
  WindowStateStore store(file);
  store.load();
  // The saved visible value has no place in the plan.
  EXPECT_EQ(store.restore_plan("main"),
            (RestorePlan{Size{1600, 1200}, Point{-1920, 20}, true, false, false}));
  // The zero width drops the size and the text in x drops the position. What is left is a plan
  // with nothing to apply, which differs from the missing plan of an unknown label.
  EXPECT_EQ(store.restore_plan("zero"), RestorePlan{});
  // Neither -5 nor 99999999999 fits an unsigned 32-bit number, so the size is dropped, and "yes"
  // is not a boolean. The valid position is still used: each part is judged by itself.
  EXPECT_EQ(store.restore_plan("odd"), (RestorePlan{std::nullopt, Point{1, 2}, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_FALSE(store.restore_plan("absent"));
  // A position on a monitor that is gone is left to the system.
  const auto plan = store.restore_plan("main", [](Point p) { return p.x >= 0; });
  EXPECT_FALSE(plan->outer_position);
  EXPECT_EQ(plan->inner_size, (Size{1600, 1200}));
}

TEST_F(WindowState, MalformedFileIsReplacedAndSurvivesRestart) {
  fs::create_directories(dir);
  std::ofstream(file) << "{not json";
  {
    WindowStateStore store(file);
    store.load();
    EXPECT_EQ(store.entries(), json::object());
    store.save({normal("bible-k2", 1000, 800, 30, 40)});
  }
  // A second store has nothing in memory, so what it returns must have come from the disk.
  WindowStateStore restarted(file);
  restarted.load();
  EXPECT_EQ(restarted.restore_plan("bible-k2")->inner_size, (Size{1000, 800}));
  // The correction reads the same file: 1000 x 800 physical at scale 1.25.
  std::vector<LogicalSize> set;
  // 1000 / 1.25 is 800 and 800 / 1.25 is 640, the one size expected below. The tray has no entry
  // and the other folder has no file, so neither of those calls may set a size.
  const auto scale = [](double, double) { return std::optional<double>(1.25); };
  rescale_restored_window(dir, "bible-k2", scale, [&](LogicalSize s) { set.push_back(s); });
  rescale_restored_window(dir, "tray", scale, [&](LogicalSize s) { set.push_back(s); });
  rescale_restored_window(dir / "absent", "bible-k2", scale, [&](LogicalSize s) { set.push_back(s); });
  EXPECT_EQ(set, (std::vector<LogicalSize>{{800, 640}}));
}

TEST_F(WindowState, ConcurrentSavesLeaveAWholeFile) {
  // All threads share this one store, so both its entries in memory and its file are under
  // contention.
  WindowStateStore store(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread writes its own label, which it knows by value because the loop variable moves
      // on. The last width is 100 + 24 = 124.
      for (int i = 0; i < 25; ++i) store.save({normal("w" + std::to_string(t), 100 + i, 100, i, i)});
    });
  for (auto& th : threads) th.join();
  const json disk = on_disk();
  // A save that overwrote the file with an older set of entries would lose a label or leave a
  // width below 124.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(disk["w" + std::to_string(t)]["width"], 124);
}

}  // namespace
}  // namespace swk::desktop
