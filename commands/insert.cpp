// GCC takes the enum of a variant's other kinds for "maybe uninitialized" where a vector of
// notices grows, moving them: a known false positive of std::variant's move under
// optimization. Nothing is read uninitialized. Before the headers, where the template lies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "commands/insert.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "d88/d88_file.h"
#include "insert/edited_files.h"

namespace talvenrode::commands {
namespace {

std::unique_ptr<EditedFiles> edited_files(const Edits& edits) {
  if (edits.in_memory) {
    auto memory = std::make_unique<MemoryEdits>();
    for (const GivenFile& file : edits.files) memory->files[file.path] = file.bytes;
    return memory;
  }
  const std::filesystem::path root = edits.directory.empty()
                                         ? std::filesystem::path(".")
                                         : std::filesystem::u8path(edits.directory);
  return std::make_unique<DirectoryEdits>(root, edits.written);
}

InputProblem unread(const std::string& input, int error) { return unreadable(input, error); }

}  // namespace

WriteProblem nothing_written(const std::string& output) {
  return WriteProblem(WriteFault::kNothingWritten, output);
}

Edits Edits::below(std::string directory, const InsertOptions& options) {
  Edits edits;
  edits.directory = std::move(directory);
  edits.options = options;
  return edits;
}

Edits Edits::given(std::vector<GivenFile> files, const InsertOptions& options) {
  Edits edits;
  edits.in_memory = true;
  edits.files = std::move(files);
  edits.options = options;
  return edits;
}

std::vector<std::uint8_t>* held_images(D88Input& input, std::vector<std::uint8_t>& from_file,
                                       Report<InsertProblem>& report) {
  // What was read of a pipe or handed over in memory is held already, where the D88 file
  // reads it.
  if (input.in_memory()) return &input.bytes();
  if (const int error = hold_images(input.d88(), from_file)) {
    report.error(unread(input.shown(), error));
    return nullptr;
  }
  return &from_file;
}

bool plan_edits(d88::D88File& d88, std::vector<std::uint8_t>& held, const Edits& edits,
                const std::string& input, const std::string& output, Report<InsertProblem>& report,
                PlannedEdits& planned) {
  const std::unique_ptr<EditedFiles> files = edited_files(edits);
  InsertPlan plan = plan_insert(d88, held, *files, edits.options);
  if (plan.input_error != 0) {
    report.error(unread(input, plan.input_error));
    return false;
  }
  Report<EditProblem> met;
  const auto edit_problem = [&edits](auto found) {
    return EditProblem{std::move(found), edits.directory, edits.options.layout};
  };
  for (NotRead& file : plan.layout.not_read) met.warning(edit_problem(std::move(file)));
  for (ReadFailure& failure : plan.failures) met.error(edit_problem(std::move(failure)));
  if (plan.layout.mismatched) met.error(edit_problem(std::move(plan.layout.mismatch)));
  for (Refusal& refusal : plan.refusals) met.error(edit_problem(std::move(refusal)));
  report.take(met);

  InsertFigures& figures = planned.figures;
  for (const FileChange& change : plan.changes) {
    ++(change.placement == Placement::kAdded ? figures.added : figures.changed);
  }
  figures.unchanged = static_cast<std::uint64_t>(plan.unchanged);
  figures.absent = static_cast<std::uint64_t>(plan.absent);
  figures.not_read = plan.layout.not_read.size();
  planned.changes = std::move(plan.changes);
  if (plan.ok()) return true;
  report.error(nothing_written(output));
  return false;
}

InsertResult insert(const InsertRequest& request) {
  InsertResult result;
  // Before any other work: a path that cannot be written needs no plan.
  WholeOutput output = request.output.value_or(WholeOutput());
  if (request.output) {
    if (!output.prepare(result.report)) return result;
    result.output = output.shown();
  }
  if (request.before_reading && !request.before_reading()) return result;

  D88Input input(request.input);
  // The edited files are held against it as they are read, once the catalogues say which.
  const bool open = input.open(Reading::kToCopy, result.report);
  if (!open) return result;
  std::vector<std::uint8_t> from_file;
  std::vector<std::uint8_t>* const held = held_images(input, from_file, result.report);
  if (held == nullptr) return result;
  if (!plan_edits(input.d88(), *held, request.edits, input.shown(), result.output, result.report,
                  result.planned)) {
    return result;
  }
  if (!request.output) return result;
  output.warn_of_links(result.report);
  NewD88File contents(input.d88(), *held);
  result.written = !request.dry_run && output.write(contents, input.shown(), result.report);
  return result;
}

}  // namespace talvenrode::commands
