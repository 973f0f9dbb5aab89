#include "lib/desktop/navigation_policy.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace swk::desktop {
namespace {

std::string lower_scheme(std::string_view uri) {
  const size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

bool is_own(std::string_view uri, std::string_view own_origin) {
  if (!uri.starts_with(own_origin)) return false;
  const std::string_view rest = uri.substr(own_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

bool is_external_scheme(std::string_view uri) {
  const std::string scheme = lower_scheme(uri);
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

bool is_network_scheme(std::string_view uri) {
  const std::string scheme = lower_scheme(uri);
  return scheme == "http" || scheme == "https";
}

NavigationDecision decide_navigation(const NavigationRequest& r, std::string_view own_origin) {
  const bool own = is_own(r.uri, own_origin);
  if (own && !r.new_window) return NavigationDecision::load;
  // Meta and Alt clicks, and clicks of other buttons than the left one, do nothing.
  if (r.link_click && (r.alt || r.meta || (r.mouse_button != 0 && r.mouse_button != 1)))
    return NavigationDecision::drop;
  // What the user asked for leaves the program, in a plain click, a Ctrl or Shift click or a new
  // window alike.
  if (!own && (r.link_click || r.user_gesture) && is_external_scheme(r.uri)) return NavigationDecision::open_external;
  // New windows of ours are made by the window manager, never by a page; a link to an address no
  // handler of the desktop takes (files, blank pages) goes nowhere.
  if (r.new_window || r.link_click) return NavigationDecision::drop;
  return NavigationDecision::load;
}

bool keeps_document(std::string_view uri, bool page_document, std::string_view own_origin) {
  return !page_document || is_own(uri, own_origin);
}

}  // namespace swk::desktop
