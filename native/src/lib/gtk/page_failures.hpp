// Pages that fail: reports of windows whose page does not start, and pages brought back when
// their web process ends.
#pragma once

#include <string>

#include "lib/gtk/gtk_host.hpp"

namespace swk::gtk {

// Until its first page has loaded, a failing load or an ended web process of the window is sent
// to every window as "host://window-create-failed" {label, error}.
void report_start_failures(GtkHost& host, const std::string& label);

// Whenever the window's web process ends (every window shares one, and a page can crash it), its
// page loads again at the address it showed; what the page keeps in storage survives. A page
// whose process keeps ending is left alone after a few tries, until revive_lost_pages.
void keep_page_alive(GtkHost& host, const std::string& label);
// Loads again the pages that were left alone (a later start of the program asks for this).
void revive_lost_pages(GtkHost& host);

}  // namespace swk::gtk
