/*
 * Runs the file, resource and path commands by name with JSON arguments, as the interface would,
 * on folders made for each test. An opened file is known by a resource id: `open` hands it out,
 * `write` takes it, and `close`, which belongs to the separate resource commands, ends it. Before
 * a file command touches a path, the path has to resolve inside an application folder and pass the
 * guard. Base64 decoding and the path arithmetic are tested on their own at the end.
 */
#include <gtest/gtest.h>

#include "../fixtures/bible_fixture.hpp"
#include "../fixtures/ops_fixture.hpp"
#include "lib/ops/fs.hpp"
#include "lib/ops/path.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace swk::testing;

namespace {

// Members are initialised in the order they are declared, and the later ones use the earlier:
// `folders` and `outside` need `temp`, and `commands` needs `folders`. Each test gets a fresh
// fixture, so guard_calls starts empty.
class FsTest : public ::testing::Test {
 protected:
  TempDir temp;
  swk::AppFolders folders = folders_below(temp.path());
  std::vector<std::pair<std::string, fs::path>> guard_calls;
  std::vector<swk::ops::OpCommand> commands = swk::ops::fs_commands(
      folders, [this](std::string_view command, const fs::path& path) {
        // Recorded before the verdict, so refused paths show up in guard_calls too. The guard
        // turns down just those paths whose last part is "guarded".
        guard_calls.emplace_back(std::string(command), path);
        return path.filename() != "guarded";
      });
  std::vector<swk::ops::OpCommand> resources = swk::ops::resources_commands();
  fs::path outside = temp.path() / "outside";

