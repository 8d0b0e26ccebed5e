// The page's way into the commands: the very commands the talvenrode command calls, on
// bytes that the page's Worker hands over, with no file system, and what they say in the
// command line's words, byte for byte. It exports these C functions to the Worker:
//   talvenrode_page_file(which, name, size): room for `size` bytes of file `which` (0: the
//     dump, or a patch's original; 1: the patch, or the modified D88 file), called `name`
//     in what the commands say; the Worker writes the bytes there;
//   talvenrode_page_list(), talvenrode_page_map(), talvenrode_page_info(),
//   talvenrode_page_apply(output, relocate), talvenrode_page_create(output): what `list
//     --json`, `map --svg -`, `patch info`, `patch apply ... -o output [--relocate]` and
//     `patch create ... -o output` make of those files; each returns the exit status;
//   talvenrode_page_output(which), talvenrode_page_output_size(which): what the last of
//     them said on standard output (0) and on standard error (1), and the file it wrote
//     (2), valid until the next.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "commands/list.h"
#include "commands/map.h"
#include "commands/patch_apply.h"
#include "commands/patch_create.h"
#include "commands/patch_info.h"
#include "commands/whole_output.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "wording/input_words.h"
#include "wording/insert_words.h"
#include "wording/list_words.h"
#include "wording/map_words.h"
#include "wording/patch_apply_words.h"
#include "wording/patch_create_words.h"
#include "wording/patch_info_words.h"

namespace {

using namespace talvenrode;

/// A file the Worker hands over: first its bytes as they arrive, then the source that
/// every command of the request reads, sharing them.
struct HeldFile {
  std::string name;
  std::vector<std::uint8_t> arriving;
  commands::Source source;
  bool held = false;
};

HeldFile files[2];
std::string outputs[3];

const commands::Source& source(int which) {
  HeldFile& file = files[which];
  if (!file.held) {
    file.source = commands::Source::in_memory(file.name, std::move(file.arriving));
    file.held = true;
  }
  return file.source;
}

/// What a command run says, as the command line prints it.
class Run {
 public:
  Run() : messages_(err_) {}
  toolkit::Messages& messages() { return messages_; }
  void print(const std::string& text) { out_ << text; }
  int end(int status) {
    outputs[0] = out_.str();
    outputs[1] = err_.str();
    return status;
  }

 private:
  std::ostringstream out_;
  std::ostringstream err_;
  toolkit::Messages messages_;
};

int list() {
  Run run;
  const commands::ListRequest request{source(0)};
  const commands::ListResult result = commands::list(request);
  toolkit::print_report(result.report, wording::input_words, run.messages());
  if (result.report.failed()) return run.end(cli::kExitError);
  run.print(wording::list_json(request.input.argument(), result.images, run.messages().warnings()));
  return run.end(cli::kExitOk);
}

int map() {
  Run run;
  commands::MemorySink svg;
  commands::MapRequest request;
  request.input = source(0);
  request.form = commands::MapForm::kSvg;
  request.svg = commands::WholeOutput::to_sink("the SVG", svg);
  const commands::MapResult result = commands::map(request);
  toolkit::print_report(result.report, wording::map_problem_words, run.messages());
  if (result.report.failed()) return run.end(cli::kExitError);
  run.print(std::string(svg.bytes().begin(), svg.bytes().end()));
  return run.end(cli::kExitOk);
}

int info() {
  Run run;
  const commands::InfoRequest request{source(0)};
  const commands::InfoResult result = commands::patch_info(request);
  toolkit::print_report(result.report, wording::info_problem_words, run.messages());
  if (result.report.failed()) return run.end(cli::kExitError);
  run.print(wording::info_text(request.patch.shown(), result));
  return run.end(cli::kExitOk);
}

int apply(const std::string& output, bool relocate) {
  Run run;
  commands::MemorySink sink;
  commands::ApplyRequest request;
  request.input = source(0);
  request.patch = source(1);
  request.output = commands::WholeOutput::to_sink("the D88 file", sink, output);
  request.relocate.relocate = relocate;
  const commands::ApplyResult result = commands::apply_patch(request);
  const wording::InsertWords insert{wording::refusal_words, wording::change_words};
  toolkit::print_report(
      result.report,
      [&](const commands::ApplyProblem& problem) {
        return wording::apply_problem_words(problem, result, insert);
      },
      run.messages());
  if (result.report.failed()) return run.end(cli::kExitError);
  run.print(wording::applied_text(result, insert));
  outputs[2].assign(sink.bytes().begin(), sink.bytes().end());
  return run.end(cli::kExitOk);
}

int create(const std::string& output) {
  Run run;
  commands::MemorySink sink;
  commands::PatchCreateRequest request;
  request.original = source(0);
  request.modified = source(1);
  request.output = commands::WholeOutput::to_sink("the patch", sink, output);
  const commands::PatchCreateResult result = commands::patch_create(request);
  toolkit::print_report(result.report, wording::patch_create_words, run.messages());
  if (result.report.failed()) return run.end(cli::kExitError);
  run.print(wording::patch_create_summary(result, "", Layout::kImageDirectories));
  outputs[2].assign(sink.bytes().begin(), sink.bytes().end());
  return run.end(cli::kExitOk);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint8_t* talvenrode_page_file(int which, const char* name,
                                                        std::size_t size) {
  HeldFile& file = files[which != 0 ? 1 : 0];
  file = HeldFile();
  file.name = name;
  file.arriving.resize(size);
  return file.arriving.data();
}

EMSCRIPTEN_KEEPALIVE int talvenrode_page_list() {
  for (std::string& output : outputs) output.clear();
  return list();
}

EMSCRIPTEN_KEEPALIVE int talvenrode_page_map() {
  for (std::string& output : outputs) output.clear();
  return map();
}

EMSCRIPTEN_KEEPALIVE int talvenrode_page_info() {
  for (std::string& output : outputs) output.clear();
  return info();
}

EMSCRIPTEN_KEEPALIVE int talvenrode_page_apply(const char* output, int relocate) {
  for (std::string& text : outputs) text.clear();
  return apply(output, relocate != 0);
}

EMSCRIPTEN_KEEPALIVE int talvenrode_page_create(const char* output) {
  for (std::string& text : outputs) text.clear();
  return create(output);
}

EMSCRIPTEN_KEEPALIVE const char* talvenrode_page_output(int which) {
  return outputs[which >= 0 && which < 3 ? which : 0].data();
}

EMSCRIPTEN_KEEPALIVE std::size_t talvenrode_page_output_size(int which) {
  return outputs[which >= 0 && which < 3 ? which : 0].size();
}

}  // extern "C"
