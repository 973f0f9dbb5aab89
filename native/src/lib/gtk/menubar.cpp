/*
 * Builds GTK menus from desktop::MenuNode trees and keeps the application menu bars of several
 * windows in step with one model. A change comes in through the "apply" command, alters the model
 * first and is then carried to the bars, by updating items in place or by rebuilding a submenu or
 * a whole bar. Each bar maps item ids to widgets, and ids must leave that map before their widgets
 * are destroyed. Picks go back to the main window's page as an event carrying the id, while
 * editing items act on their own window's web view.
 */
#include "lib/gtk/menubar.hpp"

#include <stdexcept>

#include "lib/command_error.hpp"
#include "lib/gtk/gtk_host.hpp"

namespace swk::gtk {

using desktop::MenuKind;
using desktop::MenuNode;
using host::json;

namespace {

// Predefined items carry no id under this key, so forget_items passes over them.
constexpr const char* kIdKey = "swk-menu-id";

// A copy of the build's callback, owned by the menu shell: the MenuBuild may be a temporary, gone
// long before an item is clicked.
struct Pick {
  std::function<void(const std::string&)> picked;
};

void on_activate(GtkMenuItem* item, gpointer data) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  if (id) static_cast<Pick*>(data)->picked(id);
}

void editing(GtkMenuItem*, gpointer data) {
  auto* web = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(data), "swk-web"));
  const char* command = static_cast<const char*>(g_object_get_data(G_OBJECT(data), "swk-editing"));
  if (web && command) webkit_web_view_execute_editing_command(web, command);
}

// A field that is missing or not a string reads as empty, and apart from the name, empty fields go
// to the dialog as null, which leaves them unset.
void show_about(GtkMenuItem* item, gpointer) {
  const json* about = static_cast<const json*>(g_object_get_data(G_OBJECT(item), "swk-about"));
  auto* window = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(item), "swk-window"));
  auto text = [about](const char* key) { return about && about->contains(key) && (*about)[key].is_string() ? (*about)[key].get<std::string>() : std::string(); };
  const auto* program_version = static_cast<const std::string*>(g_object_get_data(G_OBJECT(item), "swk-version"));
  std::string version = text("version");
  // Metadata without a version shows the program's own.
  if (version.empty() && program_version) version = *program_version;
  const std::string name = text("name"), website = text("website"), label = text("websiteLabel"),
                    legal = text("copyright"), credits = text("credits");
  // The program's icon at the size the dialog shows a logo.
  GdkPixbuf* logo = nullptr;
  GList* icons = gtk_window_get_default_icon_list();
  for (GList* i = icons; i; i = i->next) {
    const int width = gdk_pixbuf_get_width(GDK_PIXBUF(i->data));
    // Takes the widest icon of at most 128 pixels: of 32, 64 and 256 it is the 64. With only a 256
    // the logo stays null.
    if (width <= 128 && (!logo || width > gdk_pixbuf_get_width(logo))) logo = GDK_PIXBUF(i->data);
  }
  gtk_show_about_dialog(window, "logo", logo, "program-name", name.c_str(), "version", version.empty() ? nullptr : version.c_str(),
                        "website", website.empty() ? nullptr : website.c_str(), "website-label",
                        label.empty() ? nullptr : label.c_str(), "copyright", legal.empty() ? nullptr : legal.c_str(),
                        "comments", credits.empty() ? nullptr : credits.c_str(), nullptr);
  // Only the list is ours to free; the pixbufs in it belong to GTK.
  g_list_free(icons);
}

// Null tells predefined_item that the kind is no editing command. A kind added here needs its keys
// in editing_keys too, since predefined_item hands those on without a null check.
const char* editing_command(const std::string& kind) {
  if (kind == "Undo") return WEBKIT_EDITING_COMMAND_UNDO;
  if (kind == "Redo") return WEBKIT_EDITING_COMMAND_REDO;
  if (kind == "Cut") return WEBKIT_EDITING_COMMAND_CUT;
  if (kind == "Copy") return WEBKIT_EDITING_COMMAND_COPY;
  if (kind == "Paste") return WEBKIT_EDITING_COMMAND_PASTE;
  if (kind == "SelectAll") return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  return nullptr;
}