  void SetUp() override { fs::create_directories(outside); }
};

// The interface's download: make the folder, stream the body in chunks, close, then test.
TEST_F(FsTest, DownloadFlowWritesChunksInOrder) {
  const json base = {{"baseDir", "AppData"}};
  // A missing file is a plain false, not an error.
  EXPECT_EQ(run(commands, "exists", {{"path", "bibles/eng.sqlite"}, {"baseDir", "AppData"}}), false);
  EXPECT_TRUE(run(commands, "mkdir", {{"path", "downloads"}, {"baseDir", "AppData"}, {"recursive", true}}).is_null());
  EXPECT_TRUE(run(commands, "mkdir", {{"path", "downloads"}, {"baseDir", "AppData"}, {"recursive", true}}).is_null())
      << "an existing folder is no failure";
  // The answer is the resource id that the writes and the close below must pass back.
  const json rid = run(commands, "open", {{"path", "downloads/eng.tar"}, {"baseDir", "AppData"},
                                          {"write", true}, {"create", true}, {"truncate", true}});
  ASSERT_TRUE(rid.is_number_unsigned());
  // The answer counts decoded bytes, not characters: the eight characters "aGVsbG8g" hold six
  // bytes.
  EXPECT_EQ(run(commands, "write", {{"rid", rid}, {"data", "aGVsbG8g"}}), 6);    // "hello "
  EXPECT_EQ(run(commands, "write", {{"rid", rid}, {"data", "d29ybGQ="}}), 5);    // "world"
  EXPECT_EQ(run(commands, "write", {{"rid", rid}, {"data", ""}}), 0);
  // Bytes as they are, as the page scheme's write endpoint hands them on.
  EXPECT_EQ(run(commands, "write", {{"rid", rid}, {"data", json::binary(std::vector<std::uint8_t>{'!', 0, 0xff})}}), 3);
  EXPECT_TRUE(run(resources, "close", {{"rid", rid}}).is_null());
  // 6 + 5 + 0 + 3 bytes make 14. The length is spelled out because the text holds a zero byte, at
  // which a plain literal would end.
  EXPECT_EQ(read_file(folders.data / "downloads" / "eng.tar"), std::string("hello world!\0\xff", 14));
  EXPECT_EQ(run(commands, "exists", {{"path", "downloads/eng.tar"}, {"baseDir", "AppData"}}), true);
  // Closing ends the id for good: a later write and a second close fail with the same error.
  EXPECT_EQ(error_of(commands, "write", {{"rid", rid}, {"data", "aGk="}}),
            "invalid resource id " + std::to_string(rid.get<unsigned>()));
  EXPECT_EQ(error_of(resources, "close", {{"rid", rid}}),
            "invalid resource id " + std::to_string(rid.get<unsigned>()));

  // A second download truncates the earlier file.
  const json again = run(commands, "open", {{"path", "downloads/eng.tar"}, {"baseDir", "AppData"},
                                            {"write", true}, {"create", true}, {"truncate", true}});
  run(commands, "write", {{"rid", again}, {"data", "eA=="}});
  run(resources, "close", {{"rid", again}});
  // One byte is left of the earlier 14, so `truncate` emptied the file before "eA==" ("x") was
  // written.
  EXPECT_EQ(read_file(folders.data / "downloads" / "eng.tar"), "x");

  EXPECT_TRUE(run(commands, "remove", {{"path", "downloads/eng.tar"}, {"baseDir", "AppData"}}).is_null());
  EXPECT_FALSE(fs::exists(folders.data / "downloads" / "eng.tar"));
  // Unlike `exists`, `remove` treats a missing file as an error.
  EXPECT_NE(error_of(commands, "remove", {{"path", "downloads/eng.tar"}, {"baseDir", "AppData"}}), "");
}

TEST_F(FsTest, GuardSeesTheResolvedAbsolutePath) {
  fs::create_directories(folders.data / "a");
  run(commands, "exists", {{"path", "a/./b/../c"}, {"baseDir", "AppData"}});
  // One `exists` call asks the guard twice; just the first question is pinned here. Its path is
  // already folded, "a/./b/../c" to "a/c", though "a/b" does not exist.
  ASSERT_EQ(guard_calls.size(), 2u);
  EXPECT_EQ(guard_calls[0].first, "exists");
  EXPECT_EQ(guard_calls[0].second, fs::canonical(folders.data) / "a" / "c");
  EXPECT_EQ(error_of(commands, "mkdir", {{"path", "guarded"}, {"baseDir", "AppData"}}),
            "forbidden path: " + (folders.data / "guarded").string());
  // The guard's refusal comes before any change on disk.
  EXPECT_FALSE(fs::exists(folders.data / "guarded"));
}

// Three links inside the data folder lead out of it: to a folder, to a file, and to a file that
// does not exist yet. The refused arguments add absolute paths, climbing with "..", an unknown
// base folder, a zero byte in the name and a path that is not text.
TEST_F(FsTest, PathsOutsideTheApplicationFoldersAreRefused) {
  fs::create_directories(folders.data);
  fs::create_directories(folders.cache);
  write_file(outside / "secret", "secret");
  fs::create_directory_symlink(outside, folders.data / "out");
  fs::create_symlink(outside / "secret", folders.data / "secret-link");
  fs::create_symlink(outside / "new-file", folders.data / "dangling");
  const std::vector<json> refused = {
      {{"path", (outside / "secret").string()}},
      {{"path", "../outside/secret"}, {"baseDir", "AppData"}},
      {{"path", "../../outside/secret"}, {"baseDir", "AppLog"}},
      {{"path", "out/secret"}, {"baseDir", "AppData"}},
      {{"path", "secret-link"}, {"baseDir", "AppData"}},
      {{"path", "relative/without/base"}},
      {{"path", "/etc/passwd"}},
      {{"path", "x"}, {"baseDir", "Home"}},
      {{"path", std::string("a\0b", 3)}, {"baseDir", "AppData"}},
      {{"path", 3}},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args.dump());
    for (const char* command : {"exists", "mkdir", "open", "remove"}) {
      json call = args;
      // Open is asked to create, so a path that slipped through would leave a new file behind for
      // the tree check below to find.
      if (std::string(command) == "open") {
        call["write"] = true;
        call["create"] = true;
      }
      // Even `exists` has to fail here, since a plain true or false would tell the page what lies
      // outside.
      EXPECT_NE(error_of(commands, command, call), "") << command;
    }
  }
  EXPECT_EQ(read_file(outside / "secret"), "secret");
  // A folder or file made outside by one of the calls above would appear in this list.
  EXPECT_EQ(tree(outside), std::vector<std::string>{"secret"});

  // A dangling link inside is not followed when a file is created through it.
  EXPECT_NE(error_of(commands, "open", {{"path", "dangling"}, {"baseDir", "AppData"}, {"write", true}, {"create", true}}), "");
  EXPECT_FALSE(fs::exists(outside / "new-file"));
  // Removing a link removes the link, never what it names.
  run(commands, "remove", {{"path", "dangling"}, {"baseDir", "AppData"}});
  EXPECT_FALSE(fs::is_symlink(folders.data / "dangling"));
  // Every application folder is reachable.
  EXPECT_EQ(run(commands, "exists", {{"path", "logs"}, {"baseDir", "AppCache"}}), false);
  // Folding gives data/x/.. = data, then data/secret-link/.. = data. Neither the missing "x" nor
  // the link is ever looked up; resolving the link first would end up outside.
  EXPECT_EQ(run(commands, "exists", {{"path", (folders.data / "x").string() + "/../secret-link/.."}}), true)
      << "parts are folded before links are resolved: this is the data folder itself";
  EXPECT_NE(error_of(commands, "exists", {{"path", "out"}, {"baseDir", "AppData"}}), "")
      << "a link to a folder outside is outside";
}

