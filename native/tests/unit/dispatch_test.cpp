/*
 * Tests how a command name and a JSON body become one answer, with a fake host in place of real
 * windows and a real main loop. Harness wires registry, permissions, two workers and the
 * dispatcher together. Its call method sends a command as a given window and origin, and if no
 * answer has come when dispatch returns, it runs the task a worker posted to the fake main loop.
 * Window operations leave text lines in the host's log, so tests can check the answer and the side
 * effects separately.
 */
#include <gtest/gtest.h>

#include "../fixtures/temp_dir.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "lib/command_error.hpp"
#include "lib/host/core_plugins.hpp"
#include "lib/host/dispatch.hpp"
#include "lib/host/process_plugin.hpp"
#include "lib/host/startup.hpp"

using namespace swk::host;
using swk::context::kAppOrigin;
using swk::context::PermissionSet;

namespace {

// Window and event calls are written down as text, and main-loop tasks wait in a queue until the
// test runs them. The mutex covers that queue alone; log, windows and exit_code are used without
// it, so a command that reached them from a worker would race with the test.
class FakeHost : public Host {
 public:
  std::vector<std::string> windows = {"main"};
  std::vector<std::string> log;
  // Empty until an exit is asked for, so a test can tell no exit from an exit with code 0.
  std::optional<int> exit_code;
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> main_loop;

  std::vector<std::string> window_labels() const override { return windows; }
  void create_window(const WindowOptions& o) override { windows.push_back(o.label); log.push_back("create " + o.label); }
  void show_window(std::string_view l) override { log.push_back("show " + std::string(l)); }
  void hide_window(std::string_view l) override { log.push_back("hide " + std::string(l)); }
  void focus_window(std::string_view l) override { log.push_back("focus " + std::string(l)); }
  void emit(const std::optional<std::string>& target, const std::string& event, const json& payload,
            const std::optional<std::string>& source) override {
    // A missing target is logged as * and a missing source as host, which keeps a broadcast apart
    // from an event addressed to one window.
    log.push_back("emit " + target.value_or("*") + " " + event + " " + payload.dump() + " from " + source.value_or("host"));
  }
  void listen(const std::string& w, const std::string& e, std::int64_t id) override {
    log.push_back("listen " + w + " " + e + " " + std::to_string(id));
  }
  void unlisten(const std::string& w, const std::string& e, std::int64_t id) override {
    log.push_back("unlisten " + w + " " + e + " " + std::to_string(id));
  }
  void exit(int code) override { exit_code = code; }
  // No monitor known: the popover is shown and focused where it is.
  std::optional<swk::desktop::Monitor> current_monitor(std::string_view) override { return std::nullopt; }
  void dispatch(std::function<void()> task) override {
    std::lock_guard lock(mutex);
    // The task is queued and not run, whichever thread calls, so work posted by a worker ends up
    // on the test's thread.
    main_loop.push_back(std::move(task));
    posted.notify_all();
  }
  // Runs the next task handed to the main loop (waits for a worker to post it).
  void run_one() {
    std::unique_lock lock(mutex);
    // The predicate is tested before the wait, so a task posted earlier is not missed. After five
    // seconds the assertion returns from run_one, and the caller then reports that no answer came.
    ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(5), [&] { return !main_loop.empty(); }));
    auto task = std::move(main_loop.front());
    main_loop.pop_front();
    // Released before the task runs: a task that calls dispatch again would otherwise lock the
    // same mutex twice on one thread.
    lock.unlock();
    task();
  }
};

class FixedSettings : public SystemSettings {
 public:
  bool light = false;
  bool taskbar_is_light() override { return light; }
};

// Members are destroyed in reverse order: first the dispatcher, then the worker pool, and only
// then the registry, settings and host that queued jobs may still refer to. Keep that order when
// adding members.
struct Harness {
  swk::testing::TempDir config_folder;
  FakeHost host;
  FixedSettings settings;
  PluginRegistry registry;
  PermissionSet permissions = PermissionSet::compiled();
  WorkerPool workers{2};
  std::unique_ptr<Dispatcher> dispatcher;
  std::thread::id main_thread = std::this_thread::get_id();
  bool restart_asked = false;

