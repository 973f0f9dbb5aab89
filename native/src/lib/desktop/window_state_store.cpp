/*
 * Keeps window states in a JSON object in memory that mirrors the state file. Loading replaces
 * that object, saving merges live windows into it and rewrites the file, and restoring turns one
 * entry into a plan of optional fields. One mutex guards the object, and the flags filter both
 * what is recorded and what is planned. Loading must come before the first save, or entries
 * already in the file are overwritten by a cache that lacks them.
 */
#include "lib/desktop/window_state_store.hpp"

#include <limits>

#include "lib/desktop/file_io.hpp"

namespace swk::desktop {
namespace {

using json = nlohmann::json;

// The zero width and height mean "no size recorded yet": restore_plan takes only sizes above zero.
json new_entry() {
  return {{"width", 0},        {"height", 0},       {"x", 0},           {"y", 0},
          {"prev_x", 0},       {"prev_y", 0},       {"maximized", false}, {"visible", true},
          {"decorated", true}, {"fullscreen", false}};
}

// Gives none instead of a wrapped number when the value does not fit T: for uint32_t, both -1 and
// 4294967296 are refused.
template <class T>
std::optional<T> integer(const json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
  // Unsigned values are compared as uint64_t first, since one above the int64_t range would turn
  // negative in the signed path below.
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(v);
  }
  const auto v = it->get<int64_t>();
  if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(v);
}

std::optional<bool> boolean(const json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

WindowStateStore::WindowStateStore(std::filesystem::path file, uint32_t flags,
                                   std::set<std::string, std::less<>> denylist)
    : file_(std::move(file)), flags_(flags), denylist_(std::move(denylist)) {}

void WindowStateStore::load() {
  json loaded = json::object();
  if (const auto text = try_read_file(file_)) {
    auto parsed = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded() && parsed.is_object()) loaded = std::move(parsed);
  }
  // Drops denied labels that an earlier file may hold, so the next save does not write them back.
  for (const auto& label : denylist_) loaded.erase(label);
  std::lock_guard lock(mutex_);
  entries_ = std::move(loaded);
}

// Must be called with mutex_ held, as save does; it changes entries_ without locking.
void WindowStateStore::record(const WindowSnapshot& w) {
  if (denylist_.contains(w.label)) return;
  json& entry = entries_[w.label];
  // An entry that is new or not a JSON object is rebuilt from the defaults, so the field writes
  // below always work on an object.
  const bool fresh = !entry.is_object();
  if (fresh) entry = new_entry();
  const bool normal = !w.maximized && !w.minimized;
  // A maximized or minimized window without a known normal size yields 0 by 0, which the next
  // check skips, leaving the size recorded earlier in place.
  const Size size = normal ? w.inner_size : w.normal_size.value_or(Size{});
  if ((flags_ & kStateSize) && size.width > 0 && size.height > 0) {
    entry["width"] = size.width;
    entry["height"] = size.height;
  }
  const std::optional<Point> position = normal ? std::optional<Point>(w.outer_position) : w.normal_position;
  if ((flags_ & kStatePosition) && position) {
    // prev_x/prev_y keep the position saved before the last move.
    const auto old_x = integer<int32_t>(entry, "x"), old_y = integer<int32_t>(entry, "y");
    // Saving again without a move keeps the previous position: going from x 10 to 50 sets prev_x
    // to 10, and a second save at 50 leaves it at 10.
    if (fresh || old_x != position->x || old_y != position->y) {
      // A new entry has no earlier position: its first one is also its previous one.
      entry["prev_x"] = fresh ? position->x : old_x.value_or(position->x);
      entry["prev_y"] = fresh ? position->y : old_y.value_or(position->y);
    }
    entry["x"] = position->x;
    entry["y"] = position->y;
  }
  if (flags_ & kStateMaximized) entry["maximized"] = w.maximized;
  if (flags_ & kStateVisible) entry["visible"] = w.visible;
  if (flags_ & kStateDecorated) entry["decorated"] = w.decorated;
  if (flags_ & kStateFullscreen) entry["fullscreen"] = w.fullscreen;
}

void WindowStateStore::save(const std::vector<WindowSnapshot>& windows) {
  std::lock_guard lock(mutex_);
  for (const auto& w : windows) record(w);
  // Written under the lock so concurrent saves reach the disk in the order they were made.
  write_file_atomically(file_, entries_.dump(2) + "\n");
}

std::optional<RestorePlan> WindowStateStore::restore_plan(
    std::string_view label, const std::function<bool(Point)>& on_a_monitor) const {
  if (denylist_.contains(label)) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(std::string(label));
  if (it == entries_.end() || !it->is_object()) return std::nullopt;
  const json& entry = *it;
  RestorePlan plan;
  if (flags_ & kStateSize) {
    const auto w = integer<uint32_t>(entry, "width"), h = integer<uint32_t>(entry, "height");
    if (w && h && *w > 0 && *h > 0) plan.inner_size = Size{*w, *h};
  }
  if (flags_ & kStatePosition) {
    const auto x = integer<int32_t>(entry, "x"), y = integer<int32_t>(entry, "y");
    // The callback runs while mutex_ is held, so it must not call back into this store. Without a
    // callback the position is accepted unchecked.
    if (x && y && (!on_a_monitor || on_a_monitor(Point{*x, *y}))) plan.outer_position = Point{*x, *y};
  }
  if (flags_ & kStateMaximized) plan.maximized = boolean(entry, "maximized");
  if (flags_ & kStateDecorated) plan.decorated = boolean(entry, "decorated");
  if (flags_ & kStateFullscreen) plan.fullscreen = boolean(entry, "fullscreen");
  return plan;
}

nlohmann::json WindowStateStore::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace swk::desktop
