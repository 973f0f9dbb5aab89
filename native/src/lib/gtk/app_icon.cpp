/*
 * Decodes the program's PNG icons from memory and hands those that could be read to GTK as one
 * default list.
 */
#include "lib/gtk/app_icon.hpp"

#include <gtk/gtk.h>

#include "lib/desktop/app_icons.hpp"

namespace swk::gtk {

void use_app_icon() {
  GList* pixbufs = nullptr;
  for (const desktop::AppIcon& icon : desktop::app_icons()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon.png.data()), icon.png.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    // The pixbuf belongs to the loader, so the list takes a reference of its own before the loader
    // is released.
    if (GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
      pixbufs = g_list_append(pixbufs, g_object_ref(pixbuf));
    g_object_unref(loader);
  }
  gtk_window_set_default_icon_list(pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}

}  // namespace swk::gtk
