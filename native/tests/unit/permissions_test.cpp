/*
 * Checks who may call which command, and on which URLs and paths. A permission set answers for a
 * command key, a window label and an origin together, and a positive answer carries the scopes of
 * the grant. The URL and path guards are built from such a set for one module and take the bare
 * command name, without the plugin prefix. The pattern matchers beneath them are also tested
 * alone. Path tests work on real folders and links in the temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/context/build_settings.hpp"
#include "lib/context/permissions.hpp"

namespace fs = std::filesystem;
using namespace swk::context;

TEST(PermissionSet, CompiledSetHoldsEveryGrant) {
  PermissionSet set = PermissionSet::compiled();
  // The map has one entry per command key, and an entry can hold several grants, as emit and mkdir
  // do below, so the number of grants is the larger one. Both counts have to be updated when the
  // compiled set changes.
  EXPECT_EQ(set.granted().size(), 177u);
  EXPECT_EQ(set.grant_count(), 191u);
  EXPECT_EQ(set.granted().at("plugin:event|emit").size(), 2u);
  EXPECT_EQ(set.granted().at("plugin:fs|mkdir").size(), 2u);
  EXPECT_FALSE(set.granted().count("plugin:window-state|save_window_state"));
}

// Key, window and origin must each match. A key differing only in case is refused, and so is a
// command that exists for main but is asked for by another window.
TEST(PermissionSet, ChecksKeyWindowAndOrigin) {
  PermissionSet set = PermissionSet::compiled();
  EXPECT_TRUE(set.check("plugin:fs|read_file", "main", kAppOrigin));
  EXPECT_TRUE(set.check("plugin:window|show", "bible-lq2x9k", kAppOrigin));
  EXPECT_TRUE(set.check("plugin:window|show", "panel-note-1", kAppOrigin));
  EXPECT_TRUE(set.check("plugin:menu|apply", "main", kAppOrigin));
  EXPECT_FALSE(set.check("plugin:menu|apply", "bible-lq2x9k", kAppOrigin));
  EXPECT_FALSE(set.check("plugin:fs|read_file", "main", "https://evil.example"));
  // The text null is what an origin without scheme and host is written as, for example that of
  // about:blank.
  EXPECT_FALSE(set.check("plugin:fs|read_file", "main", "null"));
  EXPECT_FALSE(set.check("plugin:fs|read_File", "main", kAppOrigin));
  EXPECT_FALSE(set.check("plugin:window|maximize", "main", kAppOrigin));
  EXPECT_FALSE(set.check("quit", "main", kAppOrigin));

  auto mkdir = set.check("plugin:fs|mkdir", "main", kAppOrigin);
  // The result is dereferenced next, so a refusal has to stop the test here.
  ASSERT_TRUE(mkdir);
  EXPECT_EQ(mkdir->scopes.size(), 2u);  // command scope 7 and the fs global scope
}

TEST(PermissionSet, RefusalsAndWindowPatternsApply) {
  // Command b is granted to bible-* and refused for bible-x. The refusal wins where both patterns
  // match, while bible-1 keeps the command.
  PermissionSet set = PermissionSet::parse(R"({
    "grants": [{"module": "m", "commands": ["a", "b"], "windows": ["bible-*"]}],
    "refused": [{"module": "m", "commands": ["b"], "windows": ["bible-x"]}]})");
  EXPECT_TRUE(set.check("plugin:m|a", "bible-1", kAppOrigin));
  EXPECT_FALSE(set.check("plugin:m|a", "main", kAppOrigin));
  EXPECT_TRUE(set.check("plugin:m|b", "bible-1", kAppOrigin));
  EXPECT_FALSE(set.check("plugin:m|b", "bible-x", kAppOrigin));
  // The grant points to scope 9, but this JSON defines no scopes, so parsing fails instead of
  // leaving the grant without its limits.
  EXPECT_THROW(PermissionSet::parse(R"({"grants": [{"module": "m", "commands": ["a"], "scope": 9}]})"),
               std::runtime_error);
  EXPECT_THROW(PermissionSet::parse("{"), std::runtime_error);
}

// The wildcard stands for one or more whole labels: a.b.ipify.org matches, the bare ipify.org does
// not. What stands before an @ is user information, so the host is what follows it. Port 443 is
// the default of https and counts as absent, while 444 is a mismatch. A pattern without a wildcard
// compares path and query too, but a fragment is ignored.
TEST(UrlScopes, MatchParsedUrlsNeverSubstrings) {
  struct Case {
    const char* pattern;
    const char* url;
    bool match;
  };
  const Case cases[] = {
      {"https://*.ipify.org", "https://api.ipify.org/?format=json", true},
      {"https://*.ipify.org", "https://a.b.ipify.org/x", true},
      {"https://*.ipify.org", "https://ipify.org/", false},
      {"https://*.ipify.org", "https://evilipify.org/", false},
      {"https://*.ipify.org", "http://api.ipify.org/", false},
      {"https://*.ipify.org", "https://api.ipify.org.evil.com/", false},
      {"https://*.ipify.org", "https://api.ipify.org@evil.com/", false},
      {"https://*.ipify.org", "https://evil.com@api.ipify.org/", true},
      {"https://*.ipify.org", "https://evil.com\\@api.ipify.org/", false},
      {"https://*.ipify.org", "https://api.ipify.org:444/", false},
      {"https://*.ipify.org", "https://api.ipify.org:443/", true},
      {"https://*.ipify.org", "https://API.IPIFY.ORG/", true},
      {"https://*.ipify.org", "https://api.ipify.org%2eevil.com/", false},
      {"mailto:*", "mailto:help@scrollwick.app", true},
      {"mailto:*", "https://mailto.example/", false},
      {"http://*", "http://localhost:8080/x", true},
      {"itms-apps://apps.apple.com/app/id1", "itms-apps://apps.apple.com/app/id1", true},
      {"itms-apps://apps.apple.com/app/id1", "itms-apps://apps.apple.com/app/id1?action=write-review", false},
      {"itms-apps://apps.apple.com/app/id1?action=write-review", "itms-apps://apps.apple.com/app/id1?action=write-review", true},
      {"itms-apps://apps.apple.com/app/id1", "itms-apps://apps.apple.com/app/id1/../id2", false},
      {"https://donate.example/give", "https://donate.example/give#top", true},
  };
  for (const Case& c : cases) {
    // A URL that can't be parsed counts as no match, and the test on url also guards the
    // dereference after it.
    auto url = parse_url(c.url);
    EXPECT_EQ(url && url_pattern_matches(c.pattern, *url), c.match) << c.pattern << " vs " << c.url;
  }
}

TEST(UrlScopes, HttpGuardReachesOnlyTheTwoPatterns) {
  PermissionSet set = PermissionSet::compiled();
  auto guard = make_url_guard(set, "http");
  // The domains come from the build settings, so the test follows the configured values instead of
  // repeating them.
  const auto& d = deployment_settings();
  EXPECT_TRUE(guard("fetch", "https://api." + d.ipecho_domain + "/?format=json"));
  EXPECT_TRUE(guard("fetch_send", "https://api." + d.product_domain + "/v1"));
  // Same host and query as the accepted address above; the scheme alone makes the difference.
  EXPECT_FALSE(guard("fetch", "http://api." + d.ipecho_domain + "/?format=json"));
  EXPECT_FALSE(guard("fetch", "https://example.org/"));
  EXPECT_FALSE(guard("fetch", "not a url"));
  // The address is an accepted one, so the refusal comes from the command name.
  EXPECT_FALSE(guard("unknown", "https://api." + d.ipecho_domain + "/"));
}

TEST(UrlScopes, OpenerOpensWebMailPhoneAndTheStorePagesOnly) {
  PermissionSet set = PermissionSet::compiled();
  auto guard = make_url_guard(set, "opener");
  const auto& d = deployment_settings();
  // Store pages are matched as whole addresses, so the form with the review query needs its own
  // permission besides the plain page. A market link to a different app is refused below.
  for (const std::string& url : {d.donation_url, d.mac_store_url, d.ios_store_url, d.mac_store_url + "?action=write-review",
                                 d.android_store_url, std::string("https://example.org/terms"),
                                 std::string("http://example.org/"), std::string("mailto:support@example.org"),
                                 std::string("tel:+15550100")})
    EXPECT_TRUE(guard("open_url", url)) << url;
  for (const std::string& url : {std::string("macappstore://apps.apple.com/app/id1"), std::string("market://details?id=other.app"),
                                 std::string("file:///etc/passwd"), std::string("javascript:alert(1)"),
                                 std::string("swk://app/index.html"), std::string("ftp://example.org/"),
                                 // Blanks and control characters, a leading option, no host.
                                 std::string("https://example.org/a b"), std::string("https://example.org/\n"),
                                 std::string("-x https://example.org"), std::string("https:///nohost"), std::string("")})
    EXPECT_FALSE(guard("open_url", url)) << url;
}

// Builds the application folders on disk, because the guard has to follow real links to tell where
// a path ends. The process id in the name keeps test processes that run at the same time apart.
class PathScopes : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("swk-perm-" + std::to_string(::getpid()));
    // Process ids are reused, so an earlier run that broke off may have left a folder of this
    // name.
    fs::remove_all(root);
    folders.config = root / "config/scroll.wick.app";
    folders.data = root / "data/scroll.wick.app";
    folders.local_data = folders.data;
    folders.cache = root / "cache/scroll.wick.app";
    folders.log = folders.cache / "logs";
    fs::create_directories(folders.data / "bibles");
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside/secret") << "x";
    // The link lies inside the data folder but leads to the outside folder, which gives the guard
    // a path that looks permitted.
    fs::create_directory_symlink(root / "outside", folders.data / "link");
  }
  // remove_all deletes a symbolic link itself and doesn't follow it.
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  swk::AppFolders folders;
};

TEST_F(PathScopes, FsGuardKeepsToTheApplicationFolders) {
  PermissionSet set = PermissionSet::compiled();
  auto guard = make_path_guard(set, folders, "fs");
  EXPECT_TRUE(guard("read_file", folders.data / "bibles/eng.sqlite"));
  // The target doesn't exist yet. Paths about to be created must pass too, even when several of
  // their parent folders are missing, as for the nested file below.
  EXPECT_TRUE(guard("mkdir", folders.data / "downloads"));
  EXPECT_TRUE(guard("exists", folders.data));
  EXPECT_TRUE(guard("write_file", folders.config / "nested/deep/file.json"));
  EXPECT_TRUE(guard("read_dir", folders.log));
  EXPECT_FALSE(guard("read_file", root / "outside/secret"));
  EXPECT_FALSE(guard("read_file", folders.data / "../x"));
  EXPECT_FALSE(guard("read_file", folders.data / "bibles/../../../outside/secret"));
  EXPECT_FALSE(guard("read_file", folders.data / "link/secret"));  // a link out of the folder
  // This folder's name merely begins with that of the data folder, so comparing text prefixes
  // would wrongly accept it.
  EXPECT_FALSE(guard("read_file", root / "data/scroll.wick.app-evil/x"));
  EXPECT_FALSE(guard("read_file", "data/scroll.wick.app/x"));  // relative
  // The path would be accepted for a known command; a name without a grant is refused.
  EXPECT_FALSE(guard("no_such_command", folders.data / "x"));
}

TEST_F(PathScopes, PatternsWithVariablesAndGlobs) {
  const fs::path offline = folders.data / "offline";
  // The variable is replaced by the data folder, and a pattern without wildcards matches that one
  // path and nothing beneath it.
  EXPECT_TRUE(path_pattern_matches("$APPDATA/offline", offline, folders));
  EXPECT_FALSE(path_pattern_matches("$APPDATA/offline", offline / "eng", folders));
  EXPECT_TRUE(path_pattern_matches("$APPDATA/offline/**", offline / "a/b/c", folders));
  // A single star stays within one path component, so eng.sqlite matches but bibles/eng.sqlite
  // does not. A double star also crosses folders.
  EXPECT_TRUE(path_pattern_matches("$APPDATA/*.sqlite", folders.data / "eng.sqlite", folders));
  EXPECT_FALSE(path_pattern_matches("$APPDATA/*.sqlite", folders.data / "bibles/eng.sqlite", folders));
  // A pattern can't climb out of its folder: the one with two dots doesn't match the file outside.
  EXPECT_FALSE(path_pattern_matches("$APPDATA/../**", root / "outside/secret", folders));
  EXPECT_FALSE(path_pattern_matches("$HOME/**", folders.data / "x", folders));
  EXPECT_TRUE(path_pattern_matches("$APPLOG/**", folders.log / "today.log", folders));

  Scope allow;
  // The two rules overlap on purpose: the bibles folder lies inside the allowed tree, so the
  // result there shows which list takes precedence.
  allow.allow.push_back(json::object({{"path", "$APPDATA/**"}}));
  allow.deny.push_back(json::object({{"path", "$APPDATA/bibles/**"}}));
  EXPECT_TRUE(scopes_allow_path({&allow}, folders.data / "downloads/eng.tar", folders));
  EXPECT_FALSE(scopes_allow_path({&allow}, folders.data / "bibles/eng.sqlite", folders));  // deny wins
}
