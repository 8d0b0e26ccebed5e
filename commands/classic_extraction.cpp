/*
 * Opens a D88 source, from memory or by path, and extracts its images while the caller's handler
 * receives the events. FailureWatch stands between the two, so the result's failure flag comes
 * from the same events the caller sees. A source that does not open returns before any event is
 * sent.
 */
#include "commands/classic_extraction.h"

#include <string>

#include "d88/d88_file.h"
#include "platform/open_file.h"

namespace talvenrode::commands {
namespace {

namespace fs = std::filesystem;

/// Passes every event on, and keeps whether one was a failure.
class FailureWatch : public ExtractionEvents {
 public:
  explicit FailureWatch(ExtractionEvents& events) : events_(events) {}

  bool failed() const { return failed_; }

  void image_begun(int index, const char* name, const std::string& directory) override {
    events_.image_begun(index, name, directory);
  }
  void not_a_game_disk(int index, DiskCheck why) override { events_.not_a_game_disk(index, why); }
  void slot_found(int slot, const std::string& name, const CatalogueEntry& entry) override {
    events_.slot_found(slot, name, entry);
  }
  void file_written(const std::string& path, const FileRead& read) override {
    events_.file_written(path, read);
  }
  // Passed on without setting failed_, so a run whose only trouble is files read in part does not
  // count as failed.
  void partial_read(const std::string& path, const FileRead& read) override {
    events_.partial_read(path, read);
  }
  void nothing_read(const std::string& path, const FileRead& read) override {
    events_.nothing_read(path, read);
  }
  void output_failed(const std::string& path, const OutputResult& result) override {
    failed_ = true;
    events_.output_failed(path, result);
  }
  void input_failed(int error) override {
    failed_ = true;
    events_.input_failed(error);
  }

 private:
  // Borrowed, so the caller's handler must outlive the watch.
  ExtractionEvents& events_;
  // Never reset: one failure marks the whole run, even if later files succeed.
  bool failed_ = false;
};

}  // namespace

ClassicExtractionResult classic_extraction(const ClassicExtractionRequest& request,
                                           ExtractionEvents& events) {
  ClassicExtractionResult result;
  const Source& source = request.input;
  d88::D88File d88;
  // A file on disk is read where it lies, by seeking, and never held whole.
  result.opened = source.in_memory() ? d88.open_memory(source.bytes().data(), source.bytes().size())
                                     : open_d88_file(d88, source.argument().c_str());
  // failed is not assigned on this path, so callers test opened first.
  if (!result.opened) return result;

  ExtractionOptions options;
  options.output_root = request.output_root;
  options.layout = request.flat ? Layout::kFlat : Layout::kImageDirectories;
  // Bytes in memory have no path to give, so input then keeps its default.
  if (!source.in_memory()) options.input = fs::u8path(source.argument());
  FailureWatch watch(events);
  extract_images(d88, options, watch);
  result.failed = watch.failed();
  return result;
}

}  // namespace talvenrode::commands
