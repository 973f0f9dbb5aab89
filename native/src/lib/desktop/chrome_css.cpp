#include "lib/desktop/chrome_css.hpp"

#include "lib/desktop/chrome_palette.hpp"

namespace swk::desktop {
namespace {

std::string caption_rules(bool dark) {
  const auto& p = chrome_palette(dark);
  const std::string w = std::string("window.") + chrome_window_class(dark);
  // The caption keeps its colours when the window is in the background, as painted captions do.
  return w + " headerbar, " + w + " headerbar:backdrop, " + w + " .titlebar, " + w +
         " .titlebar:backdrop {\n"
         "  background-color: " + css_hex(p.caption) + ";\n"
         "  background-image: none;\n"
         "  color: " + css_hex(p.caption_text) + ";\n"
         "}\n" +
         w + " headerbar .title, " + w + " headerbar .subtitle {\n"
         "  color: " + css_hex(p.caption_text) + ";\n"
         "}\n";
}

}  // namespace

const char* chrome_window_class(bool dark) { return dark ? "swk-chrome-dark" : "swk-chrome-light"; }

std::string chrome_css(bool menu_dark) {
  const auto& p = chrome_palette(menu_dark);
  std::string css = caption_rules(true) + caption_rules(false);
  // The bar and the line under it share one colour; items sit 4 logical pixels lower, as the
  // painted bar's items do at 96 dpi (GTK scales logical pixels itself).
  css += "menubar, menubar:backdrop {\n"
         "  background-color: " + css_hex(p.menu_bar) + ";\n"
         "  background-image: none;\n"
         "  box-shadow: none;\n"
         "  border-bottom: 1px solid " + css_hex(p.menu_bar) + ";\n"
         "}\n"
         "menubar > menuitem {\n"
         "  padding-top: 4px;\n"
         "  color: " + css_hex(p.item_text) + ";\n"
         "}\n"
         "menubar > menuitem:hover {\n"
         "  background-color: " + css_hex(p.item_hot) + ";\n"
         "  color: " + css_hex(p.item_text) + ";\n"
         "}\n"
         "menubar > menuitem:disabled, menubar > menuitem:disabled label {\n"
         "  color: " + css_hex(p.item_disabled) + ";\n"
         "}\n";
  return css;
}

}  // namespace swk::desktop