// The desktop's own keys for the editing items: shown beside them, handled by the page itself.
const char* editing_keys(const std::string& kind) {
  if (kind == "Undo") return "<Primary>z";
  if (kind == "Redo") return "<Primary><Shift>z";
  if (kind == "Cut") return "<Primary>x";
  if (kind == "Copy") return "<Primary>c";
  if (kind == "Paste") return "<Primary>v";
  if (kind == "SelectAll") return "<Primary>a";
  return nullptr;
}

// Changes only the text beside the label and binds no key. An accelerator that does not parse
// leaves key at 0, and the item then shows none.
void show_accel(GtkWidget* item, const char* accel) {
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accel, &key, &mods);
  if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); key && label && GTK_IS_ACCEL_LABEL(label))
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
}

GtkWidget* predefined_item(const MenuNode& node, const MenuBuild& build) {
  if (node.predefined == "Separator") return gtk_separator_menu_item_new();
  const char* command = editing_command(node.predefined);
  std::string text = node.text.empty() ? node.predefined : node.text;
  if (node.predefined == "About" && node.text.empty()) text = "About";
  GtkWidget* item = gtk_menu_item_new_with_label(text.c_str());
  if (command) {
    // The view is borrowed, not referenced, and the command is a string constant, so neither has a
    // destroy function.
    g_object_set_data(G_OBJECT(item), "swk-web", build.web);
    g_object_set_data(G_OBJECT(item), "swk-editing", const_cast<char*>(command));
    g_signal_connect(item, "activate", G_CALLBACK(editing), item);
    show_accel(item, editing_keys(node.predefined));
  } else if (node.predefined == "About") {
    // The item owns a copy of the metadata, because the node it came from can change or go while
    // the item is still shown.
    g_object_set_data_full(G_OBJECT(item), "swk-about", new json(node.about), [](gpointer p) { delete static_cast<json*>(p); });
    g_object_set_data(G_OBJECT(item), "swk-window", build.window);
    // Borrowed as well: for the application menu this points at the version_ of AppMenuBars, which
    // must outlive the item.
    g_object_set_data(G_OBJECT(item), "swk-version", const_cast<std::string*>(build.version));
    g_signal_connect(item, "activate", G_CALLBACK(show_about), nullptr);
  } else {
    // Items only macOS has (Services, Hide, ...) have nothing to do here.
    gtk_widget_set_sensitive(item, FALSE);
  }
  return item;
}

// Drops the widgets of a shell's items (and their submenus' items) from the id map.
void forget_items(GtkWidget* shell, std::map<std::string, GtkWidget*>& items) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* c = children; c; c = c->next) {
    // The id's text is freed with its widget, so this has to run while the widgets still exist.
    if (const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(c->data), kIdKey))) items.erase(id);
    if (GTK_IS_MENU_ITEM(c->data))
      if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(c->data))) forget_items(sub, items);
  }
  g_list_free(children);
}

}  // namespace

