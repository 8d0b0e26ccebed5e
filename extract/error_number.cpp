/*
 * Gives the value of a generic error directly, and tries the portable condition for errors of any
 * other category.
 */
#include "extract/error_number.h"

namespace talvenrode {

int errno_of(const std::error_code& error, int otherwise) {
  if (!error) return otherwise;
  if (error.category() == std::generic_category()) return error.value();
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() ? condition.value() : otherwise;
}

}  // namespace talvenrode
