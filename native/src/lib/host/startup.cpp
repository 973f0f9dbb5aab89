#include "lib/host/startup.hpp"

#include <pthread.h>

#include <exception>

#include "lib/host/core_plugins.hpp"

namespace swk::host {

void assemble_plugins(PluginRegistry& registry, const context::AppConfig& config) {
  registry.add({.name = "notification"});
  // No shortcut is registered natively; the commands stay available to pages.
  registry.add({.name = "global-shortcut"});
  // Saving and restoring window state (every window but "tray") is filled by the desktop layer.
  registry.add({.name = "window-state"});
  // Runs after window-state's restore of the same window: hooks run in registration order.
  registry.add({.name = "window-state-scale", .window_ready = [](Host&, const std::string&) {}});
  registry.add({.name = "single-instance"});
  registry.add_window_event_hook(handle_window_event);
  registry.add({.name = "fs"});
  registry.add({.name = "os", .commands = os_commands(detect_os())});
  registry.add({.name = "http"});
  registry.add({.name = "sql"});
  registry.add({.name = "opener"});
  registry.add({.name = "deep-link"});
  registry.add({.name = "clipboard-manager"});
  CommandTable process;
  process["exit"] = {false, [](const CallContext& c, const json& args) -> json {
                       const json& code = args.contains("code") ? args["code"] : json(0);
                       c.host->exit(code.is_number_integer() ? code.get<int>() : 0);
                       return nullptr;
                     }};
  registry.add({.name = "process", .commands = std::move(process)});
}

void handle_window_event(Host& host, const std::string& label, WindowEvent& event) {
  if (label == "main" && event.kind == WindowEventKind::CloseRequested) {
    event.close_prevented = true;
    try {
      host.hide_window(label);
    } catch (const std::exception&) {
    }
  }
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

void setup_app(Host& host, const context::AppConfig& config) {
  WindowOptions tray;
  tray.label = "tray";
  tray.url = "tray.html";
  tray.title = config.product_name;
  tray.width = 360;
  tray.height = 540;
  tray.resizable = false;
  tray.visible = false;
  tray.focus = false;
  tray.decorations = false;
  tray.always_on_top = true;
  tray.skip_taskbar = true;
  host.create_window(tray);
  // Registering the deep-link schemes with the desktop belongs to the deep-link plugin, which the
  // desktop layer fills.
}

namespace {

struct ThreadJob {
  const std::function<void()>* build;
  std::exception_ptr failure;
};

void* context_thread_main(void* raw) {
  auto* job = static_cast<ThreadJob*>(raw);
  try {
    (*job->build)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void run_on_context_thread(const std::function<void()>& build) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw ContextThreadError("unable to create thread with 8MiB stack");
  ThreadJob job{&build, nullptr};
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, kContextStackSize) == 0 &&
                       pthread_create(&thread, &attr, context_thread_main, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) throw ContextThreadError("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace swk::host
