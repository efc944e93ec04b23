#include "picture/raw_library.h"

#include <optional>

#include "picture/shared_library.h"

namespace skyloom::picture {
namespace {

// The file under the name the build linked against, and its functions once every one is found.
struct LoadedRaw {
  LoadedRaw();

  SharedLibrary file{SKYLOOM_LIBRAW_SONAME};
  std::optional<RawLibrary> functions;
};

LoadedRaw::LoadedRaw() {
  RawLibrary raw{};
#define SKYLOOM_RESOLVE(name) file.Resolve(raw.name, #name);
  SKYLOOM_RAW_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
  if (file.IsComplete()) functions = raw;
}

const LoadedRaw& Loaded() {
  static const LoadedRaw loaded;
  return loaded;
}

}  // namespace

const RawLibrary* LoadRawLibrary() {
  const LoadedRaw& raw = Loaded();
  return raw.functions ? &*raw.functions : nullptr;
}

LoadError MissingRawLibrary() {
  return MissingLibrary(QStringLiteral("Camera raw"), QStringLiteral("LibRaw"), Loaded().file);
}

}  // namespace skyloom::picture