  explicit Harness(ProgramCommands program = {}) {
    registry.add({.name = "event", .commands = event_commands()});
    swk::context::AppConfig config = swk::context::build_config();
    registry.add({.name = "app", .commands = app_commands(config)});
    swk::AppFolders folders;
    folders.config = config_folder.path();
    assemble_plugins(registry, config, make_desktop_state(config, folders, {"/usr/bin/scrollwick"}));
    // Sets a flag where the program would restart, so the test process lives on and can check it.
    registry.add_commands("process", process_commands([this] { restart_asked = true; }));
    // Assigned after the caller's commands were taken in, so a settings pointer set by the caller
    // is replaced by the harness's own.
    program.settings = &settings;
    dispatcher = std::make_unique<Dispatcher>(registry, permissions, program, workers);
  }

  // Sends one command and returns its answer. By default the call comes from the window main with
  // the app's own origin, so tests of other callers must pass both explicitly.
  CallResult call(const std::string& command, json args = json::object(), std::optional<std::string> window = "main",
                  std::string origin = std::string(kAppOrigin)) {
    std::optional<CallResult> out;
    dispatcher->dispatch(CallContext{&host, window, origin}, command, args, [&](CallResult r) {
      // Checked for each answer, including those of commands that ran on a worker.
      EXPECT_EQ(std::this_thread::get_id(), main_thread);
      out = std::move(r);
    });
    // Exactly one posted task is run, so a worker command has to deliver its answer with its first
    // post to the main loop.
    if (!out) host.run_one();
    EXPECT_TRUE(out.has_value());
    return out.value_or(CallResult::failure("no answer"));
  }
};

// A success is turned into text with its value, so a test that expected an error shows what came
// back instead.
std::string error_of(const CallResult& r) { return r.ok ? "(ok " + r.value.dump() + ")" : r.error; }

}  // namespace

TEST(Dispatch, NamesAreExactAndCaseSensitive) {
  Harness h;
  EXPECT_EQ(error_of(h.call("Quit")), "command Quit not found");
  EXPECT_EQ(error_of(h.call("quit ")), "command quit  not found");
  EXPECT_EQ(error_of(h.call("open-popover")), "command open-popover not found");
  // Upper case in the plugin's name misses the grant, and the answer is "not allowed" although no
  // such plugin is registered either: permission is decided before the lookup.
  EXPECT_EQ(error_of(h.call("plugin:APP|version")), "plugin:APP|version not allowed");
  EXPECT_EQ(error_of(h.call("plugin:sharesheet|share_text")), "command plugin:sharesheet|share_text not found");
  EXPECT_EQ(error_of(h.call("plugin:fs|read_file")), "command plugin:fs|read_file not found");  // granted, table not yet plugged in
  EXPECT_FALSE(h.host.exit_code);
  EXPECT_EQ(h.call("plugin:app|version").value, "3.8.2");
}

TEST(Dispatch, QuitAsksTheLoopToEndWithZeroAndAnswersNull) {
  Harness h;
  // An argument that quit does not use neither fails the call nor changes the exit code.
  CallResult r = h.call("quit", {{"app", "other"}});
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(h.host.exit_code, 0);
}

TEST(Dispatch, ProcessExitsWithTheCodeAskedAndRestartsWithZero) {
  // A code of 3 is passed on, while a missing code and the string "3" both end with 0: a code of
  // the wrong type is neither converted nor refused.
  for (const auto& [args, code] : std::vector<std::pair<json, int>>{
           {{{"code", 3}}, 3}, {json::object(), 0}, {{{"code", "3"}}, 0}}) {
    // A new harness for each row, since exit_code would otherwise still hold the value of the row
    // before.
    Harness h;
    EXPECT_TRUE(h.call("plugin:process|exit", args).ok);
    EXPECT_EQ(h.host.exit_code, code) << args.dump();
    EXPECT_FALSE(h.restart_asked);
  }
  Harness h;
  EXPECT_TRUE(h.call("plugin:process|restart").ok);
  EXPECT_TRUE(h.restart_asked);
  // The restart callback does not end the loop by itself; the host is asked to exit as well.
  EXPECT_EQ(h.host.exit_code, 0);
}

