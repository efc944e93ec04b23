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
  // Files in the folders walked that are left out because their suffix names no picture format.
  QStringList left_out;
  // Not empty when the options do not fit the pictures found, e.g. -o with a folder: a usage error.
  QString usage_error;
};

// The background file name of `picture`: its file name without the last suffix, then ".BTG"
// ("beach.jpg" and "beach" give "beach.BTG", "a.b.png" gives "a.b.BTG").
[[nodiscard]] QString BackgroundName(const QString& picture);

// Lists the conversions that `options` ask for, of the pictures given as arguments and then of
// `listed`, the names read from the --files-from list. Folders are walked with their
// subfolders, in name order, taking the files whose suffix is a picture format that Qt reads or
// a JPEG suffix, leaving out hidden files and folders without a word and the other files in
// `left_out`; a folder without any picture is a failure. Every output lies beside its picture,
// or with -d under the folder, keeping a folder's subfolders; a listed relative path keeps its
// own folders there too (photos/2023/beach.jpg gives DIR/photos/2023/beach.BTG), unless it climbs
// above the current folder with "..", when it goes into DIR by its name, as an absolute one does.
// A picture named twice becomes one job; pictures whose outputs would be the same file all become
// failures. Paths that do not exist become jobs, and fail when they are loaded.
//
// With --shard, only the share's jobs, failures and left-out files are kept. A picture's share key
// is its output's path under DIR with -d (2023/beach.BTG), the output's path cleaned of "." and
// ".." parts without; a failure's or a left-out file's is its cleaned path. Pictures that would
// share an output so fall in one share, which reports them as the whole run would.
[[nodiscard]] ConvertPlan PlanConversions(const ConvertOptions& options, const QStringList& listed = {});

}  // namespace skyloom::cli
