// The running instance's side of a second start: the deep-link filter, the window decision and
// the printed line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "lib/command_error.hpp"
#include "lib/desktop/deep_link_filter.hpp"
#include "../fixtures/config_schemes.hpp"
#include "lib/desktop/second_instance.hpp"

namespace swk::desktop {
namespace {

// A link is accepted only when the list is exactly the program and one argument. It comes back in
// normalised form, so callers can compare it without regard to how it was typed.
TEST(DeepLink, Filter) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
  };
  // The scheme is put in lower case and must match a configured one in full, so bibles is not
  // taken for bible. Blanks around the link are trimmed; inside the path one becomes %20, inside
  // the host it rejects the link. The port 0080 is read as a number and printed as 80, while 99999
  // is above the limit of 65535. The letter é is the UTF-8 bytes C3 A9 and becomes %C3%A9.
  const Case cases[] = {
      {{"/usr/bin/scrollwick", "bible://link/abc/2"}, "bible://link/abc/2"},
      {{"/usr/bin/scrollwick", "SWK://bible/JHN.3.16"}, "swk://bible/JHN.3.16"},
      {{"/usr/bin/scrollwick", "scrollwick:plans?day=3#top"}, "scrollwick:plans?day=3#top"},
      {{"/usr/bin/scrollwick", "  bible://a b/c d\n"}, std::nullopt},  // a blank in the host
      {{"/usr/bin/scrollwick", "  bible://ab/c d?q=\"x\"\n"}, "bible://ab/c%20d?q=%22x%22"},
      {{"/usr/bin/scrollwick", "bible://h/a/./b/../c"}, "bible://h/a/c"},
      {{"/usr/bin/scrollwick", "bible://h:0080/é"}, "bible://h:80/%C3%A9"},
      {{"/usr/bin/scrollwick", "bible://h:99999/"}, std::nullopt},
      {{"/usr/bin/scrollwick", "bible://h:8x/"}, std::nullopt},
      {{"/usr/bin/scrollwick", "https://example.org/"}, std::nullopt},  // not one of ours
      {{"/usr/bin/scrollwick", "bibles://x"}, std::nullopt},
      {{"/usr/bin/scrollwick", "bible"}, std::nullopt},  // no scheme: not an absolute URL
      {{"/usr/bin/scrollwick", "1bible://x"}, std::nullopt},
      {{"/usr/bin/scrollwick"}, std::nullopt},
      {{"/usr/bin/scrollwick", "bible://a", "bible://b"}, std::nullopt},  // two arguments
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Some cases have fewer than two arguments, so the label must check the size before it takes
    // the second one.
    EXPECT_EQ(deep_link_from_args(c.args, testing::config_schemes()), c.link)
        << (c.args.size() > 1 ? c.args[1] : "(no argument)");
  }
}

