#pragma once

#include <QString>

#include <vector>

#include "cli/options.h"

namespace skyloom::cli {

// One picture to convert and where its background file goes.
struct ConvertJob {
  QString picture;  // as given or found under a folder argument; "-" for standard input
  QString output;   // "-" for standard output
};

// A picture that is left out before any conversion starts, and why.
struct PlanFailure {
  QString picture;
  QString reason;
};

struct ConvertPlan {
  std::vector<ConvertJob> jobs;
  std::vector<PlanFailure> failures;
  // Not empty when the options do not fit the pictures found, e.g. -o with a folder: a usage error.
  QString usage_error;
};

// The background file name of `picture`: its file name without the last suffix, then ".BTG"
// ("beach.jpg" and "beach" give "beach.BTG", "a.b.png" gives "a.b.BTG").
[[nodiscard]] QString BackgroundName(const QString& picture);

// Lists the conversions that `options` ask for. Folder arguments are walked with their
// subfolders, in name order, taking the files whose suffix is a picture format that Qt reads or
// a JPEG suffix, and leaving out hidden files and folders; a folder without any picture is a
// failure. Every output lies beside its picture, or with -d under the folder, keeping a folder
// argument's subfolders. A picture named twice becomes one job; pictures whose outputs would
// be the same file all become failures. Paths that do not exist become jobs, and fail when
// they are loaded.
[[nodiscard]] ConvertPlan PlanConversions(const ConvertOptions& options);

}  // namespace skyloom::cli
