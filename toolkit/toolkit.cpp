#include "toolkit/toolkit.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "cli/guarded_run.h"
#include "cli/program_names.h"
#include "toolkit/messages.h"
#include "toolkit/suggestions.h"

namespace talvenrode {
namespace toolkit {
namespace {

constexpr const char* kProgramName = cli::kToolkitProgram;

// GNU's shape: the program and its version, then who holds the copyright and the licence.
constexpr char kVersionText[] =
    "talvenrode " TALVENRODE_VERSION
    "\n"
    "Copyright (C) 2026 the talvenrode-extract authors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

/// Writes usage lines in the shape of the synopsis,
/// `talvenrode extract <d88file> [NAME|PATH]... [-C DIR] [--flat] [-k]`, from the options
/// each subcommand registered: an option by its short name where it has one, as people
/// type it.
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
      if (option->get_items_expected_max() > 1) {
        line += " [" + option->get_type_name() + "]...";
        continue;
      }
      const std::string shown = "<" + option->get_name(true) + ">";
      line += " " + (option->get_required() ? shown : "[" + shown + "]");
    }
    const auto named = [app](const CLI::Option* option) {
      return option->nonpositional() && option != app->get_help_ptr() &&
             option != app->get_version_ptr();
    };
    for (const CLI::Option* option : app->get_options(named)) {
      std::string shown = option->get_snames().empty() ? "--" + option->get_lnames().front()
                                                       : "-" + option->get_snames().front();
      const std::string value = option->get_type_name();  // empty for a flag
      if (!value.empty()) shown += " " + value;
      line += " " + (option->get_required() ? shown : "[" + shown + "]");
    }
    return line + "\n";
  }
};

/// `command` as it is typed: "talvenrode", "talvenrode patch create".
std::string typed_name(const CLI::App& command) {
  const CLI::App* parent = command.get_parent();
  return parent == nullptr ? kProgramName : typed_name(*parent) + " " + command.get_name();
}

/// The usage line of `command`, a subcommand of the app or the app itself.
std::string usage_of(const CLI::App& command) {
  return UsageFormatter().make_usage(&command, typed_name(command));
}

/// The help of `command`, as --help gives it.
std::string help_of(const CLI::App& command) {
  return command.get_formatter()->make_help(&command, typed_name(command),
                                            CLI::AppFormatMode::Normal);
}

/// A complaint in the toolkit's style: the parser's start with a capital, as a sentence
/// does, where ours follow the program's name in lower case.
std::string in_lower_case(std::string text) {
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      (std::islower(static_cast<unsigned char>(text[1])) || text[1] == ' ')) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

/// The deepest subcommand the parse reached.
const CLI::App* reached(const CLI::App& app) {
  const CLI::App* at = &app;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
  return at;
}

/// The parser's complaint in our words: arguments it did not expect named in their order
/// (it names them last to first), with the nearest option to one that no option is.
std::string what_is_wrong(const CLI::App& app, const CLI::App* at, const CLI::ParseError& error) {
  const std::vector<std::string> left = at->remaining();
  const std::vector<const CLI::App*> below = at->get_subcommands({});
  if (at != &app && !below.empty() && !left.empty() && left.front().compare(0, 1, "-") != 0) {
    // A subcommand of a subcommand (patch create), misspelt.
    std::vector<std::string> names;
    for (const CLI::App* command : below) names.push_back(command->get_name());
    std::string text = "no such subcommand: " + left.front();
    const std::string near = nearest(left.front(), names);
    if (near.empty()) return text;
    text += "; did you mean: " + typed_name(*at) + " " + near;
    for (std::size_t i = 1; i < left.size(); ++i) text += " " + shell_word(left[i]);
    return text;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // An option required is named as it is typed: by its short name, where it has one.
    std::string text = in_lower_case(error.what());
    for (const CLI::Option* option : at->get_options()) {
      if (option->get_lnames().empty() || option->get_snames().empty()) continue;
      const std::string long_name = "--" + option->get_lnames().front() + " ";
      if (text.compare(0, long_name.size(), long_name) == 0) {
        text.replace(0, long_name.size() - 1, "-" + option->get_snames().front());
      }
    }
    return text;
  }
  const bool extras = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
  if (left.empty() || !extras || at == &app) return in_lower_case(error.what());
  for (const std::string& arg : left) {
    if (arg.size() < 2 || arg[0] != '-') continue;
    const std::string name = arg.substr(0, arg.find('='));
    std::string text = at->get_name() + " has no option " + name;
    const std::string near = nearest(name, option_names(*at));
    if (!near.empty()) text += "; did you mean " + near + "?";
    return text;
  }
  std::string text = left.size() > 1 ? "unexpected arguments:" : "unexpected argument:";
  for (const std::string& arg : left) text += " " + arg;
  return text;
}

