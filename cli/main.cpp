/*
 * Turns the process's arguments into an exit status. ParseArguments sorts them into a usage error,
 * a request for help or version text, or a command to run. main reports the first on standard
 * error, prints the second through PrintText and hands the third to Run; whichever way is taken,
 * the outcome becomes the one status the process returns.
 */
#include <QCoreApplication>
#include <QStringList>

#include <new>

#include "cli/convert_command.h"
#include "cli/help_text.h"
#include "cli/inspect_command.h"
#include "cli/options.h"
#include "cli/qt_gui_commands.h"
#include "cli/render_command.h"
#include "cli/terminal.h"

using skyloom::cli::Action;
using skyloom::cli::Command;
using skyloom::cli::ExitStatus;

namespace {

// Precondition: run.command is set, because it is dereferenced unchecked. ParseArguments sets it
// whenever the action is kRun.
ExitStatus Run(const skyloom::cli::Invocation& run) {
  switch (*run.command) {
    case Command::kConvert:
      return skyloom::cli::RunConvert(run.convert);
    case Command::kInspect:
      return skyloom::cli::RunInspect(run.inspect);
    case Command::kRender:
      return skyloom::cli::RenderNeedsQtGui(run.render) ? skyloom::cli::RunWithQtGui(run)
                                                       : skyloom::cli::RunRender(run.render);
  }
  return ExitStatus::kUsage;
}

// A reported write or flush failure makes even --help exit with 1, not 0.
ExitStatus PrintText(const QString& text) {
  const auto failure = skyloom::cli::WriteAndFlushStandardOutput(text.toStdString());
  if (!failure) return ExitStatus::kSuccess;
  skyloom::cli::PrintFailure({}, *failure);
  return ExitStatus::kFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Pictures are decoded and drawn in memory only; no display is ever needed.
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);

  const skyloom::cli::ParseResult parsed = skyloom::cli::ParseArguments(arguments, skyloom::cli::QtGuiWrites);
  // Keeps this value on a usage error; the other ways replace it.
  ExitStatus status = ExitStatus::kUsage;
  if (!parsed.invocation) {
    skyloom::cli::PrintError(parsed.usage_error);
    skyloom::cli::PrintToStandardError(skyloom::cli::HelpHint(parsed.command));
  } else if (parsed.invocation->action == Action::kHelp) {
    status = PrintText(skyloom::cli::HelpText(parsed.invocation->command));
  } else if (parsed.invocation->action == Action::kVersion) {
    status = PrintText(skyloom::cli::VersionText());
  } else {
    // Every allocation a file's stated size drives is checked first; one the system still refuses
    // ends the command with a sentence, not an abort.
    try {
      status = Run(*parsed.invocation);
    } catch (const std::bad_alloc&) {
      skyloom::cli::PrintError(QStringLiteral("There is not enough memory to finish the command"));
      status = ExitStatus::kFailed;
    }
  }
  return static_cast<int>(status);
}
