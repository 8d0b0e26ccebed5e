#include "toolkit/toolkit.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "cli/guarded_run.h"
#include "cli/program_names.h"
#include "toolkit/subcommands.h"

namespace talvenrode {
namespace {

using toolkit::Registration;
using toolkit::Subcommand;

constexpr const char* kProgramName = cli::kToolkitProgram;

// Every subcommand, in the order --help lists them.
constexpr Registration kSubcommands[] = {
    toolkit::add_list, toolkit::add_extract, toolkit::add_insert,
    toolkit::add_map,  toolkit::add_diff,
};

/// Writes usage lines in the shape of the synopsis, `talvenrode list <d88file> [--json]`,
/// from the options each subcommand registered.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string line = "Usage: " + name;
    const std::vector<const CLI::App*> commands = app->get_subcommands({});
    if (!commands.empty()) {
      std::string names;
      for (const CLI::App* command : commands) {
        names += (names.empty() ? "" : "|") + command->get_name();
      }
      line += " <" + names + "> ...";
    }
    const auto positional = [](const CLI::Option* option) { return option->get_positional(); };
    for (const CLI::Option* option : app->get_options(positional)) {
      const std::string shown = "<" + option->get_name(true) + ">";
      line += " " + (option->get_required() ? shown : "[" + shown + "]");
    }
    const auto named = [app](const CLI::Option* option) {
      return option->nonpositional() && option != app->get_help_ptr() &&
             option != app->get_version_ptr();
    };
    for (const CLI::Option* option : app->get_options(named)) {
      std::string shown = option->get_name();
      const std::string value = option->get_type_name();  // empty for a flag
      if (!value.empty()) shown += " " + value;
      line += " " + (option->get_required() ? shown : "[" + shown + "]");
    }
    return line + "\n";
  }
};

/// The deepest subcommand the parse reached, and its name as the usage line gives it.
const CLI::App* reached(const CLI::App& app, std::string& name) {
  const CLI::App* at = &app;
  name = app.get_name();
  while (!at->get_subcommands().empty()) {
    at = at->get_subcommands().front();
    name += " " + at->get_name();
  }
  return at;
}

/// The parser's complaint, but with arguments it did not expect named in their order (it
/// names them last to first), and with what stood where no subcommand was reached (of which
/// it says only that a subcommand is missing).
std::string what_is_wrong(const CLI::App& app, const CLI::App* at, const CLI::ParseError& error) {
  const std::vector<std::string> left = at->remaining();
  const bool extras = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr || at == &app;
  if (left.empty() || !extras) return error.what();
  if (at == &app && left.front().compare(0, 1, "-") != 0) {
    return "no such subcommand: " + left.front();
  }
  std::string text = left.size() > 1 ? "The following arguments were not expected:"
                                     : "The following argument was not expected:";
  for (const std::string& arg : left) text += " " + arg;
  return text;
}

}  // namespace

int run_toolkit(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const toolkit::Console& console) {
  CLI::App app("Lists and extracts the files of TALVENRODE's disks in a D88 disk image file.",
               kProgramName);
  const auto usage = std::make_shared<UsageFormatter>();
  // Set before the subcommands are added, which take it over.
  app.formatter(usage);
  app.set_version_flag("--version", std::string(kProgramName) + " " + TALVENRODE_VERSION);
  app.require_subcommand(1);

  std::vector<Subcommand> subcommands;
  for (const Registration add : kSubcommands) subcommands.push_back(add(app));
  // After the subcommands, which would take it over.
  app.footer("Run 'talvenrode <subcommand> --help' for the options of each.");

  try {
    // argv[0] is skipped: the name to go by is ours, whatever the binary was started as.
    const char* const no_arguments[] = {kProgramName, nullptr};
    app.parse(argc > 0 ? argc : 1, argc > 0 ? argv : no_arguments);
  } catch (const CLI::Success& done) {
    // --help or --version
    return app.exit(done, out, err);
  } catch (const CLI::ParseError& wrong) {
    std::string name;
    const CLI::App* at = reached(app, name);
    err << kProgramName << ": " << what_is_wrong(app, at, wrong) << '\n'
        << usage->make_usage(at, name);
    return toolkit::kExitUsage;
  }
  for (const Subcommand& subcommand : subcommands) {
    if (subcommand.command->parsed()) {
      return cli::guarded_run(err, kProgramName, [&] { return subcommand.run(out, err, console); });
    }
  }
  return toolkit::kExitUsage;  // require_subcommand(1) leaves no way here
}

}  // namespace talvenrode
