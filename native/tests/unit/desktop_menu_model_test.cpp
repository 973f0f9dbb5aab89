/*
 * Feeds the menu model JSON batches of operations and reads back the tree they leave, then checks
 * the free functions that turn accelerators and labels into the form GTK takes. Each batch goes
 * through apply, whose result names the menus whose item lists changed and the items altered in
 * place. State stays in one MenuModel between batches, so a later batch can refer to ids that an
 * earlier one inserted. The accelerator syntax and label tests are plain input and output tables
 * that need no model.
 */
#include <gtest/gtest.h>

#include "lib/desktop/menu_model.hpp"

using namespace swk::desktop;
using nlohmann::json;

namespace {

// A null parent becomes a JSON null, which addresses the top level; any other value is the id of a
// submenu.
json insert(const char* parent, size_t index, json item) {
  json op = {{"op", "insert"}, {"index", index}, {"item", std::move(item)}};
  op["parent"] = parent ? json(parent) : json();
  return op;
}

// Separators carry no id, so they are listed by their predefined name and still show up in order
// checks.
std::vector<std::string> ids(const MenuNode& node) {
  std::vector<std::string> out;
  for (const auto& child : node.items) out.push_back(child.id.empty() ? child.predefined : child.id);
  return out;
}

}  // namespace

TEST(MenuModel, InsertsRemovesAndSetsAcrossSubmenus) {
  MenuModel model;
  // Operations run in array order and each index counts against the list as it then stands. "quit"
  // starts at 0 in "file", "new" at 0 pushes it to 1, and the separator at 1 pushes it to 2.
  auto change = model.apply(json::array({
      insert(nullptr, 0, {{"id", "file"}, {"text", "File"}, {"items", json::array({{{"id", "quit"}, {"text", "Exit"}}})}}),
      insert("file", 0, {{"id", "new"}, {"text", "New"}, {"accelerator", "CmdOrCtrl+N"}}),
      insert("file", 1, {{"item", "Separator"}}),
      insert(nullptr, 1, {{"id", "view"}, {"text", "View"}, {"items", json::array()}}),
      insert("view", 0, {{"id", "dark"}, {"text", "Dark"}, {"checked", false}}),
  }));
  EXPECT_EQ(ids(model.root()), (std::vector<std::string>{"file", "view"}));
  EXPECT_EQ(ids(*model.find("file")), (std::vector<std::string>{"new", "Separator", "quit"}));
  // The empty string stands for the top level. Each touched menu is named once, although two
  // inserts went to the root and two to "file".
  EXPECT_EQ(change.rebuilt, (std::vector<std::string>{"", "file", "view"}));
  // Having a "checked" key is what makes the item a check item, even when its value is false.
  EXPECT_EQ(model.find("dark")->kind, MenuKind::Check);

  change = model.apply(json::array({{{"op", "set"}, {"id", "dark"}, {"checked", true}, {"text", "Dark theme"}},
                                    {{"op", "remove"}, {"parent", "file"}, {"index", 1}}}));
  EXPECT_TRUE(model.find("dark")->checked);
  EXPECT_EQ(model.find("dark")->text, "Dark theme");
  EXPECT_EQ(change.updated, (std::vector<std::string>{"dark"}));
  EXPECT_EQ(ids(*model.find("file")), (std::vector<std::string>{"new", "quit"}));
}

TEST(MenuModel, RefusesBadOperationsAndKeepsEarlierOnes) {
  const std::vector<json> bad = {
      insert(nullptr, 5, {{"id", "x"}, {"text", "X"}}),           // index past the end
      insert("missing", 0, {{"id", "x"}, {"text", "X"}}),         // no such submenu
      insert(nullptr, 0, {{"id", "a"}, {"text", "again"}}),       // id used twice
      insert(nullptr, 0, {{"item", "Format"}}),                   // unknown predefined item
      insert(nullptr, 0, {{"id", "x"}}),                          // no text
      {{"op", "set"}, {"id", "nope"}, {"text", "t"}},
      {{"op", "remove"}, {"parent", "a"}, {"index", 0}},          // not a submenu
      {{"op", "rename"}},
  };
  // The good insert of "b" sits before the bad operation in the same batch. It must survive the
  // throw: apply works step by step and does not roll back, so a caller that catches the error has
  // a partly changed menu.
  for (const auto& op : bad) {
    MenuModel model;
    model.apply(json::array({insert(nullptr, 0, {{"id", "a"}, {"text", "A"}})}));
    EXPECT_THROW(model.apply(json::array({insert(nullptr, 1, {{"id", "b"}, {"text", "B"}}), op})), std::invalid_argument)
        << op.dump();
    EXPECT_EQ(ids(model.root()), (std::vector<std::string>{"a", "b"})) << op.dump();
  }
}

