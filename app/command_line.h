#pragma once

#include <QString>
#include <QStringList>

namespace skyloom::app {

// What the program's arguments ask for. Qt's own options (-platform NAME, -style NAME, ...) are
// taken out by the application object before the arguments are read for a start.
struct StartRequest {
  enum class Action { kStart, kHelp, kVersion, kUsageError };
  Action action = Action::kStart;
  QString picture;        // kStart: the absolute path of the picture to open at start, or empty
  QString usage_error;    // kUsageError: what is wrong, as one sentence without a full stop
};

// Reads arguments (the program's name first, as QCoreApplication::arguments() gives them). Needs no
// application object, so --help and --version can be answered before any display is opened.
[[nodiscard]] StartRequest ReadCommandLine(const QStringList& arguments);

// The text of --help and of --version, each ending with a newline.
[[nodiscard]] QString HelpText();
[[nodiscard]] QString VersionText();

}  // namespace skyloom::app
