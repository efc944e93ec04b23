#include "cli/repeating_failure.h"

#include <cerrno>
#include <initializer_list>

namespace skyloom::cli {
namespace {

// The save reports the system's sentence for its errno (save::SystemReason), so the sentence tells
// which error it was.
bool ReasonIsOneOf(const QString& reason, std::initializer_list<int> error_numbers) {
  for (int error_number : error_numbers) {
    if (reason == save::SystemReason(error_number)) return true;
  }
  return false;
}

}  // namespace

bool FailureRepeats(const save::Failure& failure, OutputPlace place) {
  if (failure.action != save::Action::kSave && failure.action != save::Action::kMakeFolder) return false;
  if (ReasonIsOneOf(failure.reason, {ENOSPC, EDQUOT})) return true;
  return place == OutputPlace::kOneFolder && ReasonIsOneOf(failure.reason, {EROFS, EACCES, EPERM});
}

}  // namespace skyloom::cli