void set_menu_item(GtkWidget* item, const MenuNode& node) {
  // Setting a check item's state emits "activate" when the state changes. Without the block, an
  // update sent by the page would come back to it as a pick by the user. Matching on the function
  // alone finds the handler whichever Pick it was connected with.
  g_signal_handlers_block_matched(item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(on_activate), nullptr);
  gtk_menu_item_set_label(GTK_MENU_ITEM(item), desktop::left_to_right_label(node.text).c_str());
  gtk_widget_set_sensitive(item, node.enabled);
  if (GTK_IS_CHECK_MENU_ITEM(item)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
  g_signal_handlers_unblock_matched(item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(on_activate), nullptr);
}

// Appends the nodes to the shell and calls itself for submenus, without removing what is there:
// rebuild empties the shell first.
void fill_menu(GtkMenuShell* shell, const std::vector<MenuNode>& nodes, const MenuBuild& build) {
  auto* pick = static_cast<Pick*>(g_object_get_data(G_OBJECT(shell), "swk-pick"));
  // A shell that is filled again keeps the Pick of its first fill, as do its items, so the
  // callback must mean the same in each build for that shell. It does in build_for, which captures
  // the same host every time.
  if (!pick) {
    pick = new Pick{build.picked};
    g_object_set_data_full(G_OBJECT(shell), "swk-pick", pick, [](gpointer p) { delete static_cast<Pick*>(p); });
  }
  for (const MenuNode& node : nodes) {
    GtkWidget* item = nullptr;
    if (node.kind == MenuKind::Predefined) {
      item = predefined_item(node, build);
    } else {
      item = node.kind == MenuKind::Check ? gtk_check_menu_item_new_with_label(node.text.c_str())
                                          : gtk_menu_item_new_with_label(node.text.c_str());
      // Copied for the item's own lifetime; on_activate reads it long after the node may have been
      // replaced.
      g_object_set_data_full(G_OBJECT(item), kIdKey, g_strdup(node.id.c_str()), g_free);
      if (node.kind == MenuKind::Submenu) {
        GtkWidget* sub = gtk_menu_new();
        if (build.accel) gtk_menu_set_accel_group(GTK_MENU(sub), build.accel);
        fill_menu(GTK_MENU_SHELL(sub), node.items, build);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
      } else {
        g_signal_connect(item, "activate", G_CALLBACK(on_activate), pick);
      }
      // Comes after the handler is connected, so that the block in set_menu_item covers the first
      // check state too. It also replaces the raw label given at creation with its left-to-right
      // form.
      set_menu_item(item, node);
      if (const auto accels = desktop::gtk_accelerators(node.accelerator); !accels.empty()) {
        // Several items may name the same accelerator, but only the one listed in owners binds it.
        // If "a" and "b" share one and owners maps it to "a", both show the keys and only "a"
        // answers to them. A build without owners or without an accelerator group binds none.
        const bool owner = build.owners && build.owners->count(node.accelerator) && build.owners->at(node.accelerator) == node.id;
        for (const std::string& accel : accels) {
          guint key = 0;
          GdkModifierType mods{};
          gtk_accelerator_parse(accel.c_str(), &key, &mods);
          if (key && build.accel && owner) gtk_widget_add_accelerator(item, "activate", build.accel, key, mods, GtkAccelFlags(0));
        }
        // The item shows the first form only.
        show_accel(item, accels.front().c_str());
      }
      // With a duplicate id the later item takes the entry, and updates by id then reach that one
      // only.
      if (build.items) (*build.items)[node.id] = item;
    }
    gtk_menu_shell_append(shell, item);
  }
  gtk_widget_show_all(GTK_WIDGET(shell));
}

// The result holds pointers into the bar and this object, so it must be given the Bar stored in
// bars_, not a copy.
MenuBuild AppMenuBars::build_for(Bar& bar) {
  GtkHost* host = &host_;
  return MenuBuild{
      .picked = [host](const std::string& id) { host->emit("main", "menu://picked", {{"menu", "app"}, {"id", id}}, std::nullopt); },
      .web = bar.web,
      .window = bar.window,
      .accel = bar.accel,
      .version = &version_,
      .owners = &owners_,
      .items = &bar.items,
  };
}

void AppMenuBars::attach(const std::string& label, GtkWindow* window, GtkBox* box, WebKitWebView* web) {
  if (label == "tray") return;
  Bar bar{.window = window, .bar = gtk_menu_bar_new(), .web = web, .accel = gtk_accel_group_new()};
  gtk_window_add_accel_group(window, bar.accel);
  g_object_unref(bar.accel);  // the window holds it
  // A menu bar asks for the width of all its menus, which would keep the window wider than its
  // minimum: it sits in a frame that may be narrower and clips it.
  GtkWidget* frame = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(frame), TRUE);
  gtk_container_add(GTK_CONTAINER(frame), bar.bar);
  // A menu bar cannot scroll by itself, so GTK puts a viewport between it and the frame. height()
  // counts on that extra level.
  if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(frame)); GTK_IS_VIEWPORT(viewport))
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  gtk_box_pack_start(box, frame, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, frame, 0);
  // The bar is in place, with the height its menus give it, before the page paints: the menus
  // come from the page a moment after its first content, and the page must not move then.
  gtk_widget_show_all(frame);
  // An empty bar lacks the height of an item, so one is added just long enough to measure, and the
  // result is then fixed as the bar's minimum.
  GtkWidget* probe = gtk_menu_item_new_with_label("File");
  gtk_menu_shell_append(GTK_MENU_SHELL(bar.bar), probe);
  gtk_widget_show(probe);
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(bar.bar, &minimum, &natural);
  gtk_widget_destroy(probe);
  gtk_widget_set_size_request(bar.bar, -1, natural);
  auto [it, fresh] = bars_.insert_or_assign(label, bar);
  // Works on the stored bar, not the local one, as the item map must fill up in the copy that
  // later changes use. A window opened after the model was set gets its menus here.
  rebuild(it->second, "");
}

