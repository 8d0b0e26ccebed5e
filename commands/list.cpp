/*
 * Opens the D88 file, refuses an image index past its last, and leaves the listing itself to
 * read_listing.
 */
#include "commands/list.h"

#include "commands/d88_input.h"

namespace talvenrode::commands {

ListResult list(const ListRequest& request) {
  ListResult result;
  D88Input input(request.input);
  if (!input.open(Reading::kAsNeeded, result.report)) return result;
  d88::D88File& d88 = input.d88();
  // A negative index passes, meaning every image; of 3 images, index 3 is refused.
  if (request.image >= d88.image_count()) {
    result.report.error(no_such_image(input.shown(), request.image, d88.image_count()));
    return result;
  }
  if (const int error = read_listing(d88, result.images, request.image)) {
    result.report.error(unreadable(input.shown(), error));
  }
  return result;
}

}  // namespace talvenrode::commands
