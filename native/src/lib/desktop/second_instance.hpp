// What the running instance does when a second start hands its arguments over: the deep link
// goes to the interface first, then "main" comes back when nothing but the tray popover is on
// screen, and one line on standard output records the hand-over.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swk::desktop {

// The open windows as the hand-over needs them. Failures throw; they count as "not visible" or
// are ignored.
class InstanceWindows {
 public:
  virtual ~InstanceWindows() = default;
  virtual std::vector<std::string> labels() = 0;
  virtual bool is_visible(const std::string& label) = 0;
  virtual bool main_exists() = 0;
  virtual void show_main() = 0;
  virtual void focus_main() = 0;
};

// Shows and focuses "main" unless a window other than "tray" is visible.
void bring_main_back_unless_visible(InstanceWindows& windows);

// A text as a debug listing prints it: in double quotes, with quotes, backslashes, line breaks,
// tabs, NUL and other unprintable characters escaped (\u{7f} style). Bytes that are not UTF-8
// print as U+FFFD.
std::string debug_quoted(std::string_view text);

// ["a", "b"] with each element as debug_quoted gives it.
std::string debug_list(const std::vector<std::string>& items);

// The line printed for a hand-over, without its line break.
std::string second_instance_line(const std::vector<std::string>& args);

// The whole hand-over in the running instance: emits the deep link (a list holding the one URL)
// when the arguments carry one, brings "main" back if needed, then prints the line and flushes.
void on_second_instance(InstanceWindows& windows, const std::vector<std::string>& args,
                        std::span<const std::string_view> schemes,
                        const std::function<void(const std::vector<std::string>&)>& emit_deep_link,
                        std::FILE* out = stdout);

}  // namespace swk::desktop