TEST(SecondInstanceLine, DebugEscaping) {
  struct Case {
    std::string text, quoted;
  };
  // The text with the zero byte is built with a length of 5, because the constructor from a plain
  // C string would stop after "nul". Control characters without a short escape, and invisible ones
  // such as U+200B, are written as their code point in hex, while visible letters outside ASCII
  // stay. An invalid byte becomes the replacement character instead of raising an error, so the
  // line can be printed for whatever arguments came in.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\path)", R"("C:\\path")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {std::string("nul\0x", 5), R"("nul\0x")"},
      {"esc\x1b del\x7f", R"("esc\u{1b} del\u{7f}")"},
      {"zero\u200bwidth", R"("zero\u{200b}width")"},
      {"it's é ✓", R"("it's é ✓")"},
      {"bad\xff", "\"bad\uFFFD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.text), c.quoted) << c.text;
  EXPECT_EQ(second_instance_line({"/usr/bin/scrollwick", "bible://x"}),
            R"(a new app instance was opened with ["/usr/bin/scrollwick", "bible://x"] and the deep link event was already triggered)");
  EXPECT_EQ(debug_list({}), "[]");
}

// Each call that matters is logged before it can throw, so the log shows what was attempted and
// not just what succeeded.
class FakeWindows : public InstanceWindows {
 public:
  // A map hands out its labels in sorted order, which makes the order of the queries in the log
  // predictable.
  std::map<std::string, bool> visible;  // label -> visible
  std::vector<std::string> failing;     // labels whose query fails
  bool main = true, fail_show = false;
  std::vector<std::string> log;

  std::vector<std::string> labels() override {
    std::vector<std::string> out;
    for (const auto& [label, v] : visible) out.push_back(label);
    return out;
  }
  bool is_visible(const std::string& label) override {
    log.push_back("ask " + label);
    for (const auto& f : failing)
      if (f == label) throw CommandError("gone");
    // Throws for a label that is not in the map, so a query for an unknown window does not pass as
    // hidden.
    return visible.at(label);
  }
  bool main_exists() override { return main; }
  void show_main() override {
    log.push_back("show");
    if (fail_show) throw CommandError("show failed");
  }
  void focus_main() override { log.push_back("focus"); }
};

TEST(SecondInstance, BringsMainBackOnlyWhenNothingIsVisible) {
  struct Case {
    const char* name;
    std::map<std::string, bool> visible;
    std::vector<std::string> failing;
    bool main_exists;
    bool shown;
  };
  // A failed query must not count as visible, or one broken window would keep main hidden for
  // good. Without a main window there is nothing to bring back, and no show may be tried.
  const Case cases[] = {
      {"only the tray icon", {{"main", false}, {"tray", false}}, {}, true, true},
      {"tray popover visible does not count", {{"main", false}, {"tray", true}}, {}, true, true},
      {"another Bible window visible", {{"bible-1", true}, {"main", false}, {"tray", false}}, {}, true, false},
      {"main visible", {{"main", true}, {"tray", false}}, {}, true, false},
      {"failed query counts as hidden", {{"bible-1", true}, {"main", false}}, {"bible-1"}, true, true},
      {"no main window", {{"tray", false}}, {}, false, false},
  };
  for (const auto& c : cases) {
    FakeWindows w;
    w.visible = c.visible;
    w.failing = c.failing;
    w.main = c.main_exists;
    bring_main_back_unless_visible(w);
    // Focus is the last step of bringing main back, so it stands at the end of the log exactly
    // when the whole sequence ran. The log can be empty, as with the tray alone, hence the check
    // before back().
    const bool shown = !w.log.empty() && w.log.back() == "focus";
    EXPECT_EQ(shown, c.shown) << c.name;
    // The tray is skipped by its label before its visibility is queried, not asked and then
    // ignored.
    for (const auto& entry : w.log) EXPECT_NE(entry, "ask tray") << c.name;
  }
}

TEST(SecondInstance, StopsAskingAtTheFirstVisibleWindowAndIgnoresShowFailure) {
  FakeWindows w;
  w.visible = {{"a", true}, {"b", true}};
  bring_main_back_unless_visible(w);
  // One visible window settles the question, so b is never asked and nothing is shown.
  EXPECT_EQ(w.log, std::vector<std::string>{"ask a"});

  FakeWindows hidden;
  hidden.visible = {{"main", false}};
  hidden.fail_show = true;
  bring_main_back_unless_visible(hidden);
  // The show throws, yet focus is still attempted and the error does not reach the caller.
  EXPECT_EQ(hidden.log, (std::vector<std::string>{"ask main", "show", "focus"}));
}

TEST(SecondInstance, EmitsDeepLinkBeforeWindowsThenPrintsTheLine) {
  FakeWindows w;
  w.visible = {{"main", false}};
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::vector<std::vector<std::string>> emitted;
  on_second_instance(w, {"/usr/bin/scrollwick", "bible://link/a"}, testing::config_schemes(),
                     [&](const std::vector<std::string>& urls) {
                       // The log fills with the first window query, so an empty log at this moment
                       // proves the order.
                       EXPECT_TRUE(w.log.empty()) << "the event goes out before the windows are asked";
                       emitted.push_back(urls);
                     },
                     out);
  EXPECT_EQ(emitted, (std::vector<std::vector<std::string>>{{"bible://link/a"}}));
  EXPECT_EQ(w.log, (std::vector<std::string>{"ask main", "show", "focus"}));
  // The stream was just written to; C requires repositioning before it may be read.
  std::rewind(out);
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  // Built from the count that was read, so the comparison covers the full output, including the
  // one newline at its end.
  EXPECT_EQ(std::string(buf, n),
            "a new app instance was opened with [\"/usr/bin/scrollwick\", \"bible://link/a\"] and the "
            "deep link event was already triggered\n");

  // Without a link, nothing is emitted but the windows are still handled.
  FakeWindows again;
  again.visible = {{"main", false}};
  std::FILE* sink = std::tmpfile();
  on_second_instance(again, {"/usr/bin/scrollwick"}, testing::config_schemes(),
                     [&](const std::vector<std::string>&) { ADD_FAILURE() << "emitted"; }, sink);
  std::fclose(sink);
  // The missing link skips only the event; a plain second start still brings the hidden window
  // back.
  EXPECT_EQ(again.log.back(), "focus");
}

}  // namespace
}  // namespace swk::desktop
