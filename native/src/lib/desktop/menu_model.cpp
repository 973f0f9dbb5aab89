/*
 * Keeps an application menu as a tree of nodes, built from JSON and changed by lists of
 * operations, and prepares its accelerators and labels for GTK. Entries are checked as they are
 * parsed, with nodes and lists calling each other down the tree. Applying operations edits the
 * tree in place and returns which submenus need rebuilding and which items only need updating. Ids
 * tie this together: they must be unique, and the empty id stands for the root. The accelerator
 * and label functions work on plain text and do not touch the model.
 */
#include "lib/desktop/menu_model.hpp"

#include "lib/desktop/utf8.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <stdexcept>

namespace swk::desktop {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 8;
// Limits one list, not the whole menu.
constexpr size_t kMaxItems = 400;
// Counted in UTF-8 bytes, so a label in a non-Latin script reaches it with fewer characters.
constexpr size_t kMaxText = 512;

const std::set<std::string, std::less<>> kPredefined = {"Separator", "Undo",  "Redo", "Cut",        "Copy",
                                                        "Paste",     "About", "Hide", "HideOthers", "ShowAll",
                                                        "Services",  "SelectAll"};

// An optional field that is absent or null gives an empty text, but one of the wrong type or over
// the length limit throws even when optional.
std::string text_field(const json& entry, const char* key, bool required) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) {
    if (required) throw std::invalid_argument(std::string("menu entry needs a text `") + key + "`");
    return {};
  }
  if (!it->is_string() || it->get_ref<const std::string&>().size() > kMaxText)
    throw std::invalid_argument(std::string("menu entry field `") + key + "` must be a text");
  return it->get<std::string>();
}

// Looks only at what lies below the node, never at the node's own id. Items without an id, such as
// the predefined ones, may repeat.
void collect_ids(const MenuNode& node, std::set<std::string, std::less<>>& ids) {
  for (const auto& child : node.items) {
    if (!child.id.empty() && !ids.insert(child.id).second)
      throw std::invalid_argument("menu id `" + child.id + "` is used twice");
    collect_ids(child, ids);
  }
}

MenuNode* find_in(MenuNode& node, std::string_view id) {
  for (auto& child : node.items) {
    if (child.id == id) return &child;
    if (auto* found = find_in(child, id)) return found;
  }
  return nullptr;
}

// The limit itself is a valid index. The sign is tested first, because a negative number read as
// unsigned would turn into a huge one.
size_t index_of(const json& op, size_t limit) {
  auto it = op.find("index");
  if (it == op.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::uint64_t>() > limit)
    throw std::invalid_argument("menu operation needs an index within the menu");
  return it->get<size_t>();
}

void owners_in(const MenuNode& node, std::map<std::string, std::string>& owners) {
  for (const auto& child : node.items) {
    // Later entries overwrite earlier ones, so of two enabled items with the same accelerator text
    // the last in menu order owns it. The children of a disabled submenu still count, as only the
    // item's own flag is tested.
    if (!child.accelerator.empty() && !child.id.empty() && child.enabled) owners[child.accelerator] = child.id;
    owners_in(child, owners);
  }
}

