/*
 * Turns the arguments into one StartRequest and supplies the help and version texts. Reading
 * neither prints nor exits: errors too come back in the request, for the caller to act on. The
 * outcomes are ranked: help, version, a parse error, more than one picture, and last a plain start
 * with or without a picture.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "save/failure.h"

namespace skyloom::app {
namespace {

const char kHelp[] = R"(Usage: skyloom [PICTURE]

Turns a picture into a background file for a game. Load Image shows a picture stretched over the
640 x 480 picture area, Create Background samples it into a triangle mesh whose black parts become
holes, and Save Background writes that mesh as a .BTG file.

PICTURE is opened at start, as Load Image opens it once the window is shown; a picture that cannot
be loaded is reported in a message, and the built-in galaxy stays in the picture area. Without it
Skyloom starts with the built-in galaxy.

Options:
  -h, --help       this help
  -v, --version    the version

Qt's own options, such as -platform NAME, are also accepted. The window's place and size are kept
in ~/.config/Skyloom/Skyloom.conf. skyloom-cli converts pictures without a window.
)";

}  // namespace

StartRequest ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // -bogus is one unknown option, not five unknown letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The empty descriptions are never shown, as the help text is kHelp and not one built by the
  // parser.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("PICTURE"), QString());

  StartRequest request;
  // parse() only reports failure, where process() would print and exit. Known options still count
  // as set after an unknown one, so "--bogus --help" gives help.
  const bool parsed = parser.parse(arguments);
  // Asked for help or the version, the rest of the line does not matter.
  if (parser.isSet(help)) {
    request.action = StartRequest::Action::kHelp;
  } else if (parser.isSet(version)) {
    request.action = StartRequest::Action::kVersion;
  } else if (!parsed) {
    request.action = StartRequest::Action::kUsageError;
    request.usage_error = save::InMessageStyle(parser.errorText());
  } else if (parser.positionalArguments().size() > 1) {
    request.action = StartRequest::Action::kUsageError;
    request.usage_error = QStringLiteral("Skyloom opens one picture at a time, not %1")
                              .arg(parser.positionalArguments().size());
  } else if (parser.positionalArguments().size() == 1) {
    // Load Image names the picture by its absolute path; so does the image box after a start with one.
    request.picture = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
  }
  // Without a picture the request keeps its defaults: kStart and an empty path.
  return request;
}

QString HelpText() { return QString::fromUtf8(kHelp); }

// SKYLOOM_VERSION has to be a string literal, since the compiler joins it to its neighbours.
QString VersionText() { return QStringLiteral("skyloom " SKYLOOM_VERSION "\n"); }

}  // namespace skyloom::app