// An unknown modifier or key gives an empty string, not an exception. In "CmdOrCtrl++" the last
// plus is the key and the one before it the divider.
TEST(MenuModel, AcceleratorsInGtkSyntax) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"CmdOrCtrl+Shift+N", "<Primary><Shift>n"}, {"CmdOrCtrl+,", "<Primary>comma"},
      {"CmdOrCtrl+Minus", "<Primary>minus"},      {"CmdOrCtrl+NumPlus", "<Primary>KP_Add"},
      {"CmdOrCtrl+Alt+F", "<Primary><Alt>f"},     {"CmdOrCtrl+1", "<Primary>1"},
      {"F10", "F10"},                             {"CmdOrCtrl++", "<Primary>plus"},
      {"Hyper+N", ""},                            {"CmdOrCtrl+Pause", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(gtk_accelerator(in), out) << in;
}

TEST(MenuModel, SharedAcceleratorRunsTheLastEnabledItemInMenuOrder) {
  MenuModel model;
  model.apply(json::array({
      insert(nullptr, 0, {{"id", "file"}, {"text", "File"}, {"items", json::array({
          {{"id", "file_open_bible"}, {"text", "Open Bible"}, {"accelerator", "CmdOrCtrl+G"}},
          {{"id", "file_new_note"}, {"text", "New Note"}, {"accelerator", "CmdOrCtrl+N"}}})}}),
      insert(nullptr, 1, {{"id", "bible"}, {"text", "Bible"}, {"items", json::array({
          {{"id", "go_to_reference"}, {"text", "Go To Reference"}, {"accelerator", "CmdOrCtrl+G"}}})}}),
      insert(nullptr, 2, {{"id", "notebook"}, {"text", "Notebook"}, {"items", json::array({
          {{"id", "new_note"}, {"text", "New Note"}, {"accelerator", "CmdOrCtrl+N"}, {"enabled", false}}})}}),
  }));
  // "CmdOrCtrl+G" is held by two enabled items, so the one in the later menu wins. Disabled items
  // are passed over, which leaves "CmdOrCtrl+N" with the earlier menu.
  const auto owners = accelerator_owners(model.root());
  EXPECT_EQ(owners.at("CmdOrCtrl+G"), "go_to_reference");
  EXPECT_EQ(owners.at("CmdOrCtrl+N"), "file_new_note");  // the later one is disabled
}

// Order counts in these lists: the key that was written comes first, then the others that carry
// the same sign. Accelerators without such twins give one entry, and untranslatable ones give an
// empty list.
TEST(MenuModel, ZoomAcceleratorsAnswerTheSameSignOnEveryKey) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"CmdOrCtrl+NumPlus", {"<Primary>KP_Add", "<Primary>plus", "<Primary>equal"}},
      {"CmdOrCtrl+Plus", {"<Primary>plus", "<Primary>equal", "<Primary>KP_Add"}},
      {"CmdOrCtrl+Minus", {"<Primary>minus", "<Primary>KP_Subtract"}},
      {"CmdOrCtrl+Shift+N", {"<Primary><Shift>n"}},
      {"Hyper+N", {}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(gtk_accelerators(in), out) << in;
}

// Unicode's first-strong rule skips isolated text when it picks a direction. In these rows the
// left-to-right mark is put in front when the label holds an isolate, even if it opens with Latin
// text, and a label without isolates comes back unchanged.
TEST(MenuModel, LabelsKeepTheDirectionThePageGivesThem) {
  const std::string lrm = "\xE2\x80\x8E";
  const std::string hebrew = "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA";  // its own name
  const std::string fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Primary: English", "Primary: English"},
      {fsi + hebrew + pdi + " (Hebrew)", lrm + fsi + hebrew + pdi + " (Hebrew)"},
      {"Primary: " + fsi + hebrew + pdi + " (Hebrew)", lrm + "Primary: " + fsi + hebrew + pdi + " (Hebrew)"},
      {fsi + hebrew + pdi, lrm + fsi + hebrew + pdi},
      {hebrew + " (Hebrew)", hebrew + " (Hebrew)"},  // right to left from its first letter
      {"12 " + hebrew, "12 " + hebrew},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(left_to_right_label(in), out) << in;
}
