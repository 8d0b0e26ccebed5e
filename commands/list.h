#ifndef COMMANDS_LIST_H
#define COMMANDS_LIST_H

#include <vector>

#include "commands/input_problem.h"
#include "commands/listing.h"
#include "commands/report.h"
#include "commands/source.h"

namespace talvenrode::commands {

struct ListRequest {
  Source input;
  int image = -1;  // only this image; every image when negative
};

struct ListResult {
  Report<InputProblem> report;
  std::vector<ImageListing> images;  // in order; after a failed read, those read before
};

/// What each image of a D88 file is, and on a disk of the game each used slot's file as
/// extract would write it and the free space.
ListResult list(const ListRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_LIST_H
