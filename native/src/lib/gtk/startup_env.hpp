// Start-up steps that take work off the main thread's path to the first page.
#pragma once

#include <gio/gio.h>

namespace swk::gtk {

// Settles the environment the toolkit and the web processes start with. Must run before
// gtk_init and before any thread that reads the environment; values the user set are kept.
void prepare_web_environment();

// Connects to the session bus on a thread of its own while the toolkit starts. The toolkit and
// the web engine ask for that connection synchronously on the main thread while the first window
// is built (and without a session bus GLib launches one first, which takes tens of
// milliseconds); they share the one connection, so they find it ready or wait for it.
class SessionBusWarmup {
 public:
  SessionBusWarmup();
  ~SessionBusWarmup();
  SessionBusWarmup(const SessionBusWarmup&) = delete;
  SessionBusWarmup& operator=(const SessionBusWarmup&) = delete;

 private:
  GThread* thread_ = nullptr;
};

}  // namespace swk::gtk
