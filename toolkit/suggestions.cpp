/*
 * Examines the arguments that stand before the subcommand and either puts them in an order that
 * can be parsed or explains what is wrong. arrange() scans up to the first subcommand name,
 * collecting stray words and misplaced options, and then decides from what it collected.
 * Misspellings go through nearest(), which counts edits, and suggested lines through
 * command_line(), which quotes each argument for the shell. The options are looked up in the
 * CLI::App objects themselves, so the subcommands must have been added before arrange() is called.
 */
#include "toolkit/suggestions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "talvenrode";

/// Edits from `a` to `b`: letters added, dropped or changed, and neighbours swapped.
std::size_t edits(const std::string& a, const std::string& b) {
  // d[i][j] is the number of edits from the first i letters of `a` to the first j of `b`. Row and
  // column 0 stand for the empty string, which takes one edit for each letter.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbours swapped count as one edit, not two: from "lsit" to "list", d[3][3] is
      // d[1][1] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// A lone "-" is a word, not an option, as it can stand for standard input.
bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

/// The option an argument names ("--image" of "--image=3", "-C" of "-Cout"), and whether
/// its value is in the same argument.
std::string option_name_of(const std::string& arg, bool& attached) {
  if (arg.compare(0, 2, "--") == 0) {
    // Without "=", `equals` is npos and substr() gives the whole argument, so the value can only
    // be in the next one.
    const std::size_t equals = arg.find('=');
    attached = equals != std::string::npos;
    return arg.substr(0, equals);
  }
  attached = arg.size() > 2;
  return arg.substr(0, 2);
}

const CLI::Option* option_of(const CLI::App& command, const std::string& name) {
  // Null when the command has no such option, which the callers use as their test.
  return command.get_option_no_throw(name);
}

/// "talvenrode FIRST ARGS...", the arguments but `skip` in their order.
std::string command_line(const std::string& first, const std::vector<std::string>& args,
                         std::size_t skip) {
  std::string line = std::string(kProgram) + " " + first;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A `skip` of args.size() matches no index and so keeps every argument.
    if (i != skip) line += " " + shell_word(args[i]);
  }
  return line;
}

/// Whether a word that stands where a subcommand goes looks like the D88 file instead.
bool looks_like_a_file(const std::string& word) {
  if (word == "-") return true;
  std::string lower = word;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".d88") == 0) return true;
  // With the error code, a path that cannot be examined counts as no file instead of throwing.
  std::error_code error;
  return fs::exists(fs::u8path(word), error);
}

/// An argument, or an option with its value, that stands before the subcommand.
struct Before {
  // Index in the arguments; `count` is 2 when the option's value is the argument after it.
  std::size_t first = 0;
  std::size_t count = 1;
  std::string name;  // of the option, or the word itself
  bool option = false;
};

