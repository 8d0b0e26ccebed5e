#include "toolkit/completion.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/suggestions.h"
#include "toolkit/toolkit.h"

namespace talvenrode::toolkit {
namespace {

// The separator depends on whether any text has been gathered yet, so an empty list gives an empty
// string and leading empty words leave no separator behind.
std::string joined(const std::vector<std::string>& words, const char* between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

/// The bash statement that offers the values of type `type`; `kind`, for a file: "d88" or
/// "bps" for a D88 file or a patch, offered first, or "" for any file.
std::string offering(const std::string& type, const std::string& subcommands,
                     const std::string& kind = "") {
  if (type == "N") return "COMPREPLY=()";
  if (type == "SUBCOMMAND") return "_talvenrode_words \"" + subcommands + "\"";
  if (type == "DIR") return "_talvenrode_files -d";
  if (!kind.empty()) return "_talvenrode_files_of " + kind;
  return "_talvenrode_files -f";
}

bool ends_with(const std::string& name, const char* end) {
  const std::string tail = end;
  return name.size() > tail.size() &&
         name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

/// What the files named by the positionals of `command` are, by their names ("d88file",
/// "a.d88", "patch.bps"): "d88", "bps" or both, as which one is being typed is not told.
std::string positional_kinds(const CLI::App& command) {
  std::vector<std::string> kinds;
  const auto add = [&kinds](const char* kind) {
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  };
  for (const CLI::Option* option : command.get_options()) {
    if (!option->get_positional()) continue;
    const std::string name = option->get_name();
    if (name == "d88file" || ends_with(name, ".d88")) add("d88");
    if (ends_with(name, ".bps")) add("bps");
  }
  return kinds.empty() ? std::string() : "\"" + joined(kinds, " ") + "\"";
}

/// What a file named by `option` of the subcommand `name` is: the output of insert and
/// patch apply and the map compared with are D88 files, patch create's output a patch.
std::string option_kind(const std::string& name, const CLI::Option& option) {
  if (option.check_lname("against")) return "d88";
  if (!option.check_lname("output")) return "";
  return name == "patch create" ? "bps" : "d88";
}

/// `words` as a bash pattern that matches them as they are.
std::string quoted(const std::string& words) { return "\"" + words + "\""; }

/// One arm of a bash case statement, indented as deep as the case itself is.
std::string arm(const std::string& patterns, const std::string& statement, int depth = 2) {
  // With depth 2 the pattern stands 4 columns in and the statement 6; the options case sits inside
  // an if, so its arms are made with depth 4.
  const std::string indent(static_cast<std::size_t>(depth), ' ');
  return indent + "  " + patterns + ")\n" + indent + "    " + statement + " ;;\n";
}

/// The words `option` takes, of `choices`, or none.
std::vector<std::string> choices_of(const std::vector<Choices>& choices,
                                    const CLI::Option* option) {
  for (const Choices& of : choices) {
    // Options are matched by address, so the table must point at the very objects that the
    // command's get_options() returns.
    if (of.option == option) return of.words;
  }
  return {};
}

/// A subcommand as the completion sees it: by the words typed for it ("list", "patch
/// create"), with the words of its own subcommands, if it has any.
struct Completed {
  std::string name;
  // Not owned: it points into the CLI11 tree, which must outlive the record.
  const CLI::App* command;
  std::vector<Choices> choices;
  std::string subcommands;
};

std::vector<std::string> names_of(const CLI::App& command) {
  std::vector<std::string> names;
  // The empty filter makes CLI11 return the defined subcommands; without an argument,
  // get_subcommands() would give only those parsed from a command line.
  for (const CLI::App* below : command.get_subcommands({})) names.push_back(below->get_name());
  return names;
}

/// Every subcommand, and every subcommand of one (as patch has), in the order of the table.
std::vector<Completed> completed(const CommandLine& command_line) {
  std::vector<Completed> all;
  for (const Subcommand& subcommand : command_line.subcommands) {
    const CLI::App& command = *subcommand.command;
    all.push_back(
        {command.get_name(), &command, subcommand.choices, joined(names_of(command), " ")});
    // Nested subcommands are named "parent child" and get no choices, so their option values are
    // completed by type name alone. The walk stops at this second level.
    for (const CLI::App* below : command.get_subcommands({})) {
      all.push_back({command.get_name() + " " + below->get_name(), below, {}, ""});
    }
  }
  return all;
}

}  // namespace

std::string bash_completion(const CommandLine& command_line) {
  const CLI::App& app = *command_line.app;
  const std::string program = app.get_name();
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  std::vector<std::string> names;
  for (const CLI::App* command : commands) names.push_back(command->get_name());
  const std::string subcommands = joined(names, " ");

  std::string values;     // what follows an option that takes a value
  std::string options;    // the options of each subcommand
  std::string arguments;  // what else each subcommand takes
  options += arm("\"\"", "_talvenrode_words \"" + joined(option_names(app), " ") + "\"", 4);
  arguments += arm("\"\"", offering("SUBCOMMAND", subcommands));
  std::string nested;  // the patterns of subcommands of a subcommand
  for (const Completed& subcommand : completed(command_line)) {
    const CLI::App* command = subcommand.command;
    const std::string& name = subcommand.name;
    if (name.find(' ') != std::string::npos) nested += (nested.empty() ? "" : "|") + quoted(name);
    std::string positional = subcommand.subcommands.empty()
                                 ? offering("", subcommands)
                                 : "_talvenrode_words \"" + subcommand.subcommands + "\"";
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_positional()) {
        positional = offering(option->get_type_name(), subcommands, positional_kinds(*command));
        break;
      }
    }
    // After the D88 file, the names of its files: extract's NAME|PATH.
    std::vector<std::string> taking_values;
    for (const CLI::Option* option : command->get_options()) {
      if (!option->nonpositional() || option->get_items_expected_max() == 0) continue;
      for (const std::string& short_name : option->get_snames()) {
        taking_values.push_back("-" + short_name);
      }
      for (const std::string& long_name : option->get_lnames()) {
        taking_values.push_back("--" + long_name);
      }
    }
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_positional() && option->get_type_name() == "NAME|PATH") {
        positional = "_talvenrode_names \"" + joined(taking_values, " ") + "\"";
      }
    }
    for (const CLI::Option* option : command->get_options()) {
      if (!option->nonpositional() || option->get_items_expected_max() == 0) continue;
      std::vector<std::string> patterns;
      for (const std::string& short_name : option->get_snames()) {
        patterns.push_back("\"" + name + " -" + short_name + "\"");
      }
      for (const std::string& long_name : option->get_lnames()) {
        patterns.push_back("\"" + name + " --" + long_name + "\"");
      }
      const std::vector<std::string> words = choices_of(subcommand.choices, option);
      const std::string offered =
          words.empty() ? offering(option->get_type_name(), subcommands, option_kind(name, *option))
                        : "_talvenrode_words \"" + joined(words, " ") + "\"";
      values += arm(joined(patterns, "|"), offered + "\n      return");
    }
    options +=
        arm(quoted(name), "_talvenrode_words \"" + joined(option_names(*command), " ") + "\"", 4);
    arguments += arm(quoted(name), positional);
  }

  return "# bash completion for " + program +
         ", made from the command's own table of subcommands and options.\n"
         "\n"
         "_talvenrode_words() {\n"
         "  mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
         "}\n"
         "\n"
         "# The files (-f) or directories (-d) whose names begin with what is typed.\n"
         "_talvenrode_files() {\n"
         "  mapfile -t COMPREPLY < <(compgen \"$1\" -- \"$cur\")\n"
         "  compopt -o filenames 2>/dev/null\n"
         "}\n"
         "# The files whose names end in .d88 or .bps ($1: d88, bps or both), in either case, and\n"
         "# directories; every file when there is none.\n"
         "_talvenrode_files_of() {\n"
         "  local kind pattern\n"
         "  COMPREPLY=()\n"
         "  for kind in $1; do\n"
         "    case $kind in\n"
         "      d88) pattern='!*.[dD]88' ;;\n"
         "      bps) pattern='!*.[bB][pP][sS]' ;;\n"
         "    esac\n"
         "    mapfile -t -O ${#COMPREPLY[@]} COMPREPLY < <(compgen -f -X \"$pattern\" -- "
         "\"$cur\")\n"
         "  done\n"
         "  if ((${#COMPREPLY[@]})); then\n"
         "    mapfile -t -O ${#COMPREPLY[@]} COMPREPLY < <(compgen -d -- \"$cur\")\n"
         "  else\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "  fi\n"
         "  compopt -o filenames 2>/dev/null\n"
         "}\n"
         "\n"
         "# After the D88 file, the names of its files and their paths, as list gives them; $1: "
         "the\n"
         "# options that take a value, whose values are not the D88 file.\n"
         "_talvenrode_names() {\n"
         "  local i file=\"\" takes names\n"
         "  for ((i = at + 1; i < COMP_CWORD; i++)); do\n"
         "    for takes in $1; do\n"
         "      [[ ${COMP_WORDS[i]} == \"$takes\" ]] && { ((i++)); continue 2; }\n"
         "    done\n"
         "    [[ ${COMP_WORDS[i]} == -* ]] && continue\n"
         "    file=${COMP_WORDS[i]}\n"
         "    break\n"
         "  done\n"
         "  if [[ -z $file || $file == - || ! -f $file ]]; then\n"
         "    _talvenrode_files_of d88\n"
         "    return\n"
         "  fi\n"
         "  names=$(\"${COMP_WORDS[0]}\" list \"$file\" 2>/dev/null |\n"
         "    awk '/^image [0-9]+ / { image = sprintf(\"%03d\", $2) }\n"
         "         /^ +[0-9]+  [^ ]/ { print $2; print image \"/\" $2 }')\n"
         "  mapfile -t COMPREPLY < <(compgen -W \"$names\" -- \"$cur\")\n"
         "}\n"
         "\n"
         "_" +
         program +
         "() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local subcommand=\"\" i at=0\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      " +
         joined(names, "|") +
         ")\n"
         "        subcommand=${COMP_WORDS[i]}\n"
         "        at=$i\n"
         "        break ;;\n"
         "    esac\n"
         "  done\n"
         "  for ((i++; i < COMP_CWORD; i++)); do\n"
         "    case \"$subcommand ${COMP_WORDS[i]}\" in\n"
         "      " +
         (nested.empty() ? std::string("\"\"") : nested) +
         ")\n"
         "        subcommand=\"$subcommand ${COMP_WORDS[i]}\"\n"
         "        break ;;\n"
         "    esac\n"
         "  done\n"
         "  case \"$subcommand $prev\" in\n" +
         values +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    case $subcommand in\n" +
         options +
         "    esac\n"
         "    return\n"
         "  fi\n"
         "  case $subcommand in\n" +
         arguments +
         "  esac\n"
         "}\n"
         "complete -F _" +
         program + " " + program + "\n";
}

}  // namespace talvenrode::toolkit
