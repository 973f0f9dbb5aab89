/*
 * Cuts the web view's context menu down to its text actions. The handler attached to each view
 * edits the menu in place just before it would appear, and suppresses it when no action is left.
 */
#include "lib/gtk/context_menu.hpp"

namespace swk::gtk {
namespace {

// A list of what may stay: an action not named here, custom items included, falls to the default
// and is removed.
bool acts_on_text(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return true;
    default:
      return false;
  }
}

// Keeps the text actions and the separators between them; answers whether any action is left.
bool keep_text_actions(WebKitContextMenu* menu) {
  // The loop walks a copy because removing and inserting change the menu's own list.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  bool kept_action = false, separator_due = false;
  for (GList* at = items; at; at = at->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(at->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // Separators are all removed and put back only when a kept item follows a kept item. Reload,
      // separator, Copy, separator, separator, Paste, separator, Inspect becomes Copy, separator,
      // Paste.
      separator_due = kept_action;
      webkit_context_menu_remove(menu, item);
      continue;
    }
    if (!acts_on_text(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    // The position is looked up in the live menu, since earlier removals have shifted the items.
    if (separator_due) {
      // A separator only between two kept groups; it goes in front of this item.
      const int position = g_list_index(webkit_context_menu_get_items(menu), item);
      webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), position);
      separator_due = false;
    }
    kept_action = true;
  }
  // Frees only the copied list; the items left in the menu still belong to it.
  g_list_free(items);
  return kept_action;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  return keep_text_actions(menu) ? FALSE : TRUE;  // TRUE: nothing is shown
}

}  // namespace

void attach_context_menu_filter(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace swk::gtk
