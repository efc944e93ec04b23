#include "picture/turbojpeg_library.h"

#include <optional>

#include "picture/shared_library.h"

namespace skyloom::picture {
namespace {

// The file under the name the build linked against, and its functions once every one is found.
struct LoadedTurboJpeg {
  LoadedTurboJpeg();

  SharedLibrary file{SKYLOOM_TURBOJPEG_SONAME};
  std::optional<TurboJpegLibrary> functions;
};

LoadedTurboJpeg::LoadedTurboJpeg() {
  TurboJpegLibrary turbo{};
#define SKYLOOM_RESOLVE(name) file.Resolve(turbo.name, #name);
  SKYLOOM_TURBOJPEG_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
  if (file.IsComplete()) functions = turbo;
}

const LoadedTurboJpeg& Loaded() {
  static const LoadedTurboJpeg loaded;
  return loaded;
}

}  // namespace

const TurboJpegLibrary* LoadTurboJpegLibrary() {
  const LoadedTurboJpeg& turbo = Loaded();
  return turbo.functions ? &*turbo.functions : nullptr;
}

LoadError MissingTurboJpegLibrary() {
  return MissingLibrary(QStringLiteral("Camera raw"), QStringLiteral("TurboJPEG"), Loaded().file);
}

}  // namespace skyloom::picture
