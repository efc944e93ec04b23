/*
 * Turns the argument list into a ParseResult that holds either an Invocation to carry out or one
 * sentence on what is wrong. ParseArguments settles help and version on the raw arguments, then
 * registers the named command's options with a QCommandLineParser and passes the parsed line to
 * that command's reader. The readers and their helpers share one convention: an empty optional
 * means no error, and a sentence means the line is refused. Values are stored in the options as
 * they are read, and checks on combinations follow, so a line can be refused after part of it was
 * stored.
 */
#include "cli/options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>

#include "save/failure.h"

namespace skyloom::cli {
namespace {

// QCommandLineParser reads the options; the help texts are written by hand in help_text.cpp, so
// the descriptions given to it are never shown.
QCommandLineOption Option(const QStringList& names, const QString& value_name = {}) {
  // The parser lets an option take a value just when its value name is not empty: "OUT" makes -o
  // consume a value, while quiet stays a switch.
  return value_name.isEmpty() ? QCommandLineOption(names) : QCommandLineOption(names, QString(), value_name);
}

// Registers the options of one command alone, so another command's option counts as unknown:
// "inspect -o x" ends with "inspect has no option -o". The readers below look options up by these
// same names, so a name changed here must change there too.
void AddOptions(QCommandLineParser& parser, Command command) {
  switch (command) {
    case Command::kConvert:
      parser.addOptions({Option({"o", "output"}, "OUT"), Option({"d", "directory"}, "DIR"), Option({"j", "jobs"}, "N"),
                         Option({"trace-samples"}, "FILE"), Option({"trace-file"}, "FILE"), Option({"q", "quiet"}),
                         Option({"n", "no-clobber"}), Option({"fit"}, "HOW"), Option({"files-from"}, "LIST"),
                         Option({"0", "null"}), Option({"shard"}, "K/N"), Option({"report"}, "FILE"),
                         Option({"v", "verbose"})});
      return;
    case Command::kInspect:
      parser.addOptions({Option({"trace"}), Option({"json"})});
      return;
    case Command::kRender:
      parser.addOptions({Option({"o", "output"}, "PICTURE"), Option({"d", "directory"}, "DIR"), Option({"wireframe"}),
                         Option({"scale"}, "N"), Option({"size"}, "PIXELS")});
      return;
  }
}

// The match is exact and case-sensitive: "Convert" gives nothing.
std::optional<Command> CommandNamed(const QString& name) {
  if (name == QLatin1String("convert")) return Command::kConvert;
  if (name == QLatin1String("inspect")) return Command::kInspect;
  if (name == QLatin1String("render")) return Command::kRender;
  return std::nullopt;
}

// How an option is written in messages: "-j" or "--trace-file".
QString Shown(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// The one value of option `name`, or an error when it is given more than once or empty.
std::optional<QString> ReadPath(const QCommandLineParser& parser, const QString& name, QString& target) {
  // Holds a value for each time the option occurs under either of its names, so "-o a --output b"
  // counts as two. With none, the target keeps its default.
  const QStringList values = parser.values(name);
  if (values.isEmpty()) return std::nullopt;
  if (values.size() > 1) return QStringLiteral("%1 is given twice").arg(Shown(name));
  // An empty path must be refused here, because the later checks read an empty path as an option
  // that was not given.
  if (values.front().isEmpty()) return QStringLiteral("%1 takes a file name, not an empty one").arg(Shown(name));
  target = values.front();
  return std::nullopt;
}

// Reads a whole number from `least` to `most`, both included; the target changes only on success.
// For -j the range starts at 1, so "-j 0" is an error and the default 0 comes only from leaving -j
// out.
std::optional<QString> ReadNumber(const QCommandLineParser& parser, const QString& name, int least, int most,
                                  int& target) {
  const QStringList values = parser.values(name);
  if (values.isEmpty()) return std::nullopt;
  if (values.size() > 1) return QStringLiteral("%1 is given twice").arg(Shown(name));
  bool is_number = false;
  const int number = values.front().toInt(&is_number);
  // toInt also clears the flag for a number too large for an int, so the range test never rests on
  // a wrapped value.
  if (!is_number || number < least || number > most) {
    // The user's text is filled in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"")
        .arg(Shown(name))
        .arg(least)
        .arg(most)
        .arg(values.front());
  }
  target = number;
  return std::nullopt;
}

// Without --fit the target keeps its default. The words match exactly, so "Crop" is refused.
std::optional<QString> ReadFit(const QCommandLineParser& parser, picture::Fit& target) {
  const QStringList values = parser.values(QStringLiteral("fit"));
  if (values.isEmpty()) return std::nullopt;
  if (values.size() > 1) return QStringLiteral("--fit is given twice");
  const QString& value = values.front();
  if (value == QLatin1String("stretch")) {
    target = picture::Fit::kStretch;
  } else if (value == QLatin1String("crop")) {
    target = picture::Fit::kCrop;
  } else if (value == QLatin1String("pad")) {
    target = picture::Fit::kPad;
  } else {
    return QStringLiteral("--fit takes stretch, crop or pad, not \"%1\"").arg(value);
  }
  return std::nullopt;
}

// "K/N": share K of N. Each sentence says which of the two numbers is wrong.
std::optional<QString> ReadShard(const QCommandLineParser& parser, std::optional<Shard>& target) {
  const QStringList values = parser.values(QStringLiteral("shard"));
  if (values.isEmpty()) return std::nullopt;
  if (values.size() > 1) return QStringLiteral("--shard is given twice");
  const QString& value = values.front();
  const QStringList parts = value.split(u'/');
  bool index_is_number = false;
  bool count_is_number = false;
  // The parts are indexed only when there are exactly two. For "2" or "1/2/3" both flags stay
  // false and the test below refuses the value.
  const int index = parts.size() == 2 ? parts[0].toInt(&index_is_number) : 0;
  const int count = parts.size() == 2 ? parts[1].toInt(&count_is_number) : 0;
  // toInt takes a sign and surrounding spaces; a share is written with digits alone.
  const auto digits = [](const QString& part) {
    return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
  };
  // Both tests are needed: "+2/4" converts but is not digits alone, and "99999999999/4" is digits
  // alone but does not fit an int.
  if (parts.size() != 2 || !digits(parts[0]) || !digits(parts[1]) || !index_is_number || !count_is_number) {
    return QStringLiteral("--shard takes K/N, the K-th of N shares such as 2/4, not \"%1\"").arg(value);
  }
  if (count < 1 || count > kMostShards) {
    return QStringLiteral("--shard %1: the number of shares N must be from 1 to %2").arg(value).arg(kMostShards);
  }
  // N is known to be in range by now, so it can bound K: "4/4" passes, "0/4" and "5/4" do not.
  if (index < 1 || index > count) {
    return QStringLiteral("--shard %1: the share K must be from 1 to N, here %2").arg(value).arg(count);
  }
  target = Shard{index, count};
  return std::nullopt;
}

// Reads the single options first, then refuses combinations that contradict each other. The order
// of the checks decides which sentence a line with several mistakes gets.
std::optional<QString> ReadConvert(const QCommandLineParser& parser, ConvertOptions& options) {
  options.pictures = parser.positionalArguments();
  // The braced list calls all the readers, from left to right, before the loop looks at the first
  // result. The error returned is therefore the first in this order, not in the order typed: "-j 0
  // -o a -o b" complains about -o.
  for (auto error : {ReadPath(parser, "o", options.output), ReadPath(parser, "d", options.folder),
                     ReadNumber(parser, "j", 1, kMostJobs, options.jobs),
                     ReadPath(parser, "trace-samples", options.sampling_trace_path),
                     ReadPath(parser, "trace-file", options.file_trace_path), ReadFit(parser, options.fit),
                     ReadPath(parser, "files-from", options.list_path), ReadPath(parser, "report", options.report_path),
                     ReadShard(parser, options.shard)}) {
    if (error) return error;
  }

  const bool quiet = parser.isSet(QStringLiteral("quiet"));
  const bool verbose = parser.isSet(QStringLiteral("verbose"));
  if (quiet && verbose) return QStringLiteral("-q and -v cannot be used together");
  if (quiet) options.verbosity = Verbosity::kQuiet;
  if (verbose) options.verbosity = Verbosity::kVerbose;
  if (parser.isSet(QStringLiteral("no-clobber"))) options.existing = ExistingOutput::kKeep;
  if (parser.isSet(QStringLiteral("null"))) options.list_separator = ListSeparator::kNul;

  const bool listed = !options.list_path.isEmpty();
  if (options.pictures.isEmpty() && !listed) {
    return QStringLiteral("convert needs at least one picture, or --files-from");
  }
  if (options.list_separator == ListSeparator::kNul && !listed) {
    return QStringLiteral("-0 is for the list of --files-from, which is not given");
  }
  // The list and the picture would read the same stream, as in "--files-from - -", and neither
  // could get its whole input.
  if (listed && options.list_path == QLatin1String(kStandardStream) &&
      options.pictures.contains(QLatin1String(kStandardStream))) {
    return QStringLiteral("Standard input (-) can be read only once");
  }
  // The command line does not tell how many names a list holds, so -o is refused with any list,
  // even one of a single name.
  if (!options.output.isEmpty() && listed) {
    return QStringLiteral("-o names the output of one picture; use -d with --files-from");
  }
  if (!options.output.isEmpty() && options.shard) {
    return QStringLiteral("-o names the output of one picture; use -d with --shard");
  }
  if (!options.output.isEmpty() && !options.folder.isEmpty()) return QStringLiteral("-o and -d cannot be used together");
  // This counts arguments, not files: nothing here looks at the disk, so one folder counts as one.
  if (!options.output.isEmpty() && options.pictures.size() > 1) {
    return QStringLiteral("-o names the output of one picture, but %1 are given; use -d for several")
        .arg(options.pictures.size());
  }
  if (options.pictures.count(QLatin1String(kStandardStream)) > 1) {
    return QStringLiteral("Standard input (-) can be read only once");
  }
  // Together with the checks on -o above, this lets standard input through only as the sole
  // picture.
  if (options.pictures.contains(QLatin1String(kStandardStream)) && options.output.isEmpty()) {
    return QStringLiteral("A picture from standard input (-) needs -o to name its output");
  }
  const bool traced = !options.sampling_trace_path.isEmpty() || !options.file_trace_path.isEmpty();
  if (traced && options.pictures.size() > 1) {
    return QStringLiteral("--trace-samples and --trace-file are for one picture, but %1 are given")
        .arg(options.pictures.size());
  }
  // Two outputs on one stream would run into each other: "-o - --report -" counts 2 and is
  // refused. The list path is left out because its "-" means standard input.
  int to_standard_output = 0;
  for (const QString* path :
       {&options.output, &options.sampling_trace_path, &options.file_trace_path, &options.report_path}) {
    if (*path == QLatin1String(kStandardStream)) ++to_standard_output;
  }
  if (to_standard_output > 1) return QStringLiteral("Only one output can go to standard output (-)");
  return std::nullopt;
}

// With neither switch the output stays a summary. Here "-" may stand among other files, once,
// since no output has to be named after it.
std::optional<QString> ReadInspect(const QCommandLineParser& parser, InspectOptions& options) {
  options.files = parser.positionalArguments();
  const bool trace = parser.isSet(QStringLiteral("trace"));
  const bool json = parser.isSet(QStringLiteral("json"));
  if (trace && json) return QStringLiteral("--trace and --json cannot be used together");
  if (trace) options.output = InspectOutput::kFileTrace;
  if (json) options.output = InspectOutput::kJson;
  if (options.files.isEmpty()) return QStringLiteral("inspect needs at least one background file");
  if (options.files.count(QLatin1String(kStandardStream)) > 1) {
    return QStringLiteral("Standard input (-) can be read only once");
  }
  return std::nullopt;
}

// Settles where the pictures go, then their format. `writes` is called only for a named output
// whose suffix is neither empty, "png" nor "svg".
std::optional<QString> ReadRender(const QCommandLineParser& parser, const RasterFormatCheck& writes,
                                  RenderOptions& options) {
  options.files = parser.positionalArguments();
  for (auto error : {ReadPath(parser, "o", options.output), ReadPath(parser, "d", options.folder),
                     ReadNumber(parser, "scale", 1, kLargestScale, options.scale),
                     ReadNumber(parser, "size", 1, kLargestSize, options.size)}) {
    if (error) return error;
  }
  if (parser.isSet(QStringLiteral("wireframe"))) options.wireframe = Wireframe::kShown;
  // Asks whether the options were given rather than comparing values, since 1 is both the default
  // scale and one a user can type: "--scale 1 --size 100" is refused too.
  if (parser.isSet(QStringLiteral("scale")) && parser.isSet(QStringLiteral("size"))) {
    return QStringLiteral("--scale and --size cannot be used together");
  }

  if (options.files.isEmpty()) return QStringLiteral("render needs a background file");
  if (options.files.count(QLatin1String(kStandardStream)) > 1) {
    return QStringLiteral("Standard input (-) can be read only once");
  }
  if (!options.output.isEmpty() && !options.folder.isEmpty()) return QStringLiteral("-o and -d cannot be used together");
  // Without -d there must be exactly one file and an -o. With -d each picture is named after its
  // file, and standard input has no name to use.
  if (options.folder.isEmpty()) {
    if (options.files.size() > 1) {
      return QStringLiteral("render takes one background file with -o, but %1 are given; use -d for several")
          .arg(options.files.size());
    }
    if (options.output.isEmpty()) return QStringLiteral("render needs -o to name the picture it writes");
  } else if (options.files.contains(QLatin1String(kStandardStream))) {
    return QStringLiteral("A background file from standard input (-) needs -o to name its picture");
  }

  // Standard output and -d get PNG pictures; a named output's suffix chooses the format.
  options.kind = PictureKind::kRaster;
  options.raster_format = "png";
  // An empty output can only mean -d here, as a missing -o without -d was refused above. Neither
  // case has a suffix to read, so the PNG format just set stands.
  if (options.output.isEmpty() || options.output == QLatin1String(kStandardStream)) return std::nullopt;
  // The part after the last dot, in lower case: "sky.v2.PNG" gives "png".
  const QByteArray suffix = QFileInfo(options.output).suffix().toLower().toLatin1();
  if (suffix == "svg") {
    options.kind = PictureKind::kSvg;
    return std::nullopt;
  }
  // "sky" has no suffix and is refused. "sky.bmp" passes only if writes("bmp") says yes, and the
  // format then becomes "bmp".
  if (suffix.isEmpty() || (suffix != "png" && !writes(suffix))) {
    return QStringLiteral("Cannot tell the picture format of %1 from its suffix; use .png or .svg").arg(options.output);
  }
  options.raster_format = suffix;
  return std::nullopt;
}

// The missing invocation is what marks the result as an error. The command goes along so that the
// caller can point to the right help.
ParseResult Wrong(const QString& sentence, std::optional<Command> command) {
  return ParseResult{std::nullopt, sentence, command};
}

bool IsHelp(const QString& argument) {
  return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

}  // namespace

// Precondition: `writes` holds a function, since calling an empty std::function throws. The steps
// run from the most forgiving to the strictest: help, version, the command's name, then its
// options.
ParseResult ParseArguments(const QStringList& arguments, const RasterFormatCheck& writes) {
  if (arguments.isEmpty()) return Wrong(QStringLiteral("No command given"), std::nullopt);
  const QString& first = arguments.front();
  if (IsHelp(first) || first == QLatin1String("help")) {
    Invocation run{Action::kHelp, std::nullopt, {}, {}, {}};
    // An unknown name, as in "help foo", leaves the command empty and so asks for the general help
    // instead of failing.
    if (first == QLatin1String("help") && arguments.size() > 1) run.command = CommandNamed(arguments[1]);
    return ParseResult{run, {}, std::nullopt};
  }
  if (first == QLatin1String("--version")) return ParseResult{Invocation{Action::kVersion, std::nullopt, {}, {}, {}}, {}, {}};
  const std::optional<Command> command = CommandNamed(first);
  if (!command) {
    return Wrong(first.startsWith(QLatin1Char('-')) ? QStringLiteral("The command comes first, before %1").arg(first)
                                                   : QStringLiteral("There is no command \"%1\"").arg(first),
                 std::nullopt);
  }

  Invocation run;
  run.command = command;
  const QStringList rest = arguments.mid(1);
  // Without a "--" this is the end of the list. What follows "--" is not searched for help or
  // version, so "inspect -- --help" names a file.
  const auto options_end = std::find(rest.begin(), rest.end(), QLatin1String("--"));
  // This runs before the parser so that help wins over any mistake in the options. It looks at
  // plain arguments, so "-o --help" asks for help too, and help beats --version when both are
  // given.
  if (std::any_of(rest.begin(), options_end, IsHelp)) {
    run.action = Action::kHelp;
    return ParseResult{run, {}, command};
  }
  if (std::find(rest.begin(), options_end, QLatin1String("--version")) != options_end) {
    run.action = Action::kVersion;
    return ParseResult{run, {}, command};
  }

  QCommandLineParser parser;
  AddOptions(parser, *command);
  // The parser takes the program's name first, as in argv.
  if (!parser.parse(QStringList{QStringLiteral("skyloom-cli")} + rest)) {
    // The names come without dashes, and Shown puts them back. Only the first unknown option is
    // reported; other mistakes, such as a missing value, use the parser's own sentence.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) return Wrong(QStringLiteral("%1 has no option %2").arg(first, Shown(unknown.front())), command);
    return Wrong(save::InMessageStyle(parser.errorText()), command);
  }

  std::optional<QString> error;
  // Only the chosen command's options are filled; the other two sets keep their defaults.
  switch (*command) {
    case Command::kConvert:
      error = ReadConvert(parser, run.convert);
      break;
    case Command::kInspect:
      error = ReadInspect(parser, run.inspect);
      break;
    case Command::kRender:
      error = ReadRender(parser, writes, run.render);
      break;
  }
  // A refused line may have filled part of `run`. Wrong does not pass it on, so half-read options
  // never reach a command.
  if (error) return Wrong(*error, command);
  return ParseResult{run, {}, command};
}

}  // namespace skyloom::cli