/// "a", "a or b", "a, b or c".
std::string one_of(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string nearest(const std::string& typed, const std::vector<std::string>& names) {
  std::string best;
  // One more than the two edits allowed. As a later name must have strictly fewer edits to win,
  // the first of equals is kept.
  std::size_t best_edits = 3;
  std::vector<std::string> begun;
  for (const std::string& name : names) {
    if (!typed.empty() && name.compare(0, typed.size(), typed) == 0) begun.push_back(name);
    const std::size_t count = edits(typed, name);
    if (count < best_edits && count <= typed.size()) {
      best = name;
      best_edits = count;
    }
  }
  // A beginning counts only when no spelling is near and no other name shares it: "ver" is three
  // edits from "verify", yet finds it if no other name begins so.
  if (best.empty() && begun.size() == 1) return begun.front();
  return best;
}

std::vector<std::string> option_names(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    // CLI11 keeps the names without their dashes.
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

Arrangement arrange(const CLI::App& app, const std::vector<std::string>& args) {
  Arrangement result;
  result.args = args;
  // The empty filter asks for every subcommand that was added; the overload without arguments
  // gives those that were parsed.
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  std::vector<std::string> names;
  for (const CLI::App* command : commands) names.push_back(command->get_name());
  // The subcommand is not known yet during the scan, so an option takes a value here if it does in
  // any subcommand.
  const auto takes_value = [&commands](const std::string& name) {
    return std::any_of(commands.begin(), commands.end(), [&name](const CLI::App* command) {
      const CLI::Option* option = option_of(*command, name);
      return option != nullptr && option->get_items_expected_max() > 0;
    });
  };

  std::vector<Before> before;
  const CLI::App* command = nullptr;
  std::size_t at = 0;
  for (; at < args.size() && args[at] != "--"; ++at) {
    const std::string& arg = args[at];
    if (is_option(arg)) {
      bool attached = false;
      Before item{at, 1, option_name_of(arg, attached), true};
      if (option_of(app, item.name) != nullptr) continue;  // --help, --version: the app's own
      // The value is stepped over together with its option, so that in "-C out list" the word
      // "out" is not taken for a stray word. With "-Cout" or "--image=3" there is nothing to step
      // over.
      if (!attached && takes_value(item.name) && at + 1 < args.size()) {
        item.count = 2;
        ++at;
      }
      before.push_back(item);
      continue;
    }
    const auto found = std::find(names.begin(), names.end(), arg);
    if (found != names.end()) {
      // Leaving the loop here keeps the subcommand's index in `at`, which the suggestion and the
      // move below rely on.
      command = commands[static_cast<std::size_t>(found - names.begin())];
      break;
    }
    before.push_back({at, 1, arg, false});
  }
  if (before.empty()) return result;

  const auto stray =
      std::find_if(before.begin(), before.end(), [](const Before& item) { return !item.option; });
  // The first subcommand that takes every option that stands before the subcommand.
  const CLI::App* taker = nullptr;
  // Words do not rule a candidate out, so with no options before it the first subcommand added is
  // the taker.
  for (const CLI::App* candidate : commands) {
    if (std::all_of(before.begin(), before.end(), [candidate](const Before& item) {
          return !item.option || option_of(*candidate, item.name) != nullptr;
        })) {
      taker = candidate;
      break;
    }
  }

  if (command == nullptr) {
    result.usage_of = &app;
    if (stray == before.end()) {
      for (const Before& item : before) {
        // Only an option that no subcommand has is called unknown; a known one just lacks its
        // subcommand, which is told after the loop.
        const bool known =
            std::any_of(commands.begin(), commands.end(),
                        [&item](const CLI::App* c) { return option_of(*c, item.name) != nullptr; });
        if (known) continue;
        result.complaint = "no such option: " + item.name;
        std::vector<std::string> all = option_names(app);
        for (const CLI::App* c : commands) {
          for (const std::string& name : option_names(*c)) all.push_back(name);
        }
        const std::string near = nearest(item.name, all);
        if (!near.empty()) result.complaint += "; did you mean " + near + "?";
        return result;
      }
      result.complaint = "a subcommand is required";
      if (taker != nullptr) {
        result.complaint += "; did you mean: " + command_line(taker->get_name(), args, args.size());
      }
      return result;
    }
    const std::string& word = stray->name;
    result.complaint = "no such subcommand: " + word;
    const std::string near = nearest(word, names);
    if (!near.empty()) {
      // The near name replaces the stray word, which is left out: "lsit a.d88" suggests "list
      // a.d88". A file name is kept instead, as it is an argument of the suggested subcommand.
      result.complaint += "; did you mean: " + command_line(near, args, stray->first);
    } else if (taker != nullptr && looks_like_a_file(word)) {
      result.complaint += "; did you mean: " + command_line(taker->get_name(), args, args.size());
    }
    return result;
  }

  const std::size_t command_at = at;
  // A word before the subcommand is not moved but answered with the right order: for "a.d88 list",
  // `at` is 1, and the suggestion is "talvenrode list a.d88".
  if (stray != before.end()) {
    result.complaint =
        "the subcommand goes first; did you mean: " + command_line(command->get_name(), args, at);
    result.usage_of = command;
    return result;
  }
  for (const Before& item : before) {
    if (option_of(*command, item.name) != nullptr) continue;
    result.complaint = item.name + " is not an option of " + command->get_name();
    std::vector<std::string> owners;
    for (const CLI::App* other : commands) {
      if (option_of(*other, item.name) != nullptr) owners.push_back(other->get_name());
      // Nested subcommands are searched too, and named with their parent, as in "patch create".
      for (const CLI::App* below : other->get_subcommands({})) {
        if (option_of(*below, item.name) != nullptr) {
          owners.push_back(other->get_name() + " " + below->get_name());
        }
      }
    }
    if (!owners.empty()) result.complaint += "; it goes after " + one_of(owners);
    result.usage_of = command;
    return result;
  }
  // Each of them means what it means after the subcommand: it goes there.
  std::vector<std::string> moved;
  // Options and their values are marked by index, so each pair moves together and the rest keeps
  // its order: "-C out list a.d88" becomes "list -C out a.d88".
  std::vector<bool> was_moved(args.size(), false);
  for (const Before& item : before) {
    for (std::size_t i = item.first; i < item.first + item.count; ++i) {
      moved.push_back(args[i]);
      was_moved[i] = true;
    }
  }
  result.args.clear();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (was_moved[i]) continue;
    result.args.push_back(args[i]);
    // Everything marked stands before `command_at`, so the subcommand itself is always copied and
    // the moved options follow it directly.
    if (i == command_at) result.args.insert(result.args.end(), moved.begin(), moved.end());
  }
  return result;
}

}  // namespace talvenrode::toolkit
