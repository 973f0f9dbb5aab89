#include "lib/gtk/startup_env.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "lib/gtk/accessibility_env.hpp"

namespace swk::gtk {

void prepare_web_environment() {
  // Each web process costs tens of MB more with the DMA-BUF renderer under X servers without GPU.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  // The script engine's optimising tier holds ~8 MiB of compiled code and its data in the web
  // process; the interface's hot paths (paging, rendering a chapter) are as quick on the baseline
  // tier, which stays on: without it (the interpreter alone) the web process holds ~10 MiB less,
  // but a page turn takes a third longer, and compiling later (a higher warm-up threshold) saves
  // 3-6 MiB for 4-7 ms more per turn.
  setenv("JSC_useDFGJIT", "0", 0);
  const bool reachable = accessibility_bus_reachable([](const char* name) { return std::getenv(name); },
                                                     [](const std::string& path) {
                                                       struct stat st {};
                                                       return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
                                                     });
  if (!reachable) {
    // No assistive technology can be listening: skip GTK's bridge and the web engine's lookup
    // (an empty address turns it off), which would otherwise launch a session bus and an
    // accessibility bus before the first page, and leave each web process warning that it
    // cannot connect.
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
  }
}

SessionBusWarmup::SessionBusWarmup() {
  thread_ = g_thread_new(
      "swk-bus-warmup",
      [](gpointer) -> gpointer {
        // The connection is returned to the joiner, which keeps it for the process's lifetime: GLib
        // keeps the shared connection only while someone holds it.
        return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      },
      nullptr);
}

SessionBusWarmup::~SessionBusWarmup() {
  if (!thread_) return;
  if (auto* connection = static_cast<GDBusConnection*>(g_thread_join(thread_))) g_object_unref(connection);
}

}  // namespace swk::gtk
