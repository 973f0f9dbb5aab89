// Writes the commands the host answers to the file named by its argument, as JSON
// {"implemented": [...], "unsupported": [...]}. Built and run with the host: the browser tests'
// fake host may answer only implemented commands (unsupported ones only with an error), and a
// check finds every command the interface's source calls among the two.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "lib/context/context.hpp"
#include "lib/gtk/assembly.hpp"
#include "lib/host/core_plugins.hpp"
#include "lib/host/dispatch.hpp"

int main(int argc, char** argv) {
  using namespace swk;
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <output.json>" << std::endl;
    return 2;
  }
  try {
    // The table is built as at start-up, from the same functions, without a display: nothing in
    // it runs here.
    auto context = context::build_context({});
    host::PluginRegistry registry;
    gtk::GtkHost host(*context, registry, host::OsInfo{});
    const host::DesktopState desktop = host::make_desktop_state(context->config, context->folders, {});
    ops::SqlRegistry sql(context->folders);
    gtk::DesktopNotifications notifications(context->config.product_name);
    gtk::HostServices services{sql, notifications, [] {}};
    gtk::assemble_commands(registry, host, *context, desktop, services);

    const host::AnsweredCommands answered = host::answered_commands(registry, context->permissions);
    const nlohmann::json list = {{"implemented", answered.implemented}, {"unsupported", answered.unsupported}};
    std::ofstream out(argv[1], std::ios::trunc);
    out << list.dump(2) << "\n";
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "failed to list the host's commands: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
