#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/responsive_load.h"
#include "app/startup.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

QStringList ArgumentsOf(int argc, char* argv[]) {
  QStringList arguments;
  for (int index = 0; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
  return arguments;
}

int Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
                           static_cast<size_t>(bytes.size()) &&
                       std::fflush(stream) == 0;
  return written ? 0 : 1;
}

// Qt's own options are single-dash words (-platform, -style, -reverse); until the application object has
// taken them out, a usage error may be one of them.
bool MayHoldQtOptions(const QStringList& arguments) {
  for (const QString& argument : arguments.mid(1)) {
    if (argument.size() > 2 && argument.startsWith(QLatin1Char('-')) && argument.at(1) != QLatin1Char('-')) return true;
  }
  return false;
}

// Without a display Qt aborts with a message that suggests reinstalling; say what is missing instead.
// A platform chosen by the user (offscreen, vnc, ...) needs none.
bool DisplayMissing(const QStringList& arguments) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool chosen_platform = !platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland");
  return !chosen_platform && !arguments.contains(QStringLiteral("-platform")) && qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int ReportUsageError(const QString& error) {
  Print(stderr, QStringLiteral("skyloom: %1\nTry 'skyloom --help'\n").arg(error));
  return kExitUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
  using skyloom::app::StartRequest;
  // --help and --version are answered before the application object exists: they need no display.
  const QStringList arguments = ArgumentsOf(argc, argv);
  const StartRequest early = skyloom::app::ReadCommandLine(arguments);
  if (early.action == StartRequest::Action::kHelp) return Print(stdout, skyloom::app::HelpText());
  if (early.action == StartRequest::Action::kVersion) return Print(stdout, skyloom::app::VersionText());
  if (early.action == StartRequest::Action::kUsageError && !MayHoldQtOptions(arguments)) {
    return ReportUsageError(early.usage_error);
  }

  if (DisplayMissing(arguments)) {
    Print(stderr, QStringLiteral("skyloom: Cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
                                 "set); start it from a desktop session, or in a virtual display with xvfb-run skyloom\n"));
    return kExitNoDisplay;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Skyloom"));
  QApplication::setOrganizationName(QStringLiteral("Skyloom"));
  // Ties the windows to the launcher entry, so that desktops show its icon and name for them.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.skyloom.Skyloom"));
  // Read again without Qt's own options, which the application object has taken out.
  const StartRequest request = skyloom::app::ReadCommandLine(QApplication::arguments());
  if (request.action != StartRequest::Action::kStart) return ReportUsageError(request.usage_error);
  skyloom::app::Startup startup;
  startup.Main(request.picture);
  const int status = QApplication::exec();
  // A cancelled load still reading a pipe or a stalled share may never end, and one still decoding
  // must not meet the libraries' teardown: the program ends without either. The placement is
  // stored by then, and nothing else is left to write.
  if (skyloom::app::AbandonedLoadsRunning() > 0) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
