// Native menus built from the interface's entry descriptions: the application menu bar, shown in
// every window but the tray, and the items of tray menus.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/desktop/menu_model.hpp"
#include "lib/host/core_plugins.hpp"

namespace swk::gtk {

class GtkHost;

// Builds the items of `nodes` into `shell`. Picks call `picked` with the item's id; the editing
// items act on `web` (the window's page); `items` receives every item that has an id.
struct MenuBuild {
  std::function<void(const std::string& id)> picked;
  WebKitWebView* web = nullptr;
  GtkWindow* window = nullptr;
  GtkAccelGroup* accel = nullptr;
  const std::string* version = nullptr;  // the program's, for an About item's metadata without one
  const std::map<std::string, std::string>* owners = nullptr;  // accelerator -> the item it runs
  std::map<std::string, GtkWidget*>* items = nullptr;
};
void fill_menu(GtkMenuShell* shell, const std::vector<desktop::MenuNode>& nodes, const MenuBuild& build);
// Sets an item's text, sensitivity and check without running its action.
void set_menu_item(GtkWidget* item, const desktop::MenuNode& node);

class AppMenuBars {
 public:
  AppMenuBars(GtkHost& host, std::string version) : host_(host), version_(std::move(version)) {}

  // A new window's bar, placed at the top of `box`; the tray gets none.
  void attach(const std::string& label, GtkWindow* window, GtkBox* box, WebKitWebView* web);
  void detach(const std::string& label);
  // The height the window's bar takes above its page (0 for a window without one).
  int height(std::string_view label) const;
  // plugin:menu|apply: {ops: [...]} (see MenuModel::apply).
  void apply(const host::json& ops);
  const desktop::MenuModel& model() const { return model_; }

 private:
  struct Bar {
    GtkWindow* window = nullptr;
    GtkWidget* bar = nullptr;
    WebKitWebView* web = nullptr;
    GtkAccelGroup* accel = nullptr;
    std::map<std::string, GtkWidget*> items;
  };
  void rebuild(Bar& bar, const std::string& parent);
  MenuBuild build_for(Bar& bar);

  GtkHost& host_;
  const std::string version_;
  desktop::MenuModel model_;
  std::map<std::string, std::string> owners_;
  std::map<std::string, Bar, std::less<>> bars_;
};

host::CommandTable app_menu_commands(AppMenuBars& bars);

}  // namespace swk::gtk
