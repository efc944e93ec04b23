#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "picture/pipeline/fit_to_area.h"

namespace skyloom::cli {

// "-" in place of a path: standard input for a picture, standard output for a written file.
inline constexpr char kStandardStream[] = "-";

// How messages name a path: "standard input" for "-".
[[nodiscard]] inline QString ShownPath(const QString& path) {
  return path == QLatin1String(kStandardStream) ? QStringLiteral("standard input") : path;
}

// The statuses the tool exits with, listed in every --help.
enum class ExitStatus {
  kSuccess = 0,  // everything asked for was done
  kFailed = 1,   // a picture, file or output failed; each failure was named on standard error
  kUsage = 2,    // the command line is wrong; nothing was done
  // convert stopped by a signal between pictures: 128 and the signal's number, as a shell shows
  // a program that the signal ended
  kInterrupted = 130,  // Ctrl-C (SIGINT)
  kTerminated = 143,   // SIGTERM
};

enum class Command { kConvert, kInspect, kRender };

inline constexpr int kMostJobs = 256;
inline constexpr int kLargestScale = 8;
// --size: the longest side a drawing is given, as many pixels as the largest scale gives.
inline constexpr int kLargestSize = 640 * kLargestScale;

// -q: only failures on standard error; -v: a line for every picture, instead of the progress bar
enum class Verbosity { kNormal, kQuiet, kVerbose };
enum class ExistingOutput { kReplace, kKeep };  // -n keeps an output that exists
enum class ListSeparator { kLineEnd, kNul };     // -0: the list's names end with NUL bytes

// --shard K/N: the K-th of N shares of the pictures, K from 1 to N.
struct Shard {
  int index = 1;
  int count = 1;
};
inline constexpr int kMostShards = 1000000;

struct ConvertOptions {
  QStringList pictures;           // files, folders (converted recursively) or "-"
  QString list_path;              // --files-from: more pictures, named in a file; "-" for standard input
  ListSeparator list_separator = ListSeparator::kLineEnd;
  std::optional<Shard> shard;     // --shard: only this share of the pictures
  QString report_path;            // --report: a JSON line per picture; "-" for standard output
  QString output;                 // -o: the one picture's output, "-" for standard output
  QString folder;                 // -d: where NAME.BTG files go
  int jobs = 0;                   // -j: workers; 0 for one per core
  QString sampling_trace_path;    // --trace-samples; "-" for standard output
  QString file_trace_path;        // --trace-file; "-" for standard output
  Verbosity verbosity = Verbosity::kNormal;
  ExistingOutput existing = ExistingOutput::kReplace;
  picture::Fit fit = picture::Fit::kStretch;  // --fit
};

enum class InspectOutput { kSummary, kFileTrace, kJson };

struct InspectOptions {
  QStringList files;
  InspectOutput output = InspectOutput::kSummary;
};

enum class Wireframe { kHidden, kShown };
enum class PictureKind { kRaster, kSvg };

struct RenderOptions {
  QStringList files;  // background files, "-" for standard input
  QString output;     // -o: the one file's picture, "-" for standard output
  QString folder;     // -d: where NAME.png (or NAME.svg) pictures go
  PictureKind kind = PictureKind::kRaster;
  QByteArray raster_format;  // for kRaster, the image writer's format, from the output's suffix
  Wireframe wireframe = Wireframe::kHidden;
  int scale = 1;
  int size = 0;  // --size: the longer side in pixels; 0 for 640 x 480 times the scale
};

enum class Action { kRun, kHelp, kVersion };

struct Invocation {
  Action action = Action::kRun;
  std::optional<Command> command;  // none with the general --help and --version
  ConvertOptions convert;
  InspectOptions inspect;
  RenderOptions render;
};

struct ParseResult {
  std::optional<Invocation> invocation;
  // When the command line is wrong: one sentence, and the command it was for, if known.
  QString usage_error;
  std::optional<Command> command;
};

// Reads and checks the command line (without the program name): the command, then its options
// and arguments in any order, read by QCommandLineParser. Values go after the option ("-o out.BTG",
// "-oout.BTG", "--output=out.BTG"), switches may be grouped ("-qn"); "--" ends the options.
// --help anywhere asks for help, also on a line that is otherwise wrong. Checks everything that
// the command line alone decides, such as -o with more than one picture, a scale out of range or
// an output suffix no writer knows: `writes(suffix)` tells whether render can write a raster picture
// of that lower-case suffix (such as "bmp"); PNG and SVG it always writes.
using RasterFormatCheck = std::function<bool(const QByteArray& suffix)>;
[[nodiscard]] ParseResult ParseArguments(const QStringList& arguments, const RasterFormatCheck& writes);

}  // namespace skyloom::cli
