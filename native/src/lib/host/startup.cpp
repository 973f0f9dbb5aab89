/*
 * Wires the application together at start. It fills the plugin registry, turns configured window
 * and popover settings into the host's window options, and runs a build step on a thread with a
 * larger, fixed stack. The desktop state is handed to the plugins that need it, and its window
 * store also to the window-event hook. The setup and thread functions report failure by throwing
 * to their caller.
 */
#include "lib/host/startup.hpp"

#include <pthread.h>

#include <exception>

#include "lib/desktop/popover_window.hpp"
#include "lib/host/core_plugins.hpp"

namespace swk::host {

void assemble_plugins(PluginRegistry& registry, const context::AppConfig& config, const DesktopState& desktop) {
  registry.add({.name = "notification"});
  // No shortcut is registered natively; the commands stay available to pages.
  registry.add({.name = "global-shortcut"});
  registry.add(window_state_plugin(desktop));
  // Runs after window-state's restore of the same window: hooks run in registration order.
  registry.add(window_state_scale_plugin(desktop));
  registry.add(single_instance_plugin());
  // The hook keeps its own copy of the store pointer, so it does not depend on `desktop` after
  // this function returns. It is dereferenced on each window event and must not be null.
  registry.add_window_event_hook([store = desktop.window_state](Host& host, const std::string& label,
                                                                 WindowEvent& event) {
    handle_window_event(host, *store, label, event);
  });
  registry.add({.name = "fs"});
  registry.add({.name = "os", .commands = os_commands(detect_os())});
  registry.add({.name = "http"});
  registry.add({.name = "sql"});
  registry.add({.name = "opener"});
  registry.add(deep_link_plugin(desktop));
  registry.add({.name = "clipboard-manager"});
  registry.add({.name = "process"});
}

WindowOptions main_window_options(const context::AppConfig& config) {
  const context::WindowConfig& w = config.main_window;
  WindowOptions o;
  o.label = w.label;
  o.url = w.url;
  o.title = w.title;
  o.width = w.width;
  o.height = w.height;
  o.min_width = w.min_width;
  o.min_height = w.min_height;
  return o;
}

void setup_app(Host& host, const context::AppConfig& config, const std::function<void()>& register_schemes) {
  // The callback holds `host` and `config` by reference, so it is only good while this call runs.
  desktop::setup_app(
      [&](const desktop::PopoverWindowSettings& p) {
        WindowOptions tray;
        tray.label = std::string(p.label);
        tray.url = std::string(p.page);
        tray.title = config.product_name;
        tray.width = static_cast<int>(p.width);
        tray.height = static_cast<int>(p.height);
        tray.resizable = p.resizable;
        tray.visible = p.visible;
        tray.focus = false;
        tray.decorations = p.decorated;
        tray.always_on_top = p.always_on_top;
        tray.skip_taskbar = p.skip_taskbar;
        host.create_window(tray);
      },
      register_schemes);
}

namespace {

// Lives on the stack of run_on_context_thread; the join there keeps it alive for as long as the
// thread uses it.
struct ThreadJob {
  const std::function<void()>* build;
  std::exception_ptr failure;
};

void* context_thread_main(void* raw) {
  auto* job = static_cast<ThreadJob*>(raw);
  // An exception that left a thread's start function would end the process, so it is stored here
  // and thrown again on the waiting side.
  try {
    (*job->build)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

// Uses pthreads directly because std::thread has no way to set a stack size.
void run_on_context_thread(const std::function<void()>& build) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw ContextThreadError("unable to create thread with 8MiB stack");
  ThreadJob job{&build, nullptr};
  pthread_t thread;
  // If the size is refused, the && skips pthread_create, so no thread runs with the default stack.
  const bool started = pthread_attr_setstacksize(&attr, kContextStackSize) == 0 &&
                       pthread_create(&thread, &attr, context_thread_main, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) throw ContextThreadError("unable to create thread with 8MiB stack");
  // After the join the thread has finished writing `job`, so `failure` can be read without a lock.
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace swk::host
