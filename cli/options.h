#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace skyloom::cli {

// "-" in place of a path: standard input for a picture, standard output for a written file.
inline constexpr char kStandardStream[] = "-";

// The statuses the tool exits with, listed in every --help.
enum class ExitStatus {
  kSuccess = 0,  // everything asked for was done
  kFailed = 1,   // a picture, file or output failed; each failure was named on standard error
  kUsage = 2,    // the command line is wrong; nothing was done
};

enum class Command { kConvert, kInspect, kRender };

inline constexpr int kMostJobs = 256;
inline constexpr int kLargestScale = 8;

struct ConvertOptions {
  QStringList pictures;           // files, folders (converted recursively) or "-"
  QString output;                 // -o: the one picture's output, "-" for standard output
  QString folder;                 // -d: where NAME.BTG files go
  int jobs = 0;                   // -j: workers; 0 for one per core
  QString sampling_trace_path;    // --trace-samples; "-" for standard output
  QString file_trace_path;        // --trace-file; "-" for standard output
};

enum class InspectOutput { kSummary, kFileTrace };

struct InspectOptions {
  QStringList files;
  InspectOutput output = InspectOutput::kSummary;
};

enum class Wireframe { kHidden, kShown };
enum class PictureKind { kRaster, kSvg };

struct RenderOptions {
  QString file;
  QString output;
  PictureKind kind = PictureKind::kRaster;
  QByteArray raster_format;  // for kRaster, the image writer's format, from the output's suffix
  Wireframe wireframe = Wireframe::kHidden;
  int scale = 1;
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
// and arguments in any order. Values go after the option ("-o out.BTG", "-oout.BTG",
// "--output=out.BTG"); "--" ends the options. --help anywhere asks for help, also on a line that
// is otherwise wrong. Checks everything that the command line alone decides, such as -o with
// more than one picture, a scale out of range or an output suffix no writer knows.
[[nodiscard]] ParseResult ParseArguments(const QStringList& arguments);

}  // namespace skyloom::cli
