#ifndef COMMANDS_REPORT_H
#define COMMANDS_REPORT_H

#include <utility>
#include <variant>
#include <vector>

namespace talvenrode::commands {

/// How a notice bears on the command: an error ends it failed, a warning says it did less
/// well than asked, a note is something its user may want to know of.
enum class Severity { kError, kWarning, kNote };

namespace report_detail {

template <typename To, typename From>
To converted(const From& from) {
  return To(from);
}

/// A problem of a part that reports in a variant of fewer kinds, as the whole's.
template <typename To, typename... Kinds>
To converted(const std::variant<Kinds...>& from) {
  return std::visit([](const auto& kind) { return To(kind); }, from);
}

}  // namespace report_detail

template <typename Problem>
struct Notice {
  Severity severity;
  Problem problem;
};

/// What a command met on its way, as data, in the order it met it: a front end words each
/// notice (wording/) and decides where it goes.
template <typename Problem>
class Report {
 public:
  void error(Problem problem) { add(Severity::kError, std::move(problem)); }
  void warning(Problem problem) { add(Severity::kWarning, std::move(problem)); }
  void note(Problem problem) { add(Severity::kNote, std::move(problem)); }

  bool failed() const { return failed_; }
  const std::vector<Notice<Problem>>& notices() const { return notices_; }

  /// Takes what a part of the work met, in its order, after what this report holds: a
  /// part's problem is one of this report's kinds, or a variant of some of them.
  template <typename Part>
  void take(const Report<Part>& part) {
    for (const Notice<Part>& notice : part.notices()) {
      add(notice.severity, report_detail::converted<Problem>(notice.problem));
    }
  }

 private:
  void add(Severity severity, Problem problem) {
    if (severity == Severity::kError) failed_ = true;
    notices_.push_back({severity, std::move(problem)});
  }

  std::vector<Notice<Problem>> notices_;
  bool failed_ = false;
};

}  // namespace talvenrode::commands

#endif  // COMMANDS_REPORT_H
