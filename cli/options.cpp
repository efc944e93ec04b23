#include "cli/options.h"

#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <functional>
#include <vector>

namespace skyloom::cli {
namespace {

// One option of a command. `apply` stores the value (empty for a switch) and returns an error
// sentence, or nothing.
struct OptionRule {
  QChar short_name;  // null when there is none
  QString long_name;
  bool takes_value = false;
  std::function<std::optional<QString>(Invocation&, const QString&)> apply;
};

std::optional<Command> CommandNamed(const QString& name) {
  if (name == QLatin1String("convert")) return Command::kConvert;
  if (name == QLatin1String("inspect")) return Command::kInspect;
  if (name == QLatin1String("render")) return Command::kRender;
  return std::nullopt;
}

std::optional<QString> StoreNumber(int& target, const QString& value, const QString& option, int least, int most) {
  bool is_number = false;
  const int number = value.toInt(&is_number);
  if (!is_number || number < least || number > most) {
    return QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(option).arg(least).arg(most).arg(value);
  }
  target = number;
  return std::nullopt;
}

std::optional<QString> StorePath(QString& target, const QString& value, const QString& option) {
  if (value.isEmpty()) return QStringLiteral("%1 takes a file name, not an empty one").arg(option);
  if (!target.isEmpty()) return QStringLiteral("%1 is given twice").arg(option);
  target = value;
  return std::nullopt;
}

std::vector<OptionRule> OptionsOf(Command command) {
  switch (command) {
    case Command::kConvert:
      return {
          {QChar('o'), QStringLiteral("output"), true,
           [](Invocation& run, const QString& v) { return StorePath(run.convert.output, v, QStringLiteral("-o")); }},
          {QChar('d'), QStringLiteral("directory"), true,
           [](Invocation& run, const QString& v) { return StorePath(run.convert.folder, v, QStringLiteral("-d")); }},
          {QChar('j'), QStringLiteral("jobs"), true,
           [](Invocation& run, const QString& v) {
             return StoreNumber(run.convert.jobs, v, QStringLiteral("-j"), 1, kMostJobs);
           }},
          {QChar(), QStringLiteral("trace-samples"), true,
           [](Invocation& run, const QString& v) {
             return StorePath(run.convert.sampling_trace_path, v, QStringLiteral("--trace-samples"));
           }},
          {QChar(), QStringLiteral("trace-file"), true,
           [](Invocation& run, const QString& v) {
             return StorePath(run.convert.file_trace_path, v, QStringLiteral("--trace-file"));
           }},
      };
    case Command::kInspect:
      return {
          {QChar(), QStringLiteral("trace"), false,
           [](Invocation& run, const QString&) -> std::optional<QString> {
             run.inspect.output = InspectOutput::kFileTrace;
             return std::nullopt;
           }},
      };
    case Command::kRender:
      return {
          {QChar('o'), QStringLiteral("output"), true,
           [](Invocation& run, const QString& v) { return StorePath(run.render.output, v, QStringLiteral("-o")); }},
          {QChar(), QStringLiteral("wireframe"), false,
           [](Invocation& run, const QString&) -> std::optional<QString> {
             run.render.wireframe = Wireframe::kShown;
             return std::nullopt;
           }},
          {QChar(), QStringLiteral("scale"), true,
           [](Invocation& run, const QString& v) {
             return StoreNumber(run.render.scale, v, QStringLiteral("--scale"), 1, kLargestScale);
           }},
      };
  }
  return {};
}

std::optional<QString> CheckConvert(const ConvertOptions& options) {
  if (options.pictures.isEmpty()) return QStringLiteral("convert needs at least one picture");
  if (!options.output.isEmpty() && !options.folder.isEmpty()) return QStringLiteral("-o and -d cannot be used together");
  if (!options.output.isEmpty() && options.pictures.size() > 1) {
    return QStringLiteral("-o names the output of one picture, but %1 are given; use -d for several")
        .arg(options.pictures.size());
  }
  if (options.pictures.count(QLatin1String(kStandardStream)) > 1) {
    return QStringLiteral("standard input (-) can be read only once");
  }
  if (options.pictures.contains(QLatin1String(kStandardStream)) && options.output.isEmpty()) {
    return QStringLiteral("a picture from standard input (-) needs -o to name its output");
  }
  const bool traced = !options.sampling_trace_path.isEmpty() || !options.file_trace_path.isEmpty();
  if (traced && options.pictures.size() > 1) {
    return QStringLiteral("--trace-samples and --trace-file are for one picture, but %1 are given")
        .arg(options.pictures.size());
  }
  int to_standard_output = 0;
  for (const QString* path : {&options.output, &options.sampling_trace_path, &options.file_trace_path}) {
    if (*path == QLatin1String(kStandardStream)) ++to_standard_output;
  }
  if (to_standard_output > 1) return QStringLiteral("only one output can go to standard output (-)");
  return std::nullopt;
}

std::optional<QString> CheckRender(RenderOptions& options, const QStringList& files) {
  if (files.size() != 1) {
    return files.isEmpty() ? QStringLiteral("render needs a background file")
                           : QStringLiteral("render takes one background file, but %1 are given").arg(files.size());
  }
  options.file = files.front();
  if (options.output.isEmpty()) return QStringLiteral("render needs -o to name the picture it writes");
  const QByteArray suffix = QFileInfo(options.output).suffix().toLower().toLatin1();
  if (suffix == "svg") {
    options.kind = PictureKind::kSvg;
    return std::nullopt;
  }
  if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix)) {
    return QStringLiteral("cannot tell the picture format of %1 from its suffix; use .png or .svg").arg(options.output);
  }
  options.kind = PictureKind::kRaster;
  options.raster_format = suffix;
  return std::nullopt;
}