int usage_error(std::ostream& err, const std::string& complaint, const CLI::App& command) {
  err << kProgramName << ": " << complaint << '\n' << usage_of(command);
  return kExitUsage;
}

/// talvenrode help [SUBCOMMAND]...: what --help says, of the command or of one subcommand,
/// or of one of its own ("help patch apply").
Subcommand add_help(CLI::App& app) {
  CLI::App* command = app.add_subcommand("help", "Show this help, or that of a subcommand");
  const auto topic = std::make_shared<std::vector<std::string>>();
  command
      ->add_option("subcommand", *topic,
                   "The subcommand whose options to show, and its own subcommand if it has them")
      ->type_name("SUBCOMMAND")
      ->expected(0, 2);
  return {command, [&app, command, topic](std::ostream& out, std::ostream& err, const Console&) {
            const CLI::App* about = &app;
            std::string typed = std::string(kProgramName) + " help";
            for (const std::string& word : *topic) {
              std::vector<std::string> names;
              const CLI::App* found = nullptr;
              for (const CLI::App* sub : about->get_subcommands({})) {
                names.push_back(sub->get_name());
                if (sub->get_name() == word) found = sub;
              }
              if (found == nullptr) {
                std::string complaint = "no such subcommand: " + word;
                if (about != &app) complaint += " of " + typed_name(*about);
                const std::string near = nearest(word, names);
                if (!near.empty()) complaint += "; did you mean: " + typed + " " + near;
                return usage_error(err, complaint, *command);
              }
              about = found;
              typed += " " + word;
            }
            Messages messages(err);
            messages.print(out, help_of(*about));
            return messages.failed() ? kExitError : kExitOk;
          }};
}

// Every subcommand, in the order help lists them.
constexpr Registration kSubcommands[] = {
    add_list,   add_extract, add_insert, add_map, add_diff, add_patch,
#if TALVENRODE_VERIFY
    add_verify, add_dat,
#endif
#if TALVENRODE_TEXT
    add_text,
#endif
    add_help,
};

}  // namespace

CommandLine::CommandLine()
    : app(std::make_unique<CLI::App>(
          "Lists, extracts, maps, compares, puts back and patches the files of TALVENRODE's disks "
          "in D88 disk image files.",
          kProgramName)) {
  // Set before the subcommands are added, which take them over: the usage lines, and no
  // Windows-style options, so that a path such as /disks/game.d88 stays a path.
  app->formatter(std::make_shared<UsageFormatter>());
  app->allow_windows_style_options(false);
  app->set_version_flag("--version", kVersionText);
  app->require_subcommand(1);
  for (const Registration add : kSubcommands) subcommands.push_back(add(*app));
  // After the subcommands, which would take it over.
  app->footer("Run 'talvenrode help <subcommand>' for the options of each.");
}

CommandLine::~CommandLine() = default;

}  // namespace toolkit

namespace {

int run_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     const toolkit::Console& console) {
  toolkit::CommandLine command_line;
  CLI::App& app = *command_line.app;
  // argv[0] is skipped: the name to go by is ours, whatever the binary was started as.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const toolkit::Arrangement arranged = toolkit::arrange(app, args);
  if (!arranged.complaint.empty()) {
    return toolkit::usage_error(err, arranged.complaint, *arranged.usage_of);
  }
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arranged.args.rbegin(), arranged.args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForVersion& version) {
    toolkit::Messages messages(err);
    messages.print(out, std::string(version.what()) + "\n");
    return messages.failed() ? toolkit::kExitError : toolkit::kExitOk;
  } catch (const CLI::Success&) {
    // --help, of the command or of the subcommand it follows
    toolkit::Messages messages(err);
    messages.print(out, toolkit::help_of(*toolkit::reached(app)));
    return messages.failed() ? toolkit::kExitError : toolkit::kExitOk;
  } catch (const CLI::ParseError& wrong) {
    const CLI::App* at = toolkit::reached(app);
    return toolkit::usage_error(err, toolkit::what_is_wrong(app, at, wrong), *at);
  }
  for (const toolkit::Subcommand& subcommand : command_line.subcommands) {
    if (subcommand.command->parsed()) return subcommand.run(out, err, console);
  }
  return toolkit::kExitUsage;  // require_subcommand(1) leaves no way here
}

}  // namespace

int run_toolkit(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const toolkit::Console& console) {
  return cli::guarded_run(err, cli::kToolkitProgram,
                          [&] { return run_command_line(argc, argv, out, err, console); });
}

}  // namespace talvenrode
