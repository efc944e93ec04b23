/*
 * Opens the Qt image module once per process, on first need, and keeps either its function table
 * or the failure, which the error message is then built from.
 */
#include "picture/formats/qt/qt_readers.h"

#include "picture/libraries/installation_file.h"
#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

struct OpenedModule {
  OpenedModule();

  // Members are initialised in declaration order, so the path must stay ahead of the library
  // opened from it.
  std::string path = InstallationFile(SKYLOOM_QT_READERS_FROM_PROGRAMS, SKYLOOM_BUILT_QT_READERS);
  SharedLibrary file{path};
  const QtReaders* readers = nullptr;
};

OpenedModule::OpenedModule() {
  QtReadersEntry* entry = nullptr;
  file.Resolve(entry, kQtReadersSymbol);
  // The module answers null on a version or table size mismatch, so `readers` can be null although
  // the symbol was found.
  if (entry != nullptr) readers = entry(SKYLOOM_VERSION, sizeof(QtReaders));
}

const OpenedModule& Opened() {
  // Initialisation of a local static is thread-safe and runs once, so a failed opening is not
  // retried.
  static const OpenedModule opened;
  return opened;
}

}  // namespace

const QtReaders* LoadQtReaders() { return Opened().readers; }

LoadError MissingQtReaders() {
  const OpenedModule& opened = Opened();
  // Meant for after LoadQtReaders gave null: a complete library then means its entry refused this
  // program.
  const QString reason = opened.file.IsComplete() ? QStringLiteral("%1 is of another version of the program")
                                                        .arg(QString::fromStdString(FileToOpen(opened.path)))
                                                  : QString::fromLocal8Bit(opened.file.Problem());
  return {LoadFailure::kMissingLibrary,
          QStringLiteral("Pictures read by Qt's image readers cannot be loaded: the Qt image module of this "
                         "installation cannot be used (%1)")
              .arg(reason)};
}

}  // namespace skyloom::picture
