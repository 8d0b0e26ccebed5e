/*
 * Turns the outcome of making a patch, a problem or a result, into text that is returned and not
 * printed. patch_create_words picks the wording by the type the problem variant holds, and its
 * last branch leads to create_words here. patch_create_summary either hands a planned insertion to
 * insert_summary or lists the manifest's files itself.
 */
#include "wording/patch_create_words.h"

#include <type_traits>
#include <variant>

#include "view/numbers.h"
#include "wording/input_words.h"
#include "wording/insert_words.h"
#include "wording/output_words.h"
#include "wording/patch_words.h"

namespace talvenrode::wording {
namespace {

std::string create_words(const commands::CreateProblem& problem) {
  switch (problem.fault) {
    case commands::CreateFault::kBothStandardInput:
      return "cannot read standard input for both D88 files; name one of them by its path";
    case commands::CreateFault::kTooLarge:
      return "cannot make a patch of " + problem.original + ": the encoder takes files of " +
             "at most " + counted(problem.most, "byte", "bytes");
  }
  return "cannot make a patch of " + problem.original;
}

}  // namespace

std::string patch_create_words(const commands::PatchCreateProblem& problem) {
  return std::visit(
      [](const auto& found) -> std::string {
        using Found = std::decay_t<decltype(found)>;
        // decltype(found) is a const reference, so the comparison needs the decayed type to match
        // at all. The branches not taken are discarded at compile time, which lets each one call a
        // function that accepts only its own type.
        if constexpr (std::is_same_v<Found, commands::InputProblem>) {
          return input_words(found);
        } else if constexpr (std::is_same_v<Found, commands::WriteProblem>) {
          return write_words(found);
        } else if constexpr (std::is_same_v<Found, commands::EditProblem>) {
          return edit_words(found);
        } else {
          return create_words(found);
        }
      },
      problem);
}

std::string patch_create_summary(const commands::PatchCreateResult& result,
                                 const std::string& directory, Layout layout) {
  if (result.planned) {
    return insert_summary(*result.planned, directory, layout, result.output, false);
  }
  // change_lines ends each line with a newline, so "wrote" starts a line of its own; an empty
  // manifest leaves just this line.
  return change_lines(result.manifest) + "wrote " + result.output + ": " +
         counted(result.manifest.files.size(), "file", "files") + " changed, " +
         grouped(result.unchanged) + " unchanged\n";
}

}  // namespace talvenrode::wording
