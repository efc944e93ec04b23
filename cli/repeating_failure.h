#pragma once

#include "save/failure.h"

namespace skyloom::cli {

// Where the outputs of a batch go: into the one -d folder, or each beside its picture.
enum class OutputPlace { kBesidePictures, kOneFolder };

// Whether a failure to save one output will fail every other output of the batch the same way, so
// that going on would only repeat it: the disk or the user's quota is full (ENOSPC, EDQUOT),
// and, when every output goes into one folder, its file system is read-only (EROFS) or the user may
// not write there (EACCES, EPERM). Beside the pictures, those two concern only the pictures of that
// folder. A failure to load a picture never repeats for another.
[[nodiscard]] bool FailureRepeats(const save::Failure& failure, OutputPlace place);

}  // namespace skyloom::cli