// An option as written: "--name", "--name=value", "-n" or "-nvalue".
struct OptionToken {
  const OptionRule* rule = nullptr;  // none for an unknown option
  QString shown;                     // the option without its value, for messages
  std::optional<QString> attached_value;
};

OptionToken Identify(const QString& argument, const std::vector<OptionRule>& rules) {
  OptionToken token;
  if (argument.startsWith(QLatin1String("--"))) {
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
    token.shown = QStringLiteral("--") + name;
    for (const OptionRule& candidate : rules) {
      if (candidate.long_name == name) token.rule = &candidate;
    }
    if (equals >= 0) token.attached_value = argument.mid(equals + 1);
    return token;
  }
  token.shown = argument.left(2);
  for (const OptionRule& candidate : rules) {
    if (!candidate.short_name.isNull() && candidate.short_name == argument[1]) token.rule = &candidate;
  }
  if (argument.size() > 2) token.attached_value = argument.mid(2);
  return token;
}

ParseResult Wrong(const QString& sentence, std::optional<Command> command) {
  return ParseResult{std::nullopt, sentence, command};
}

bool IsHelp(const QString& argument) {
  return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

}  // namespace

ParseResult ParseArguments(const QStringList& arguments) {
  if (arguments.isEmpty()) return Wrong(QStringLiteral("no command given"), std::nullopt);
  const QString& first = arguments.front();
  if (IsHelp(first) || first == QLatin1String("help")) {
    Invocation run{Action::kHelp, std::nullopt, {}, {}, {}};
    if (first == QLatin1String("help") && arguments.size() > 1) run.command = CommandNamed(arguments[1]);
    return ParseResult{run, {}, std::nullopt};
  }
  if (first == QLatin1String("--version")) return ParseResult{Invocation{Action::kVersion, std::nullopt, {}, {}, {}}, {}, {}};
  const std::optional<Command> command = CommandNamed(first);
  if (!command) {
    return Wrong(first.startsWith(QLatin1Char('-')) ? QStringLiteral("the command comes first, before %1").arg(first)
                                                   : QStringLiteral("there is no command \"%1\"").arg(first),
                 std::nullopt);
  }

  Invocation run;
  run.command = command;
  const QStringList rest = arguments.mid(1);
  if (std::any_of(rest.begin(), rest.end(), IsHelp)) {
    run.action = Action::kHelp;
    return ParseResult{run, {}, command};
  }
  if (rest.contains(QLatin1String("--version"))) {
    run.action = Action::kVersion;
    return ParseResult{run, {}, command};
  }

  const std::vector<OptionRule> rules = OptionsOf(*command);
  QStringList positional;
  bool options_ended = false;
  for (qsizetype k = 0; k < rest.size(); ++k) {
    const QString& argument = rest[k];
    if (options_ended || argument == QLatin1String(kStandardStream) || !argument.startsWith(QLatin1Char('-'))) {
      positional.append(argument);
      continue;
    }
    if (argument == QLatin1String("--")) {
      options_ended = true;
      continue;
    }
    const OptionToken token = Identify(argument, rules);
    if (!token.rule) return Wrong(QStringLiteral("%1 has no option %2").arg(first, token.shown), command);
    if (token.attached_value && !token.rule->takes_value) {
      return Wrong(QStringLiteral("%1 takes no value").arg(token.shown), command);
    }
    QString value = token.attached_value.value_or(QString());
    if (token.rule->takes_value && !token.attached_value) {
      if (k + 1 >= rest.size()) return Wrong(QStringLiteral("%1 needs a value").arg(token.shown), command);
      value = rest[++k];
    }
    if (auto error = token.rule->apply(run, value)) return Wrong(*error, command);
  }

  std::optional<QString> error;
  switch (*command) {
    case Command::kConvert:
      run.convert.pictures = positional;
      error = CheckConvert(run.convert);
      break;
    case Command::kInspect:
      run.inspect.files = positional;
      if (run.inspect.files.isEmpty()) error = QStringLiteral("inspect needs at least one background file");
      break;
    case Command::kRender:
      error = CheckRender(run.render, positional);
      break;
  }
  if (error) return Wrong(*error, command);
  return ParseResult{run, {}, command};
}

}  // namespace skyloom::cli
