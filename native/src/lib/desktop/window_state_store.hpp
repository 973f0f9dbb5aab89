// The window-state file: per window label, the size, position and flags a window had when state
// was last saved, read back when a window is ready. The flags decide what is recorded and
// restored; visibility is never restored, so a window opens as its creator asks. Labels on the
// deny list (the tray popover) never enter the file. Entries of windows that are not open now are
// kept as they are, so a window closed in this run is restored in the next one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/desktop/geometry.hpp"

namespace swk::desktop {

inline constexpr uint32_t kStateSize = 0x01;        // inner size, not while maximized or minimized
inline constexpr uint32_t kStatePosition = 0x02;    // outer position, same condition
inline constexpr uint32_t kStateMaximized = 0x04;
inline constexpr uint32_t kStateVisible = 0x08;     // recorded only; never restored
inline constexpr uint32_t kStateDecorated = 0x10;
inline constexpr uint32_t kStateFullscreen = 0x20;
inline constexpr uint32_t kSavedStateFlags = 0x37;  // everything but visibility

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

// What a live window reports when state is saved.
struct WindowSnapshot {
  std::string label;
  Size inner_size;        // physical pixels
  Point outer_position;   // physical pixels
  bool maximized = false;
  bool minimized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  // A maximized or full-screen window's size and place before it became so, when the host saw it:
  // recorded in place of the screen-filling ones, so that it comes back to them.
  std::optional<Size> normal_size;
  std::optional<Point> normal_position;
};

// What to apply to a window that is ready; an absent field is left as the window was created.
struct RestorePlan {
  std::optional<Size> inner_size;
  std::optional<Point> outer_position;
  std::optional<bool> maximized;
  std::optional<bool> decorated;
  std::optional<bool> fullscreen;
  bool operator==(const RestorePlan&) const = default;
};

class WindowStateStore {
 public:
  explicit WindowStateStore(std::filesystem::path file, uint32_t flags = kSavedStateFlags,
                            std::set<std::string, std::less<>> denylist = {"tray"});

  // Reads the file into the cache. An absent, unreadable or malformed file gives an empty cache;
  // the next save replaces it.
  void load();

  // Records the windows in the cache, then rewrites the whole file. Throws swk::CommandError when
  // the file cannot be written (the cache keeps the new values).
  void save(const std::vector<WindowSnapshot>& windows);

  // What to restore for the window; none when the label is denied or has no entry. With
  // `on_a_monitor`, a saved position that lies on no monitor now is not restored.
  std::optional<RestorePlan> restore_plan(
      std::string_view label, const std::function<bool(Point)>& on_a_monitor = nullptr) const;

  // A copy of the cached entries, by label.
  nlohmann::json entries() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  void record(const WindowSnapshot& window);

  const std::filesystem::path file_;
  const uint32_t flags_;
  const std::set<std::string, std::less<>> denylist_;
  mutable std::mutex mutex_;
  nlohmann::json entries_ = nlohmann::json::object();
};

}  // namespace swk::desktop