TEST(Dispatch, AnsweredCommandsAreTheHandledGrantedAndImplementedOnes) {
  Harness h;
  const Command answer{false, [](const CallContext&, const json&) -> json { return nullptr; }};
  Command refuse = answer;
  // The handler stays the same and only the mark differs, so the mark alone must move the command
  // from the implemented list to the unsupported one.
  refuse.unsupported = true;
  h.registry.add_commands("notification", {{"notify", answer}, {"create_channel", refuse}});
  h.registry.add_commands("app", {{"made_up", answer}});  // implemented but granted to no window

  const AnsweredCommands listed = answered_commands(h.registry, h.permissions);
  const auto has = [](const std::vector<std::string>& list, std::string_view key) {
    return std::find(list.begin(), list.end(), key) != list.end();
  };
  EXPECT_TRUE(has(listed.implemented, "plugin:notification|notify"));
  EXPECT_TRUE(has(listed.implemented, "plugin:process|restart"));
  EXPECT_FALSE(has(listed.implemented, "plugin:notification|create_channel"));
  EXPECT_EQ(listed.unsupported, std::vector<std::string>{"plugin:notification|create_channel"});
  EXPECT_FALSE(has(listed.implemented, "plugin:app|made_up"));
  EXPECT_FALSE(has(listed.implemented, "plugin:notification|cancel"));  // granted, not implemented here
  EXPECT_TRUE(std::is_sorted(listed.implemented.begin(), listed.implemented.end()));
  // The program's own names are exactly the ones the handler takes.
  for (std::string_view name : kProgramCommands) {
    EXPECT_TRUE(has(listed.implemented, name));
    // The return value tells whether the handler knows the name. The answer is dropped, so a
    // command that fails on the empty arguments still counts as taken.
    EXPECT_TRUE(h.dispatcher->invoke_handler(CallContext{&h.host, "main", std::string(kAppOrigin)}, std::string(name),
                                             json::object(), [](CallResult) {}))
        << name;
  }
}

TEST(Dispatch, ContentNotOursReachesNothing) {
  Harness h;
  EXPECT_EQ(error_of(h.call("quit", json::object(), "main", "https://evil.example")), "quit not allowed");
  // "null" is the origin browsers give to opaque documents such as sandboxed frames; it must not
  // pass as the app's own.
  EXPECT_EQ(error_of(h.call("plugin:app|version", json::object(), "main", "null")), "plugin:app|version not allowed");
  EXPECT_FALSE(h.host.exit_code);
}

TEST(Dispatch, InjectedValuesComeFromTheCallNeverFromTheBody) {
  Harness h;
  // paint_chrome needs a calling window; a body naming one does not supply it.
  EXPECT_EQ(error_of(h.call("paint_chrome", {{"window", "main"}}, std::nullopt)),
            "invalid args `window` for command `paint_chrome`: the call comes from no window");
  // The body's window is a number, and the call still succeeds because that key is not read.
  EXPECT_TRUE(h.call("paint_chrome", {{"window", 7}}, "main").ok);
  // Events carry the calling window as their source whatever the body says.
  h.call("plugin:event|emit", {{"event", "a:b"}, {"payload", 1}, {"source", "tray"}, {"window", "tray"}}, "bible-1");
  EXPECT_EQ(h.host.log.back(), "emit * a:b 1 from bible-1");
  h.call("plugin:event|listen", {{"event", "x"}, {"handler", 3}, {"label", "tray"}}, "main");
  // The label in the body is ignored in the same way: the listener is registered for the calling
  // window.
  EXPECT_EQ(h.host.log.back(), "listen main x 3");
  // A body that is not an object is refused even for a command that needs no arguments.
  EXPECT_EQ(error_of(h.call("taskbar_is_light", json::array())), "invalid args for command taskbar_is_light: expected a JSON object");
}

