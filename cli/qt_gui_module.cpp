// The module of the commands that need Qt Gui (see qt_gui_commands.h), opened by skyloom-cli.

#include <QBuffer>
#include <QImageWriter>

#include <new>
#include <type_traits>

#include "cli/qt_gui_commands.h"
#include "cli/render_command.h"
#include "cli/render_qt_gui.h"
#include "cli/terminal.h"

namespace {

using skyloom::cli::Command;
using skyloom::cli::ExitStatus;

// Only render asks for the module; every other command runs in the program.
ExitStatus Run(const skyloom::cli::Invocation& run) {
  if (*run.command != Command::kRender) return ExitStatus::kUsage;
  return skyloom::cli::RunRender(run.render, &skyloom::cli::kRenderQtGui);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int skyloom_cli_run_with_qt_gui(
    const skyloom::cli::Invocation* run) noexcept {
  static_assert(std::is_same_v<decltype(skyloom_cli_run_with_qt_gui), skyloom::cli::RunWithQtGuiFunction>);
  // As in the program's main: an allocation the system refuses ends the command with a sentence.
  try {
    return static_cast<int>(Run(*run));
  } catch (const std::bad_alloc&) {
    skyloom::cli::PrintError(QStringLiteral("There is not enough memory to finish the command"));
    return static_cast<int>(ExitStatus::kFailed);
  }
}

extern "C" __attribute__((visibility("default"))) bool skyloom_cli_qt_gui_writes(const QByteArray* suffix) noexcept {
  static_assert(std::is_same_v<decltype(skyloom_cli_qt_gui_writes), skyloom::cli::QtGuiWritesFunction>);
  // Asked by name, so that Qt loads no other writer (listing them all would load every picture plugin).
  QBuffer nowhere;
  QImageWriter writer(&nowhere, *suffix);
  return writer.canWrite();
}
