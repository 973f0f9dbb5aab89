/*
 * Puts text or HTML on the X clipboard for the page's commands. Plain text is handed to GTK at
 * once, while HTML is kept in a heap object that GTK asks for when another program pastes. Either
 * way the command returns before a paste happens, so the HTML must outlive the call.
 */
#include "lib/gtk/clipboard.hpp"

#include <gtk/gtk.h>

#include "lib/command_error.hpp"

namespace swk::gtk {
namespace {

using host::json;

std::string text_arg(const json& args, const char* key, const char* command) {
  // A missing key, null and any other type are refused alike; an empty string is accepted.
  auto it = args.find(key);
  if (it == args.end() || !it->is_string())
    throw CommandError(std::string("invalid args `") + key + "` for command `" + command + "`: expected a string");
  return it->get<std::string>();
}

GtkClipboard* clipboard() {
  GtkClipboard* c = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!c) throw CommandError("failed to write to the clipboard: no display");
  return c;
}

// One offer serves both formats. Once GTK has accepted it, GTK's clear callback deletes it, when
// the clipboard gets new contents or another owner.
struct HtmlOffer {
  std::string html, text;
};

// GTK passes these numbers back as info, which tells the callback which form the pasting program
// wants.
enum Target : guint { kHtml, kText };

void store(std::string text) {
  GtkClipboard* c = clipboard();
  gtk_clipboard_set_text(c, text.c_str(), static_cast<gint>(text.size()));
  // Hands the text to a clipboard manager where one runs, so it outlives the program.
  gtk_clipboard_set_can_store(c, nullptr, 0);
}

}  // namespace

host::CommandTable clipboard_commands() {
  host::CommandTable t;
  t["write_text"] = {false, [](const host::CallContext&, const json& args) -> json {
                       store(text_arg(args, "text", "write_text"));
                       return nullptr;
                     }};
  t["write_html"] = {false, [](const host::CallContext&, const json& args) -> json {
                       auto* offer = new HtmlOffer{text_arg(args, "html", "write_html"), {}};
                       const json alt = args.value("altText", json());
                       // Without a string altText the HTML source itself serves as the plain text,
                       // so a plain-text paste shows its tags.
                       offer->text = alt.is_string() ? alt.get<std::string>() : offer->html;
                       GtkTargetList* list = gtk_target_list_new(nullptr, 0);
                       gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
                       // This adds several text formats under the one number kText, so a single
                       // branch answers them all and the table's length has to be read back from
                       // GTK.
                       gtk_target_list_add_text_targets(list, kText);
                       gint count = 0;
                       GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
                       gtk_target_list_unref(list);
                       const gboolean ok = gtk_clipboard_set_with_data(
                           clipboard(), targets, static_cast<guint>(count),
                           [](GtkClipboard*, GtkSelectionData* data, guint info, gpointer p) {
                             // Runs once for each request for the contents, possibly long after
                             // the command, so it reads the offer and leaves it intact.
                             auto* o = static_cast<HtmlOffer*>(p);
                             if (info == kHtml)
                               gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                                                      reinterpret_cast<const guchar*>(o->html.data()),
                                                      static_cast<gint>(o->html.size()));
                             else
                               gtk_selection_data_set_text(data, o->text.c_str(), static_cast<gint>(o->text.size()));
                           },
                           [](GtkClipboard*, gpointer p) { delete static_cast<HtmlOffer*>(p); }, offer);
                       // GTK has made its own record of the targets by now, so the table is freed
                       // on success and on failure.
                       gtk_target_table_free(targets, count);
                       if (!ok) {
                         // When GTK refuses the data it does not call the clear callback, so the
                         // offer is still owned here.
                         delete offer;
                         throw CommandError("failed to write to the clipboard");
                       }
                       return nullptr;
                     }};
  t["clear"] = {false, [](const host::CallContext&, const json&) -> json {
                  // Clearing stores an empty text, so this program becomes the clipboard's owner
                  // and the previous contents are replaced.
                  store("");
                  return nullptr;
                }};
  return t;
}

}  // namespace swk::gtk