// Letters of the right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic,
// their presentation forms and the historic scripts of the supplementary planes).
bool right_to_left_letter(char32_t c) {
  // The gaps leave out Arabic number signs and digits, which are no strong letters: U+0665 does
  // not make a label right to left.
  return (c >= 0x0590 && c <= 0x08FF && !(c >= 0x0600 && c <= 0x0605) && !(c >= 0x0660 && c <= 0x0669)) ||
         (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

// Letters of the left-to-right scripts, as far as labels need them: Latin, Greek, Cyrillic,
// Armenian, the Indic and East Asian scripts.
bool left_to_right_letter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // The multiplication and division signs lie inside the Latin letter range below.
  if (c == 0xD7 || c == 0xF7) return false;
  return (c >= 0x00C0 && c <= 0x058F) || (c >= 0x0900 && c <= 0x1FFF) || (c >= 0x3040 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace

MenuNode parse_menu_node(const json& entry, int depth) {
  if (!entry.is_object()) throw std::invalid_argument("menu entry must be an object");
  if (depth > kMaxDepth) throw std::invalid_argument("menu nests too deeply");
  MenuNode node;
  // An `item` key alone decides that the entry is predefined; its id, accelerator and enabled
  // fields are then not read.
  if (auto it = entry.find("item"); it != entry.end()) {
    if (!it->is_string() || !kPredefined.contains(it->get<std::string>()))
      throw std::invalid_argument("unknown predefined menu item");
    node.kind = MenuKind::Predefined;
    node.predefined = it->get<std::string>();
    node.text = text_field(entry, "text", false);
    if (auto about = entry.find("about"); about != entry.end() && about->is_object()) node.about = *about;
    return node;
  }
  node.id = text_field(entry, "id", true);
  // An empty id would be unreachable, since find_mutable takes it for the root.
  if (node.id.empty()) throw std::invalid_argument("menu entry needs a text `id`");
  node.text = text_field(entry, "text", true);
  node.accelerator = text_field(entry, "accelerator", false);
  if (auto it = entry.find("enabled"); it != entry.end() && !it->is_null()) {
    if (!it->is_boolean()) throw std::invalid_argument("menu entry field `enabled` must be a boolean");
    node.enabled = it->get<bool>();
  }
  // `items` wins over `checked`, so an entry with both becomes a submenu; an empty list still
  // makes a submenu.
  if (auto it = entry.find("items"); it != entry.end()) {
    node.kind = MenuKind::Submenu;
    node.items = parse_menu_items(*it, depth + 1);
  } else if (auto checked = entry.find("checked"); checked != entry.end() && checked->is_boolean()) {
    node.kind = MenuKind::Check;
    node.checked = checked->get<bool>();
  }
  return node;
}

// Passes the depth on unchanged: only the step into a submenu adds one, so siblings share a level.
std::vector<MenuNode> parse_menu_items(const json& entries, int depth) {
  if (!entries.is_array() || entries.size() > kMaxItems) throw std::invalid_argument("menu items must be a list");
  std::vector<MenuNode> out;
  out.reserve(entries.size());
  for (const auto& entry : entries) out.push_back(parse_menu_node(entry, depth));
  return out;
}

const MenuNode* MenuModel::find(std::string_view id) const {
  // The cast only shares the lookup, which changes nothing; the result is const again.
  return const_cast<MenuModel*>(this)->find_mutable(id);
}

// The pointer leads into the tree's vectors, so it holds only until an insert, a removal or a
// clear moves or destroys the nodes.
MenuNode* MenuModel::find_mutable(std::string_view id) {
  if (id.empty()) return &root_;
  return find_in(root_, id);
}

// Operations take effect one by one, and each sees the result of those before it: after an insert
// at 0, index 1 means the former first item. An invalid one throws with the earlier ones already
// applied.
MenuChange MenuModel::apply(const json& ops) {
  if (!ops.is_array()) throw std::invalid_argument("menu operations must be a list");
  MenuChange change;
  // Lists each id once, in order of first change, so ten inserts into one submenu ask for one
  // rebuild.
  auto note = [](std::vector<std::string>& list, const std::string& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  };
  for (const auto& op : ops) {
    if (!op.is_object()) throw std::invalid_argument("menu operation must be an object");
    const std::string kind = text_field(op, "op", true);
    if (kind == "clear") {
      root_.items.clear();
      note(change.rebuilt, "");
      continue;
    }
    if (kind == "set") {
      MenuNode* node = find_mutable(text_field(op, "id", true));
      // The empty id finds the root, which is not an item and cannot be set.
      if (!node || node == &root_) throw std::invalid_argument("no menu item `" + op["id"].get<std::string>() + "`");
      if (op.contains("text")) node->text = text_field(op, "text", true);
      // Unlike in a new entry, a value that is not a boolean is skipped here and leaves the flag
      // as it was.
      if (auto it = op.find("enabled"); it != op.end() && it->is_boolean()) node->enabled = it->get<bool>();
      if (auto it = op.find("checked"); it != op.end() && it->is_boolean()) node->checked = it->get<bool>();
      note(change.updated, node->id);
      continue;
    }
    // A missing parent, or one that is not a text, means the top level.
    const std::string parent_id = op.contains("parent") && op["parent"].is_string() ? op["parent"].get<std::string>() : "";
    MenuNode* parent = find_mutable(parent_id);
    if (!parent || parent->kind != MenuKind::Submenu) throw std::invalid_argument("no submenu `" + parent_id + "`");
    if (kind == "insert") {
      // An index equal to the size appends.
      const size_t index = index_of(op, parent->items.size());
      if (parent->items.size() >= kMaxItems) throw std::invalid_argument("menu has too many items");
      // Without an `item` the default is null, which the parser rejects as not being an object.
      MenuNode node = parse_menu_node(op.value("item", json()));
      std::set<std::string, std::less<>> ids;
      collect_ids(root_, ids);
      // collect_ids skips the node it is given, so the new item is wrapped in a temporary parent
      // to have its own id checked as well. This finds duplicates within the new item, and the
      // loop below finds clashes with the tree, all before anything is inserted.
      MenuNode probe{.kind = MenuKind::Submenu, .items = {node}};
      std::set<std::string, std::less<>> fresh;
      collect_ids(probe, fresh);
      for (const auto& id : fresh)
        if (ids.contains(id)) throw std::invalid_argument("menu id `" + id + "` is used twice");
      parent->items.insert(parent->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    } else if (kind == "remove") {
      // Must come first: for an empty list, size() - 1 would wrap to a huge limit and let any
      // index through.
      if (parent->items.empty()) throw std::invalid_argument("menu operation needs an index within the menu");
      const size_t index = index_of(op, parent->items.size() - 1);
      parent->items.erase(parent->items.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      throw std::invalid_argument("unknown menu operation `" + kind + "`");
    }
    note(change.rebuilt, parent_id);
  }
  return change;
}

// Every part but the last must be a known modifier and the last a known key; otherwise the result
// is empty. "CmdOrCtrl+Shift+S" becomes "<Primary><Shift>s".
std::string gtk_accelerator(std::string_view accelerator) {
  std::string out, key;
  size_t start = 0;
  // The equal case matters for a text such as "Ctrl+": its last part is empty and gets rejected as
  // a key.
  while (start <= accelerator.size()) {
    size_t end = accelerator.find('+', start);
    // A trailing "+" is the plus key itself ("CmdOrCtrl++").
    if (end == start && end + 1 == accelerator.size()) end = std::string_view::npos;
    std::string part(accelerator.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    std::string lower = part;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool last = end == std::string_view::npos;
    if (!last) {
      if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" || lower == "control" || lower == "cmd")
        out += "<Primary>";
      else if (lower == "shift")
        out += "<Shift>";
      else if (lower == "alt" || lower == "option")
        out += "<Alt>";
      else if (lower == "super" || lower == "meta")
        out += "<Super>";
      else
        return {};
    } else {
      static const std::map<std::string, std::string, std::less<>> names = {
          {"minus", "minus"},  {"-", "minus"},          {"plus", "plus"},      {"+", "plus"},
          {"numplus", "KP_Add"}, {"numadd", "KP_Add"},  {"numsub", "KP_Subtract"}, {",", "comma"},
          {"comma", "comma"},  {".", "period"},         {"=", "equal"},        {"space", "space"},
          {"enter", "Return"}, {"return", "Return"},    {"escape", "Escape"},  {"esc", "Escape"},
          {"tab", "Tab"},      {"delete", "Delete"},    {"backspace", "BackSpace"}};
      // The single-character test comes before the function keys, so "F" is the letter f while
      // "F5" stays F5.
      if (auto it = names.find(lower); it != names.end())
        key = it->second;
      else if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        key = lower;
      else if (lower.size() >= 2 && lower[0] == 'f' && std::all_of(lower.begin() + 1, lower.end(), ::isdigit))
        key = "F" + lower.substr(1);
      else
        return {};
      break;
    }
    start = end + 1;
  }
  return key.empty() ? std::string() : out + key;
}

// The accelerator itself comes first, then its equivalents with the same modifiers: "Ctrl+-" gives
// "<Primary>minus" and "<Primary>KP_Subtract".
std::vector<std::string> gtk_accelerators(std::string_view accelerator) {
  std::string main = gtk_accelerator(accelerator);
  if (main.empty()) return {};
  // Modifiers end in ">" and key names contain none, so the key starts after the last one, or at 0
  // without modifiers.
  const size_t key_at = main.rfind('>') == std::string::npos ? 0 : main.rfind('>') + 1;
  const std::string modifiers = main.substr(0, key_at), key = main.substr(key_at);
  // The keys that carry the same sign elsewhere on the keyboard: the keypad's, and the key under
  // "+" on the main keyboard, which people press without Shift.
  static const std::map<std::string, std::vector<std::string>, std::less<>> same_sign = {
      {"KP_Add", {"plus", "equal"}},
      {"plus", {"equal", "KP_Add"}},
      {"minus", {"KP_Subtract"}},
      {"KP_Subtract", {"minus"}},
  };
  std::vector<std::string> out{main};
  if (auto it = same_sign.find(key); it != same_sign.end())
    for (const auto& other : it->second) out.push_back(modifiers + other);
  return out;
}

std::string left_to_right_label(std::string_view text) {
  // A text's direction is that of its first strong letter outside isolates (none: the menu's own,
  // left to right). GTK's labels take the first strong letter even inside an isolate, so the
  // interface's "<isolated right-to-left name> (Name)" would turn around; a left-to-right mark in
  // front keeps it as the interface shows it.
  const std::u32string code = decode_utf8_lossy(text);
  // Counts the open isolates; a closing mark without an opening one leaves it at 0.
  int depth = 0;
  for (char32_t c : code) {
    if (c >= 0x2066 && c <= 0x2068) {
      ++depth;
    } else if (c == 0x2069) {
      depth = std::max(0, depth - 1);
    } else if (depth == 0 && right_to_left_letter(c)) {
      // The label really is right to left, so a mark in front would turn it the wrong way.
      return std::string(text);
    } else if (depth == 0 && left_to_right_letter(c)) {
      break;
    }
  }
  // Without any right-to-left letter nothing can turn the label around, so "Rename" is returned
  // unchanged.
  if (std::none_of(code.begin(), code.end(), right_to_left_letter)) return std::string(text);
  // Reached by a label such as an isolated Hebrew name followed by " (Name)": the Hebrew is
  // skipped at depth 1, and the N at depth 0 ends the loop. The three bytes are the UTF-8 form of
  // U+200E, the left-to-right mark.
  return "\xE2\x80\x8E" + std::string(text);
}

// Keys are the accelerators as written in the menu, not in GTK's form, so two spellings of one
// shortcut count as different.
std::map<std::string, std::string> accelerator_owners(const MenuNode& root) {
  std::map<std::string, std::string> owners;
  owners_in(root, owners);
  return owners;
}

}  // namespace swk::desktop
