// The application menu as the interface describes it, kept by the host so that every window's
// menu bar (including windows opened later) shows the same items, and the tray menu's entries.
// Pure rules: no GTK here.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace swk::desktop {

enum class MenuKind { Normal, Check, Submenu, Predefined };

struct MenuNode {
  std::string id;          // empty for predefined items
  MenuKind kind = MenuKind::Normal;
  std::string predefined;  // "Separator", "Undo", "Redo", "Cut", "Copy", "Paste", "About", ...
  std::string text;
  std::string accelerator;  // in the interface's syntax: "CmdOrCtrl+Shift+N"
  bool enabled = true;
  bool checked = false;
  nlohmann::json about;  // the About item's metadata
  std::vector<MenuNode> items;
};

// An entry description: {id, text, accelerator?, enabled?, checked?} (a check item when `checked`
// is a boolean), {id, text, enabled?, items: [...]} (a submenu), or {item: "<kind>", text?, about?}.
// Throws std::invalid_argument naming what is wrong.
MenuNode parse_menu_node(const nlohmann::json& entry, int depth = 0);
std::vector<MenuNode> parse_menu_items(const nlohmann::json& entries, int depth = 0);

// What a batch of operations changed, for the widgets that mirror the model.
struct MenuChange {
  std::vector<std::string> rebuilt;  // ids of (sub)menus whose items changed ("" for the bar)
  std::vector<std::string> updated;  // ids of items whose text, enabled state or check changed
};

class MenuModel {
 public:
  // Operations, carried out in order; a failing one throws std::invalid_argument and leaves the
  // model as the operations before it made it:
  //   {op: "insert", parent: id or null, index, item: entry}
  //   {op: "remove", parent: id or null, index}
  //   {op: "set", id, text?, enabled?, checked?}
  //   {op: "clear"}
  MenuChange apply(const nlohmann::json& ops);

  const MenuNode& root() const { return root_; }
  const MenuNode* find(std::string_view id) const;
  bool empty() const { return root_.items.empty(); }

 private:
  MenuNode* find_mutable(std::string_view id);
  MenuNode root_{.kind = MenuKind::Submenu};
};

// A GTK accelerator text for the interface's syntax ("CmdOrCtrl+Shift+N" -> "<Primary><Shift>n");
// empty when a part is not known.
std::string gtk_accelerator(std::string_view accelerator);

// The GTK accelerators that run an item: `gtk_accelerator`'s, then those of the keys that carry
// the same sign elsewhere on the keyboard ("CmdOrCtrl+NumPlus" also answers Ctrl with the main
// keyboard's plus and equals keys). Empty when the accelerator is not known.
std::vector<std::string> gtk_accelerators(std::string_view accelerator);

// Which item each accelerator runs when two or more enabled items carry it: the last in menu
// order (depth first). The File menu comes first and holds the general forms ("Open Bible"); the
// later menus hold the items of their own subject ("Go To Reference"), which the key is known
// for. Maps the accelerator text to that item's id.
std::map<std::string, std::string> accelerator_owners(const MenuNode& root);

// A menu item's text as GTK must be given it to show it as the interface does (see the .cpp).
std::string left_to_right_label(std::string_view text);

}  // namespace swk::desktop
