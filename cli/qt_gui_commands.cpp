#include "cli/qt_gui_commands.h"

#include <QString>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "cli/terminal.h"

namespace skyloom::cli {
namespace {

// Where the module lies for the running program: relative to the program's own file, as installed; in the
// build tree, the one built there, unless an installation staged inside the tree has its own.
std::string ModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "/proc/self/exe/" SKYLOOM_QT_GUI_MODULE_FROM_PROGRAMS;
  const std::filesystem::path installed =
      (program.parent_path() / SKYLOOM_QT_GUI_MODULE_FROM_PROGRAMS).lexically_normal();
  if (program.string().starts_with(SKYLOOM_BUILD_TREE "/") && !std::filesystem::exists(installed, error)) {
    return SKYLOOM_BUILT_QT_GUI_MODULE;
  }
  return installed.string();
}

struct Module {
  RunWithQtGuiFunction* run = nullptr;
  QtGuiWritesFunction* writes = nullptr;
  QString problem;  // why it cannot be used, naming the file; empty when it can
};

// Opened once, when first needed, and kept until the program ends.
const Module& OpenedModule() {
  static const Module module = [] {
    Module opened;
    const std::string path = ModulePath();
    // Local, so that the module's copies of the program's code never stand in for the program's own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      opened.run = reinterpret_cast<RunWithQtGuiFunction*>(dlsym(handle, kRunWithQtGui));
      opened.writes = reinterpret_cast<QtGuiWritesFunction*>(dlsym(handle, kQtGuiWrites));
    }
    if (opened.run == nullptr || opened.writes == nullptr) {
      const char* reason = dlerror();
      opened.problem = QString::fromLocal8Bit(reason != nullptr ? reason : path.c_str());
    }
    return opened;
  }();
  return module;
}

}  // namespace

ExitStatus RunWithQtGui(const Invocation& run) {
  const Module& module = OpenedModule();
  if (!module.problem.isEmpty()) {
    PrintError(QStringLiteral("This command needs the program's Qt Gui module, which cannot be opened (%1)")
                   .arg(module.problem));
    return ExitStatus::kFailed;
  }
  return static_cast<ExitStatus>(module.run(&run));
}

bool QtGuiWrites(const QByteArray& suffix) {
  const Module& module = OpenedModule();
  return module.problem.isEmpty() && module.writes(&suffix);
}

}  // namespace skyloom::cli
