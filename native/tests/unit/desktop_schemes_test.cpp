// URL-scheme registration: the Windows registry writes, the desktop entry's text and quoting, and
// the merge into the user's default-application list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "lib/command_error.hpp"
#include "../fixtures/config_schemes.hpp"
#include "lib/desktop/app_icons.hpp"
#include "lib/desktop/file_io.hpp"
#include "lib/desktop/scheme_desktop_entry.hpp"
#include "lib/desktop/scheme_registry.hpp"

namespace swk::desktop {
namespace {
namespace fs = std::filesystem;

// The vectors are compared element by element, so the test fixes the order as well as the content:
// four writes for each scheme, and the schemes in the order they were passed in.
TEST(SchemeRegistry, WritesPerSchemeInOrder) {
  const std::string_view schemes[] = {"bible", "swk"};
  const auto writes = scheme_registry_writes(schemes, "scroll.wick.app", R"(C:\Apps\Scrollwick.exe)");
  // Each row is a key, a value name and its data; an empty name means the key's default value. The
  // "URL Protocol" value has empty data on purpose, because Windows looks for its presence to
  // treat the key as a URL scheme. In the command both the program and %1 are quoted, so a blank
  // in the install path or in the link does not split the argument.
  const std::vector<RegistryWrite> expected = {
      {R"(Software\Classes\bible)", "", "URL:scroll.wick.app protocol"},
      {R"(Software\Classes\bible)", "URL Protocol", ""},
      {R"(Software\Classes\bible\DefaultIcon)", "", R"(C:\Apps\Scrollwick.exe,0)"},
      {R"(Software\Classes\bible\shell\open\command)", "", R"("C:\Apps\Scrollwick.exe" "%1")"},
      {R"(Software\Classes\swk)", "", "URL:scroll.wick.app protocol"},
      {R"(Software\Classes\swk)", "URL Protocol", ""},
      {R"(Software\Classes\swk\DefaultIcon)", "", R"(C:\Apps\Scrollwick.exe,0)"},
      {R"(Software\Classes\swk\shell\open\command)", "", R"("C:\Apps\Scrollwick.exe" "%1")"},
  };
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(kSchemeKeyAccess, 0x2001Fu);
}

// Quoting works in two layers, and their order decides the number of backslashes. The inner layer
// quotes the argument for Exec, the outer one escapes the result as a desktop-entry string.
TEST(DesktopEntry, ExecQuoting) {
  struct Case {
    std::string path, expected;
  };
  // Worked through for a single backslash: the argument quoting turns it into two, then the string
  // escape doubles each, which gives four. A newline or tab is touched by the outer layer only, so
  // it ends up as one backslash and a letter. A percent sign is doubled because a lone one starts
  // a field code such as %u. Letters outside ASCII pass through as they are.
  const Case cases[] = {
      {"/usr/bin/scrollwick", R"("/usr/bin/scrollwick")"},
      {"/opt/My Apps/scrollwick", R"("/opt/My Apps/scrollwick")"},
      // Quote, backtick and dollar get one backslash; the string escape doubles backslashes.
      {"/o/a\"b`c$d", R"("/o/a\\"b\\`c\\$d")"},
      {"/o/back\\slash", R"("/o/back\\\\slash")"},
      {"/o/100%", R"("/o/100%%")"},
      {"/o/new\nline\ttab", R"("/o/new\nline\ttab")"},
      {"/o/é", "\"/o/é\""},
  };
  for (const auto& c : cases) EXPECT_EQ(exec_quoted(c.path), c.expected) << c.path;
  // The byte 0xFF cannot occur in UTF-8. Such a path is refused with an error, not written in an
  // altered form that would start something else.
  EXPECT_THROW(exec_quoted("/o/\xff"), CommandError);
}

TEST(DesktopEntry, Text) {
  // The program path has a blank, so the test also shows that %u stays outside the quotes, where a
  // launcher still expands it. The MimeType items follow the order of the configured schemes, and
  // each one ends with a semicolon, the last included.
  EXPECT_EQ(desktop_entry_text("/opt/Scroll wick/scrollwick", "Scrollwick", "scroll.wick.app", testing::config_schemes()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.5\n"
            "Name=Scrollwick\n"
            "Exec=\"/opt/Scroll wick/scrollwick\" %u\n"
            "Icon=scroll.wick.app\n"
            "Terminal=false\n"
            "Categories=Education;\n"
            "MimeType=x-scheme-handler/bible;x-scheme-handler/swk;x-scheme-handler/scrollwick;\n");
}

TEST(MimeApps, MergeFixtures) {
  // The order of these lines is that of the configured schemes, so a change to the fixture's order
  // has to be made here too.
  const std::string ours =
      "x-scheme-handler/bible=scroll.wick.app.desktop;\n"
      "x-scheme-handler/swk=scroll.wick.app.desktop;\n"
      "x-scheme-handler/scrollwick=scroll.wick.app.desktop;\n";
  struct Case {
    const char* name;
    std::string before, after;
  };
  // In the replacement case the swk line changes where it stands. The second swk line, with other
  // letter case and blanks around the equals sign, counts as the same key and is dropped. The
  // bible-study key merely begins like bible and is kept. The bible and scrollwick lines were not
  // in the group, so they are added at its end, before the blank line, while the bible line under
  // Added Associations stays because it belongs to another group.
  const Case cases[] = {
      {"empty file", "", "[Default Applications]\n" + ours},
      {"other groups kept, group appended",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours},
      {"no final newline", "[Added Associations]\ntext/plain=a.desktop;",
       "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + ours},
      {"existing handlers replaced in place, others kept, duplicates dropped",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n"
       "x-scheme-handler/swk=other.desktop;\nX-Scheme-Handler/SWK = stale.desktop;\n"
       "x-scheme-handler/bible-study=keep.desktop;\n\n"
       "[Added Associations]\nx-scheme-handler/bible=other.desktop;\n",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n"
       "x-scheme-handler/swk=scroll.wick.app.desktop;\n"
       "x-scheme-handler/bible-study=keep.desktop;\n"
       "x-scheme-handler/bible=scroll.wick.app.desktop;\n"
       "x-scheme-handler/scrollwick=scroll.wick.app.desktop;\n\n"
       "[Added Associations]\nx-scheme-handler/bible=other.desktop;\n"},
      {"already registered is unchanged", "[Default Applications]\n" + ours, "[Default Applications]\n" + ours},
  };
  // The last case feeds the merge its own result, so registering again at a later start must not
  // change a byte.
  for (const auto& c : cases)
    EXPECT_EQ(merge_default_handlers(c.before, "scroll.wick.app.desktop", testing::config_schemes()), c.after) << c.name;
}

class SchemeFiles : public ::testing::Test {
 protected:
  // The process id and the test name keep parallel runs apart. The folder is cleared first because
  // a run that was killed never reached TearDown, and its process id can come up again.
  void SetUp() override {
    root = fs::temp_directory_path() / ("swk-schemes-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(SchemeFiles, PathsFollowXdgVariablesWithHomeFallback) {
  // The inner lambda holds its own copy of the map. The pointers it returns point into that copy,
  // so they stay valid for as long as the lambda itself does.
  const auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  auto p = scheme_registration_paths(desktop_entry_id("scroll.wick.app"), env({{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}));
  EXPECT_EQ(p.desktop_entry, "/d/applications/scroll.wick.app.desktop");
  EXPECT_EQ(p.mimeapps_list, "/c/mimeapps.list");
  EXPECT_EQ(p.icon_theme, "/d/icons/hicolor");
  // Relative values are not valid base folders.
  p = scheme_registration_paths(desktop_entry_id("scroll.wick.app"), env({{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}}));
  // The relative XDG_DATA_HOME is treated as if it were unset, and the missing XDG_CONFIG_HOME
  // takes the same way through HOME.
  EXPECT_EQ(p.desktop_entry, "/h/.local/share/applications/scroll.wick.app.desktop");
  EXPECT_EQ(p.mimeapps_list, "/h/.config/mimeapps.list");
}

TEST_F(SchemeFiles, RegisterWritesBothFilesAndKeepsLinkAndMode) {
  // A mimeapps.list kept elsewhere and linked in stays linked and keeps its permission bits.
  fs::create_directories(root / "dotfiles");
  // Only the config folder is made here. The data folder does not exist yet, so the registration
  // has to create the folders for the entry and the icons itself.
  fs::create_directories(root / "config");
  { std::ofstream(root / "dotfiles/mimeapps.list") << "[Default Applications]\ntext/html=b.desktop;\n"; }
  ::chmod((root / "dotfiles/mimeapps.list").c_str(), 0600);
  // Renaming a new file over the link's own path would replace the link with a regular file and
  // leave the linked file stale. The write therefore has to reach the link's target.
  fs::create_symlink(root / "dotfiles/mimeapps.list", root / "config/mimeapps.list");

  const SchemeRegistrationPaths paths{root / "data/applications/scroll.wick.app.desktop",
                                      root / "config/mimeapps.list", root / "data/icons/hicolor"};
  register_url_schemes(paths, "/usr/bin/scrollwick", "Scrollwick", "scroll.wick.app",
                       desktop_entry_id("scroll.wick.app"), testing::config_schemes());

  EXPECT_EQ(try_read_file(paths.desktop_entry),
            desktop_entry_text("/usr/bin/scrollwick", "Scrollwick", "scroll.wick.app", testing::config_schemes()));
  EXPECT_TRUE(fs::is_symlink(paths.mimeapps_list));
  // Read at the target's own path, not through the link, so the check shows that the merged text
  // arrived there.
  const auto merged = try_read_file(root / "dotfiles/mimeapps.list");
  ASSERT_TRUE(merged);
  EXPECT_NE(merged->find("text/html=b.desktop;\n"), std::string::npos);
  EXPECT_NE(merged->find("x-scheme-handler/scrollwick=scroll.wick.app.desktop;"), std::string::npos);
  // 0600 is read and write for the owner alone. A file that is written anew and swapped in would
  // get default permissions unless the old ones are carried over.
  EXPECT_EQ(fs::status(root / "dotfiles/mimeapps.list").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  // The icon the entry names is in the user's icon theme, each file the size its folder says.
  ASSERT_FALSE(app_icons().empty());
  for (const AppIcon& icon : app_icons()) {
    const std::string size = std::to_string(icon.size);
    const auto file = try_read_file(root / "data/icons/hicolor" / (size + "x" + size) / "apps/scroll.wick.app.png");
    ASSERT_TRUE(file) << size;
    EXPECT_EQ(*file, icon.png);
    // A PNG's header holds its width and height, big-endian, at bytes 16 and 20.
    const auto be32 = [&](size_t at) {
      return (uint32_t(uint8_t((*file)[at])) << 24) | (uint32_t(uint8_t((*file)[at + 1])) << 16) |
             (uint32_t(uint8_t((*file)[at + 2])) << 8) | uint32_t(uint8_t((*file)[at + 3]));
    };
    // The two reads below touch bytes 16 to 23, so a shorter file has to end the test before them.
    ASSERT_GT(file->size(), 24u);
    // The PNG signature starts with the byte 0x89; the three letters follow from index 1.
    EXPECT_EQ(file->substr(1, 3), "PNG");
    EXPECT_EQ(be32(16), uint32_t(icon.size));
    EXPECT_EQ(be32(20), uint32_t(icon.size));
  }
  // No temporary file is left behind.
  for (const auto& dir : {root / "dotfiles", root / "data/applications"})
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(SchemeFiles, UnwritableFolderNamesTheFile) {
  // A regular file where the folder should be makes the write fail with a clear text.
  { std::ofstream(root / "blocker") << "x"; }
  try {
    // A path below a regular file cannot be created by any user, so the failure also comes when
    // the tests run as root, where taking away write permission would have no effect.
    write_file_atomically(root / "blocker/mimeapps.list", "x");
    FAIL() << "no error";
  } catch (const CommandError& e) {
    // The text has to contain the path, since the message is what tells a user which file could
    // not be written.
    EXPECT_NE(std::string(e.what()).find("blocker"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace swk::desktop
