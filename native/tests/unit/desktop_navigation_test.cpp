/*
 * Checks the two decisions about where web content may go: one for a navigation request before it
 * loads, one for the address a document or frame turns out to have. decide_navigation weighs the
 * address against our origin together with how the request came about, and answers load,
 * open_external or drop. A request it lets load without a click is judged again by keeps_document,
 * so the two have to be read together.
 */
#include <gtest/gtest.h>

#include "lib/desktop/navigation_policy.hpp"

using namespace swk::desktop;

namespace {

constexpr std::string_view kOwn = "swk://app";

// The baseline is a plain primary-button click by the user; tests change one field at a time from
// here.
NavigationRequest click(std::string_view uri) {
  return {.uri = uri, .link_click = true, .user_gesture = true, .mouse_button = 1};
}

}  // namespace

TEST(NavigationPolicy, UserLinksLeaveThroughTheDesktopOwnPagesLoad) {
  struct Case {
    const char* what;
    NavigationRequest request;
    NavigationDecision expected;
  };
  NavigationRequest ctrl = click("https://example.org/"), shift = click("mailto:a@example.org");
  ctrl.ctrl = true;
  shift.shift = true;
  NavigationRequest blank = click("tel:+15550100");
  blank.new_window = true;
  NavigationRequest alt = click("https://example.org/"), meta = click("https://example.org/"),
                    middle = click("https://example.org/");
  alt.alt = true;
  meta.meta = true;
  middle.mouse_button = 2;
  // Not a link click, but the user gesture behind it is enough to send the address to the desktop.
  NavigationRequest opened_by_script{.uri = "https://example.org/", .new_window = true, .user_gesture = true};
  NavigationRequest script{.uri = "https://example.org/"};
  NavigationRequest own_blank = click("swk://app/library");
  own_blank.new_window = true;
  NavigationRequest keyboard = click("https://example.org/");
  // A link followed from the keyboard has no button, so 0 has to count like the primary button.
  keyboard.mouse_button = 0;

  const Case cases[] = {
      {"own page", {.uri = "swk://app/index.html"}, NavigationDecision::load},
      {"own page by a click", click("swk://app/?panel=notes"), NavigationDecision::load},
      {"own origin as a prefix of another host", click("swk://apple/index.html"), NavigationDecision::drop},
      {"plain click on a web link", click("https://example.org/"), NavigationDecision::open_external},
      {"ctrl-click", ctrl, NavigationDecision::open_external},
      {"shift-click on mail", shift, NavigationDecision::open_external},
      {"target _blank", blank, NavigationDecision::open_external},
      {"link activated by the keyboard", keyboard, NavigationDecision::open_external},
      {"window.open in a click handler", opened_by_script, NavigationDecision::open_external},
      {"alt-click", alt, NavigationDecision::drop},
      {"meta-click", meta, NavigationDecision::drop},
      {"middle click", middle, NavigationDecision::drop},
      {"script, redirect or frame load elsewhere: its answer decides", script, NavigationDecision::load},
      {"our page in a new window", own_blank, NavigationDecision::drop},
      {"a scheme the desktop is not asked to open", click("file:///etc/passwd"), NavigationDecision::drop},
      {"script address", click("javascript:alert(1)"), NavigationDecision::drop},
      {"blank page", click("about:blank"), NavigationDecision::drop},
      {"upper-case scheme", click("HTTPS://example.org/"), NavigationDecision::open_external},
  };
  // Modifiers split two ways: ctrl and shift still open the link outside, while alt and meta drop
  // it.
  for (const Case& c : cases) EXPECT_EQ(decide_navigation(c.request, kOwn), c.expected) << c.what;
}

// The flag tells the main document from a frame. The main document must stay on our origin, so
// even a data address is refused there, whereas frames may show foreign content.
TEST(NavigationPolicy, ThePageKeepsOurOriginFramesLoadWhatTheyLoad) {
  EXPECT_TRUE(keeps_document("swk://app/index.html", true, kOwn));
  EXPECT_FALSE(keeps_document("https://example.org/", true, kOwn));
  EXPECT_FALSE(keeps_document("swk://apple/", true, kOwn));
  EXPECT_FALSE(keeps_document("data:text/html,x", true, kOwn));
  EXPECT_TRUE(keeps_document("https://example.org/embed", false, kOwn));
  EXPECT_TRUE(keeps_document("data:text/html,x", false, kOwn));
}
