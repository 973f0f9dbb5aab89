/*
 * Connects the desktop rules to the Host. Small adapter classes present the Host through the
 * interface a rule expects; the rule decides, and its calls come back as Host operations.
 * make_desktop_state builds the shared window-state store and deep links, and the plugins that
 * need them keep shared pointers in their handlers. Window state goes round in a circle: it is
 * loaded at start, applied when a window becomes ready, and recorded again when the event rule
 * asks for it or at exit.
 */
#include "lib/host/desktop_plugins.hpp"

#include <exception>
#include <iostream>

#include "lib/command_error.hpp"
#include "lib/desktop/chrome_palette.hpp"
#include "lib/desktop/deep_link_filter.hpp"
#include "lib/desktop/popover.hpp"
#include "lib/desktop/popover_window.hpp"
#include "lib/desktop/scheme_desktop_entry.hpp"
#include "lib/desktop/second_instance.hpp"
#include "lib/desktop/window_hooks.hpp"
#include "lib/desktop/window_rescale.hpp"
#include "lib/host/core_plugins.hpp"

namespace swk::host {
namespace {

// The rules tell only these three kinds apart; any other kind reaches them as "other" instead of
// being dropped.
desktop::WindowEvent desktop_event(WindowEventKind kind) {
  switch (kind) {
    case WindowEventKind::CloseRequested: return desktop::WindowEvent::close_requested;
    case WindowEventKind::Focused: return desktop::WindowEvent::focus_gained;
    case WindowEventKind::Blurred: return desktop::WindowEvent::focus_lost;
    default: return desktop::WindowEvent::other;
  }
}

// Serves a single window event. It keeps references to the caller's label and event, so it must
// not outlive the handle_window_event call that creates it.
class HookHost final : public desktop::WindowEventHost {
 public:
  HookHost(Host& host, desktop::WindowStateStore& store, const std::string& label, WindowEvent& event)
      : host_(host), store_(store), label_(label), event_(event) {}
  // The namespace is spelled out because the bare name would find this member, which takes no
  // arguments, and hide the free function.
  void save_window_state() override { host::save_window_state(host_, store_); }
  // Writes into the caller's event; whoever raised the event reads the flag there after the hook
  // returns.
  void cancel_close() override { event_.close_prevented = true; }
  void hide() override { host_.hide_window(label_); }

 private:
  Host& host_;
  desktop::WindowStateStore& store_;
  const std::string& label_;
  WindowEvent& event_;
};

// Gives the second-instance rule its view of the windows. The queries about labels and visibility
// cover any window, while showing and focusing are bound to the main one.
class HostWindows final : public desktop::InstanceWindows {
 public:
  explicit HostWindows(Host& host) : host_(host) {}
  std::vector<std::string> labels() override { return host_.window_labels(); }
  bool is_visible(const std::string& label) override { return host_.is_visible(label); }
  bool main_exists() override { return host_.has_window(desktop::kMainLabel); }
  void show_main() override { host_.show_window(desktop::kMainLabel); }
  void focus_main() override { host_.focus_window(desktop::kMainLabel); }

 private:
  Host& host_;
};

// Ties the popover rule to the tray window and the tray icon, so the rule itself passes no labels.
// Errors thrown by the Host pass through to the caller of open_popover.
class HostPopover final : public desktop::PopoverHost {
 public:
  explicit HostPopover(Host& host) : host_(host) {}
  bool tray_window_exists() override { return host_.has_window(desktop::kTrayLabel); }
  std::optional<desktop::IconRect> tray_icon_rect() override { return host_.tray_icon_rect(desktop::kTrayIconId); }
  // Picks from a fresh monitor list on each call, so a screen plugged in since the last opening is
  // taken into account.
  std::optional<desktop::Monitor> monitor_from_point(desktop::Point p) override {
    return desktop::monitor_at(host_.monitors(), p);
  }
  std::optional<desktop::Monitor> current_monitor() override { return host_.current_monitor(desktop::kTrayLabel); }
  desktop::Size outer_size() override { return host_.outer_size(desktop::kTrayLabel); }
  void move_to(desktop::Point p) override { host_.move_window(desktop::kTrayLabel, p); }
  void show() override { host_.show_window(desktop::kTrayLabel); }
  void focus() override { host_.focus_window(desktop::kTrayLabel); }

