#include "lib/gtk/app.hpp"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "api/download/process_offline_bible.hpp"
#include "api/download/recover_offline_bibles.hpp"
#include "lib/context/context.hpp"
#include "lib/context/embedded.hpp"
#include "lib/desktop/instance_channel.hpp"
#include "lib/gtk/app_icon.hpp"
#include "lib/gtk/assembly.hpp"
#include "lib/gtk/context_menu.hpp"
#include "lib/gtk/desktop_settings.hpp"
#include "lib/gtk/disk_watch.hpp"
#include "lib/gtk/gtk_host.hpp"
#include "lib/gtk/opener.hpp"
#include "lib/gtk/page_failures.hpp"
#include "lib/gtk/startup_env.hpp"
#include "lib/gtk/startup_trace.hpp"
#include "lib/host/desktop_plugins.hpp"
#include "lib/host/dispatch.hpp"
#include "lib/host/env.hpp"
#include "lib/host/startup.hpp"
#include "lib/host/worker_pool.hpp"
#include "lib/ops/sql.hpp"

namespace swk::gtk {

int process_entry(int argc, char** argv, StartedHook started) { return app_main(argc, argv, started); }

int app_main(int argc, char** argv, const StartedHook& started) {
  trace_mark("entry");
  (void)host::refresh_path_env();
  return run_app(argc, argv, started);
}

namespace {

// Where hand-overs from later starts go once the event loop runs.
struct HandOverTarget {
  GtkHost* host = nullptr;
  host::DeepLinks* links = nullptr;
};

// Called on the channel's listener thread: the hand-over is carried out on the main loop, after
// the windows of the start (their idle source has the higher priority).
void post_hand_over(HandOverTarget* target, desktop::HandOver message) {
  struct Pending {
    HandOverTarget* target;
    desktop::HandOver message;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        auto* pending = static_cast<Pending*>(p);
        if (pending->target->host && pending->target->links) {
          // Windows whose pages were left for dead are what the user starts the program again for.
          revive_lost_pages(*pending->target->host);
          host::handle_second_instance(*pending->target->host, *pending->target->links, pending->message.args);
        }
        return G_SOURCE_REMOVE;
      },
      new Pending{target, std::move(message)}, [](gpointer p) { delete static_cast<Pending*>(p); });
}

// Replaces this process with a new start of the same program and arguments; returns only when
// that fails (the process then ends as asked).
void restart_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  std::cerr << "failed to restart: " << std::strerror(errno) << std::endl;
}

std::string working_folder() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

}  // namespace

namespace {

// The program from its context to the end of its event loop; `restart` tells whether the
// program asked to start again.
int run_until_exit(int argc, char** argv, const StartedHook& started, bool& restart) {
  std::unique_ptr<context::AppContext> context;
  try {
    host::run_on_context_thread([&] { context = context::build_context(embedded::assets()); });
  } catch (const host::ContextThreadError& e) {
    std::cerr << e.what() << std::endl;
    return 101;
  } catch (const std::exception& e) {
    std::cerr << "the generated application context failed during creation: " << e.what() << std::endl;
    return 101;
  }
  trace_mark("context built");

  // One instance per user: a later start hands its arguments to the first and ends before it
  // opens a display or a window.
  const std::vector<std::string> args(argv, argv + argc);
  HandOverTarget hand_over_target;
  std::unique_ptr<desktop::InstanceChannel> channel;
  try {
    channel = desktop::claim_or_hand_over(desktop::instance_channel_paths(context->config.identifier),
                                          {args, working_folder()},
                                          [&hand_over_target](desktop::HandOver message) {
                                            post_hand_over(&hand_over_target, std::move(message));
                                          });
  } catch (const std::exception& e) {
    std::cerr << "failed to reach the running instance: " << e.what() << std::endl;
    return 1;
  }
  if (!channel) return 0;
  trace_mark("instance claimed");
  // Only the instance that owns the data folder repairs what an interrupted install left.
  download::recover_offline_bibles(context->folders.data / "bibles");

  prepare_web_environment();
  const SessionBusWarmup bus_warmup;
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "failed to build the application: cannot open the X11 display" << std::endl;
    return 1;
  }
  trace_mark("gtk_init");
  use_app_icon();
  if (refuse_start_on_full_disk(context->folders.local_data / "webview" / "localstorage", context->config.product_name))
    return 1;