TEST_F(FsTest, MkdirAndRemoveModes) {
  EXPECT_NE(error_of(commands, "mkdir", {{"path", "a/b"}, {"baseDir", "AppData"}}), "")
      << "without recursive a missing parent fails";
  // With `recursive` the missing parent "a" is made along with "b".
  run(commands, "mkdir", {{"path", "a/b"}, {"baseDir", "AppData"}, {"recursive", true}});
  write_file(folders.data / "a" / "b" / "f", "f");
  EXPECT_NE(error_of(commands, "remove", {{"path", "a"}, {"baseDir", "AppData"}}), "")
      << "a folder with content needs recursive";
  run(commands, "remove", {{"path", "a"}, {"baseDir", "AppData"}, {"recursive", true}});
  EXPECT_FALSE(fs::exists(folders.data / "a"));
}

TEST(Base64, DecodesStandardAlphabetOnly) {
  // "AAEC" holds the bytes 0, 1 and 2, and "/w" the 8 bits of 0xff with 4 bits to spare.
  EXPECT_EQ(swk::ops::decode_base64("AAEC/w=="), std::string("\x00\x01\x02\xff", 4));
  // The padding may be left out.
  EXPECT_EQ(swk::ops::decode_base64("AAEC/w"), std::string("\x00\x01\x02\xff", 4));
  // Empty input succeeds with an empty result, which differs from the failures below, where there
  // is no result.
  EXPECT_EQ(swk::ops::decode_base64(""), "");
  EXPECT_FALSE(swk::ops::decode_base64("AA-_"));
  // One character carries 6 bits, less than a byte.
  EXPECT_FALSE(swk::ops::decode_base64("A"));
  EXPECT_FALSE(swk::ops::decode_base64("AA AA"));
}

// The path commands other than resolve_directory work on the text alone, so paths such as
// /a/b/eng.sqlite need not exist.
TEST(PathOps, FoldersAndLexicalArithmetic) {
  TempDir temp;
  const auto folders = folders_below(temp.path());
  const auto commands = swk::ops::path_commands(folders);
  EXPECT_EQ(run(commands, "resolve_directory", {{"directory", "AppData"}}), folders.data.string());
  EXPECT_EQ(run(commands, "resolve_directory", {{"directory", "AppLog"}}), folders.log.string());
  // The slash at the end is dropped from the answer.
  EXPECT_EQ(run(commands, "resolve_directory", {{"directory", "AppData"}, {"path", "bibles/"}}),
            (folders.data / "bibles").string());
  EXPECT_NE(error_of(commands, "resolve_directory", {{"directory", "Desktop"}}), "");
  EXPECT_EQ(run(commands, "join", {{"paths", {folders.data.string(), "bibles", "eng.sqlite"}}}),
            (folders.data / "bibles" / "eng.sqlite").string());
  // The parts are joined first and folded afterwards: /a/b/../c becomes /a/c.
  EXPECT_EQ(run(commands, "join", {{"paths", {"/a/", "./b", "../c"}}}), "/a/c");
  EXPECT_EQ(run(commands, "normalize", {{"path", "/a//b/./c/.."}}), "/a/b");
  EXPECT_EQ(run(commands, "normalize", {{"path", ""}}), ".");
  EXPECT_EQ(run(commands, "dirname", {{"path", "/a/b/eng.sqlite"}}), "/a/b");
  // The root has no parent, and below a name without a dot has no extension: both are errors, not
  // empty answers.
  EXPECT_NE(error_of(commands, "dirname", {{"path", "/"}}), "");
  EXPECT_EQ(run(commands, "basename", {{"path", "/a/b/eng.sqlite"}}), "eng.sqlite");
  EXPECT_EQ(run(commands, "basename", {{"path", "/a/b/eng.sqlite"}, {"ext", ".sqlite"}}), "eng");
  EXPECT_EQ(run(commands, "extname", {{"path", "/a/eng.tar"}}), "tar");
  EXPECT_NE(error_of(commands, "extname", {{"path", "/a/eng"}}), "");
  EXPECT_EQ(run(commands, "is_absolute", {{"path", "/a"}}), true);
  EXPECT_EQ(run(commands, "is_absolute", {{"path", "a"}}), false);
  EXPECT_EQ(run(commands, "resolve", {{"paths", {"/x", "y", ".."}}}), "/x");
}

}  // namespace
