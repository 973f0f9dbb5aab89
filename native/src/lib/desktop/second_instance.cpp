/*
 * Handles the arguments of a second start: a deep link found in them is emitted first, then the
 * main window is brought back if needed, and last a line listing the arguments is written. Window
 * failures are swallowed, so they cannot keep the line from being written; an exception from the
 * emit callback does skip both later steps.
 */
#include "lib/desktop/second_instance.hpp"

#include <exception>

#include "lib/desktop/deep_link_filter.hpp"
#include "lib/desktop/utf8.hpp"

namespace swk::desktop {
namespace {

// Characters a debug listing shows as an escape: controls, and the invisible formatting and
// separator characters that would otherwise hide in a terminal.
bool unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

// One visible window other than the tray is enough to leave everything alone, even if main itself
// is hidden. When the labels cannot be read the list stays empty and main is brought back as if
// nothing were visible.
void bring_main_back_unless_visible(InstanceWindows& windows) {
  std::vector<std::string> labels;
  try {
    labels = windows.labels();
  } catch (const std::exception&) {
  }
  for (const auto& label : labels) {
    if (label == "tray") continue;
    try {
      if (windows.is_visible(label)) return;
    } catch (const std::exception&) {
      // A window that cannot say counts as not visible.
    }
  }
  try {
    if (!windows.main_exists()) return;
  } catch (const std::exception&) {
    return;
  }
  try {
    windows.show_main();
  } catch (const std::exception&) {
  }
  // Tried even when showing failed, since the two steps are guarded separately.
  try {
    windows.focus_main();
  } catch (const std::exception&) {
  }
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char32_t c : decode_utf8_lossy(text)) {
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (unprintable(c)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          append_utf8(out, c);
        }
    }
  }
  return out + "\"";
}

std::string debug_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += debug_quoted(items[i]);
  }
  return out + "]";
}

std::string second_instance_line(const std::vector<std::string>& args) {
  return "a new app instance was opened with " + debug_list(args) +
         " and the deep link event was already triggered";
}

void on_second_instance(InstanceWindows& windows, const std::vector<std::string>& args,
                        std::span<const std::string_view> schemes,
                        const std::function<void(const std::vector<std::string>&)>& emit_deep_link,
                        std::FILE* out) {
  if (auto url = deep_link_from_args(args, schemes)) emit_deep_link({std::move(*url)});
  bring_main_back_unless_visible(windows);
  const std::string line = second_instance_line(args) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  // Flushed at once so the line does not wait in the buffer while the program keeps running.
  std::fflush(out);
}

}  // namespace swk::desktop