 private:
  Host& host_;
};

}  // namespace

DeepLinks::DeepLinks(std::vector<std::string> schemes, const std::vector<std::string>& start_args)
    : schemes_(std::move(schemes)) {
  // The views point into the strings of schemes_, so they are built after the move and schemes_
  // must not change afterwards. This is also why the class cannot be copied: the copied views
  // would still look into the first object's strings.
  for (const std::string& s : schemes_) views_.emplace_back(s);
  current_ = desktop::deep_link_from_args(start_args, views_);
}

DesktopState make_desktop_state(const context::AppConfig& config, const AppFolders& folders,
                                const std::vector<std::string>& start_args) {
  DesktopState state;
  state.config_folder = folders.config;
  // The store gets the tray label as its set of exceptions, which keeps the popover out of the
  // restore.
  state.window_state = std::make_shared<desktop::WindowStateStore>(
      folders.config / std::string(desktop::kWindowStateFileName), desktop::kSavedStateFlags,
      std::set<std::string, std::less<>>{desktop::kTrayLabel});
  state.window_state->load();
  state.deep_links = std::make_shared<DeepLinks>(config.deep_link_schemes, start_args);
  // Copies the name and identifier and shares the links, so the function can run later, when the
  // configuration passed in may be gone. Nothing is registered until someone calls it.
  state.register_schemes = [product = config.product_name, identifier = config.identifier,
                            links = state.deep_links] {
    // The links keep what an earlier start registered: a disk with no room for the files must
    // not keep the program from starting.
    try {
      const std::string id = desktop::desktop_entry_id(identifier);
      desktop::register_url_schemes(desktop::scheme_registration_paths(id),
                                    desktop::current_executable_path().string(), product, identifier, id,
                                    links->schemes());
    } catch (const std::exception& e) {
      std::cerr << "could not register the link schemes: " << e.what() << std::endl;
    }
  };
  return state;
}

Plugin window_state_plugin(const DesktopState& state) {
  auto store = state.window_state;
  return {.name = "window-state",
          .window_ready =
              [store](Host& host, const std::string& label) {
                // A saved position on a screen that is gone now would put the window out of reach.
                const auto on_a_monitor = [&host](desktop::Point p) {
                  try {
                    return desktop::monitor_at(host.monitors(), p).has_value();
                  } catch (const std::exception&) {
                    return true;  // cannot tell: restore as saved
                  }
                };
                // Without a plan the window stays as it was created.
                if (auto plan = store->restore_plan(label, on_a_monitor)) host.restore_window(label, *plan);
              },
          .exit = [store](Host& host) { save_window_state(host, *store); }};
}

Plugin window_state_scale_plugin(const DesktopState& state) {
  return {.name = "window-state-scale",
          .window_ready = [folder = state.config_folder](Host& host, const std::string& label) {
            // The popover is never restored, so there is nothing of it to correct, even when a
            // file written elsewhere lists it.
            if (label == desktop::kTrayLabel) return;
            const auto scale_at = [&host](double x, double y) -> std::optional<double> {
              // monitor_at takes whole pixels, so the saved coordinates are rounded first. A point
              // on no monitor gives no scale factor, and the rule decides what follows from that.
              const desktop::Point p{desktop::round_logical_to_pixel(x), desktop::round_logical_to_pixel(y)};
              if (auto m = desktop::monitor_at(host.monitors(), p)) return m->scale_factor;
              return std::nullopt;
            };
            // The size goes back in logical pixels and the Host multiplies it by the scale factor
            // of the window's present monitor: a width of 800 at a factor of 1.5 covers 1200
            // physical pixels.
            desktop::rescale_restored_window(folder, label, scale_at, [&](desktop::LogicalSize size) {
              host.set_logical_size(label, size.width, size.height);
            });
          }};
}

Plugin single_instance_plugin() { return {.name = "single-instance"}; }

Plugin deep_link_plugin(const DesktopState& state) {
  CommandTable commands;
  // Reads the shared links at the time of the call, so a page that asks after a later start gets
  // that start's link and not the first one.
  commands["get_current"] = {false, [links = state.deep_links](const CallContext&, const json&) -> json {
                               if (!links->current()) return nullptr;
                               return json::array({*links->current()});
                             }};
  return {.name = "deep-link", .commands = std::move(commands)};
}

void save_window_state(Host& host, desktop::WindowStateStore& store) {
  std::vector<desktop::WindowSnapshot> windows;
  for (const std::string& label : host.window_labels()) {
    try {
      // A window that was never on screen gives no snapshot and is left out, just like one whose
      // query throws; one failing window does not stop the others from being saved.
      if (auto snapshot = host.window_snapshot(label)) windows.push_back(std::move(*snapshot));
    } catch (const std::exception&) {
    }
  }
  store.save(windows);
}

void handle_window_event(Host& host, desktop::WindowStateStore& store, const std::string& label,
                         WindowEvent& event) {
  // The adapter lives on the stack for this one call, and a cancelled close shows in `event` once
  // the rule returns.
  HookHost adapter(host, store, label, event);
  desktop::handle_window_event(adapter, label, desktop_event(event.kind));
}

void handle_second_instance(Host& host, DeepLinks& links, const std::vector<std::string>& args, std::FILE* out) {
  HostWindows windows(host);
  desktop::on_second_instance(windows, args, links.schemes(),
                              [&](const std::vector<std::string>& urls) {
                                // The link is stored before the event goes out, so a page that
                                // answers the event with get_current already finds the new one.
                                // front() needs a list that is not empty, so the rule must call
                                // back only with at least one URL.
                                links.set_current(urls.front());
                                host.emit(std::nullopt, "deep-link://new-url", urls, std::nullopt);
                              },
                              out);
}

void open_popover(Host& host) {
  HostPopover adapter(host);
  desktop::open_popover(adapter);
}

// Neither a failed theme query nor failed painting reaches the caller, so the paint_chrome command
// answers success in both cases.
void paint_chrome(Host& host, std::string_view window) {
  std::optional<desktop::WindowTheme> theme;
  try {
    theme = host.window_theme(window);
  } catch (const std::exception&) {
    // An unreadable theme paints light.
  }
  const bool dark = desktop::chrome_dark_for(theme);
  // The process-wide flag comes first because apply_window_chrome counts on it being set already.
  desktop::set_chrome_dark(dark);
  try {
    host.apply_window_chrome(window, dark);
  } catch (const std::exception&) {
  }
}

}  // namespace swk::host