  host::PluginRegistry registry;
  DesktopSettings settings;
  GtkHost gtk_host(*context, registry, host::detect_os());
  gtk_host.start();
  trace_mark("web context");
  const DiskWatch disk_watch(gtk_host, context->folders.local_data / "webview");
  // Declared after the host: its threads are joined first, while the host they report to lives.
  host::WorkerPool workers(4);
  host::DesktopState desktop = host::make_desktop_state(context->config, context->folders, args);
  hand_over_target.links = desktop.deep_links.get();

  // One SQL registry for the whole application: every window shares a database by its address,
  // and the installer closes that address while it replaces the file.
  const AppFolders& folders = context->folders;
  ops::SqlRegistry sql(folders);
  DesktopNotifications notifications(context->config.product_name);
  HostServices services{sql, notifications, [&restart] { restart = true; }};
  assemble_commands(registry, gtk_host, *context, desktop, services);

  const ExternalOpener open_external = external_opener(context->permissions);
  DesktopNotifications::grant_origin(gtk_host.web_context(), "swk://app/");
  gtk_host.set_view_hook([&](WebKitWebView* view) {
    attach_navigation_policy(view, &open_external);
    attach_context_menu_filter(view);
    notifications.attach(view);
  });

  host::ProgramCommands program;
  program.settings = &settings;
  program.process_offline_bible = [&folders, &sql](const host::CallContext&, const host::json& args) {
    return download::process_offline_bible(args, folders, sql);
  };
  host::Dispatcher dispatcher(registry, context->permissions, program, workers);
  gtk_host.set_dispatcher(&dispatcher);
  trace_mark("plugins assembled");

  struct Start {
    GtkHost* host;
    host::PluginRegistry* registry;
    const context::AppConfig* config;
    const host::DesktopState* desktop;
    const StartedHook* started;
    bool failed = false;
  } start{&gtk_host, &registry, &context->config, &desktop, &started};

  // Windows are created once the loop runs, as the loop's first work.
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer p) -> gboolean {
        auto* s = static_cast<Start*>(p);
        try {
          trace_mark("loop running");
          s->host->create_window(host::main_window_options(*s->config));
          trace_mark("main window created");
          host::setup_app(*s->host, *s->config, s->desktop->register_schemes);
          trace_mark("setup done");
          s->registry->run_setup(*s->host);
          trace_mark("plugin setup done");
        } catch (const std::exception& e) {
          std::cerr << "Failed to setup app: " << e.what() << std::endl;
          s->failed = true;
          s->host->exit(1);
          return G_SOURCE_REMOVE;
        }
        if (*s->started) (*s->started)(*s->host);
        return G_SOURCE_REMOVE;
      },
      &start, nullptr);

  hand_over_target.host = &gtk_host;
  // The session ends the program with SIGTERM (at logout): it ends as `quit` ends it, with its
  // windows' state saved and its instance socket removed.
  const guint term_watch = g_unix_signal_add(
      SIGTERM, [](gpointer host) -> gboolean { static_cast<GtkHost*>(host)->exit(0); return G_SOURCE_CONTINUE; },
      &gtk_host);
  const int code = gtk_host.run();
  g_source_remove(term_watch);
  signal(SIGTERM, SIG_DFL);  // from here on, nothing is left to save
  // Later starts must not be handed to a host that is going away.
  channel.reset();
  return code;
}

}  // namespace

int run_app(int argc, char** argv, const StartedHook& started) {
  // GTK takes its own options out of argv: a restart gets the arguments as they came.
  std::vector<std::string> original(argv, argv + argc);
  bool restart = false;
  const int code = run_until_exit(argc, argv, started, restart);
  // Everything of this run is gone by now (windows, web processes, the single-instance claim).
  if (restart) restart_process(original);
  return code;
}

}  // namespace swk::gtk