// Drops the record only; the widgets belong to the window. A bar left here after its window is
// gone would have the next apply work on destroyed widgets.
void AppMenuBars::detach(const std::string& label) { bars_.erase(label); }

int AppMenuBars::height(std::string_view label) const {
  auto it = bars_.find(label);
  if (it == bars_.end()) return 0;
  // From the bar up through the viewport to the frame, which is what takes up room in the window.
  // A window without a bar counts as 0.
  GtkWidget* frame = gtk_widget_get_parent(gtk_widget_get_parent(it->second.bar));
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(frame, &minimum, &natural);
  return natural;
}

// An empty parent means the whole bar. A submenu that the model or the bar does not know, or an
// item without a submenu, falls back to that, and the fallback cannot recurse again because it
// skips the lookup.
void AppMenuBars::rebuild(Bar& bar, const std::string& parent) {
  const MenuNode* node = model_.find(parent);
  GtkWidget* shell = bar.bar;
  if (!parent.empty()) {
    auto it = bar.items.find(parent);
    if (!node || it == bar.items.end()) return rebuild(bar, "");
    shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(it->second));
    if (!shell) return rebuild(bar, "");
  }
  // Must precede the destruction below: it reads the ids from the widgets, and the map would
  // otherwise keep pointers to dead ones.
  forget_items(shell, bar.items);
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* c = children; c; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
  g_list_free(children);
  fill_menu(GTK_MENU_SHELL(shell), node ? node->items : std::vector<MenuNode>{}, build_for(bar));
}

void AppMenuBars::apply(const json& ops) {
  desktop::MenuChange change;
  try {
    // A rejected change throws here, before the owners or any bar are touched.
    change = model_.apply(ops);
  } catch (const std::invalid_argument& error) {
    throw CommandError(error.what());
  }
  auto owners = desktop::accelerator_owners(model_.root());
  // Keys are bound when an item is built, and set_menu_item does not move them. When an
  // accelerator passes from one item to another, the new owner may lie outside the changed menus,
  // so every bar is rebuilt whole.
  const bool keys_moved = owners != owners_;
  owners_ = std::move(owners);
  for (auto& [label, bar] : bars_) {
    if (keys_moved) {
      rebuild(bar, "");
      continue;
    }
    for (const auto& parent : change.rebuilt) rebuild(bar, parent);
    // After the rebuilds, so the lookup finds the new widgets. An id that the model or this bar
    // lacks is skipped.
    for (const auto& id : change.updated) {
      auto it = bar.items.find(id);
      if (const MenuNode* node = model_.find(id); node && it != bar.items.end()) set_menu_item(it->second, *node);
    }
  }
}

host::CommandTable app_menu_commands(AppMenuBars& bars) {
  host::CommandTable t;
  t["apply"] = {false, [&bars](const host::CallContext& call, const json& args) -> json {
    // All bars share one model, so a second window sending changes would alter the main window's
    // menus as well.
    if (call.window != "main") throw CommandError("only the main window sets the application menu");
    bars.apply(args.value("ops", json()));
    return nullptr;
  }};
  return t;
}

}  // namespace swk::gtk