TEST(Dispatch, TaskbarFollowsTheSettingsLayer) {
  Harness h;
  // The light key in the body has no influence; the answer is the false held by FixedSettings.
  EXPECT_EQ(h.call("taskbar_is_light", {{"light", true}}).value, false);
  h.settings.light = true;
  EXPECT_EQ(h.call("taskbar_is_light").value, true);
}

TEST(Dispatch, OpenPopoverWithoutTrayAnswersNull) {
  Harness h;
  CallResult none = h.call("open_popover");
  EXPECT_TRUE(none.ok && none.value.is_null());
  EXPECT_TRUE(h.host.log.empty());
  h.host.windows.push_back("tray");
  EXPECT_TRUE(h.call("open_popover").ok);
  // The order matters: the hidden window is shown first and then given the focus.
  EXPECT_EQ(h.host.log, (std::vector<std::string>{"show tray", "focus tray"}));
}

TEST(Dispatch, OfflineBibleRunsOnAWorkerAndAnswersOnTheMainLoop) {
  // With no function set in ProgramCommands the command is still recognised and answers with an
  // error, instead of calling an empty std::function.
  Harness unavailable;
  EXPECT_EQ(error_of(unavailable.call("process_offline_bible", {{"path", "downloads/eng.tar"}, {"language", "eng"}})),
            "process_offline_bible is not available");

  std::thread::id ran_on;
  ProgramCommands program;
  program.process_offline_bible = [&](const CallContext& call, const json& args) -> std::string {
    // Written on the worker and read after call returns. The hand-over through the locked
    // main-loop queue puts the write before the read, so a plain variable is enough.
    ran_on = std::this_thread::get_id();
    // Thrown on a worker thread, so the error has to be caught there and carried to the main loop,
    // where its text becomes the answer.
    if (args.at("language") != "eng") throw swk::CommandError("Invalid language " + args.at("language").get<std::string>());
    return "Installed " + args.at("language").get<std::string>() + " for " + call.window.value_or("?");
  };
  Harness h(program);
  EXPECT_EQ(h.call("process_offline_bible", {{"path", "p"}, {"language", "eng"}}).value, "Installed eng for main");
  EXPECT_NE(ran_on, h.main_thread);
  EXPECT_EQ(error_of(h.call("process_offline_bible", {{"path", "p"}, {"language", "xyz"}})), "Invalid language xyz");
}

TEST(Dispatch, OperationTablesBecomePluginCommandsBehindThePermissionSet) {
  Harness h;
  std::thread::id ran_on;
  // The bool in each entry picks the thread: exists has true and is expected on a worker.
  register_operation_module(h.registry, "fs",
                            {{"exists", true, [&](const json& args) -> json {
                                ran_on = std::this_thread::get_id();
                                return args.at("path") == "here";
                              }},
                             {"mkdir", false, [](const json&) -> json { throw swk::CommandError("failed to create x"); }},
                             {"secret", false, [](const json&) -> json { return "leak"; }}});
  EXPECT_EQ(h.call("plugin:fs|exists", {{"path", "here"}}).value, true);
  EXPECT_NE(ran_on, h.main_thread);
  // The missing path makes args.at throw a JSON library exception, which must become an answer and
  // not escape. Only the start is compared, since the rest is not fixed here.
  EXPECT_EQ(error_of(h.call("plugin:fs|exists", json::object())).rfind("invalid args for command plugin:fs|exists", 0), 0u);
  EXPECT_EQ(error_of(h.call("plugin:fs|mkdir")), "failed to create x");
  EXPECT_EQ(error_of(h.call("plugin:fs|secret")), "plugin:fs|secret not allowed");  // not granted
}
