#include "commands/list.h"

#include "commands/d88_input.h"

namespace talvenrode::commands {

ListResult list(const ListRequest& request) {
  ListResult result;
  D88Input input(request.input);
  if (!input.open(Reading::kAsNeeded, result.report)) return result;
  d88::D88File& d88 = input.d88();
  if (request.image >= d88.image_count()) {
    InputProblem missing{InputFault::kNoSuchImage, input.shown()};
    missing.image = request.image;
    missing.held = d88.image_count();
    result.report.error(missing);
    return result;
  }
  if (const int error = read_listing(d88, result.images, request.image)) {
    InputProblem failed{InputFault::kCannotRead, input.shown()};
    failed.error = error;
    result.report.error(failed);
  }
  return result;
}

}  // namespace talvenrode::commands
