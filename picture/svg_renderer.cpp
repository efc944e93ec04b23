#include "picture/svg_renderer.h"

#include <QString>

#include <filesystem>
#include <string>
#include <system_error>

#include "picture/shared_library.h"

namespace skyloom::picture {
namespace {

// Where the module lies for the running program: relative to the program's own file, as installed; in the
// build tree, the module built there, unless an installation staged inside the tree has its own.
std::string ModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the program's own path there is no installation to look in; a name without a folder would be
  // looked for along the library path instead, so the module counts as missing.
  if (error) return "/proc/self/exe/" SKYLOOM_SVG_RENDERER_FROM_PROGRAMS;
  const std::filesystem::path installed = (program.parent_path() / SKYLOOM_SVG_RENDERER_FROM_PROGRAMS).lexically_normal();
  const std::string build_tree = SKYLOOM_BUILD_TREE "/";
  if (program.string().starts_with(build_tree) && !std::filesystem::exists(installed, error)) {
    return SKYLOOM_BUILT_SVG_RENDERER;
  }
  return installed.string();
}

struct LoadedRenderer {
  LoadedRenderer() { file.Resolve(draw, "SkyloomDrawSvg"); }

  SharedLibrary file{ModulePath()};
  DrawSvgFunction draw = nullptr;
};

const LoadedRenderer& Loaded() {
  static const LoadedRenderer loaded;
  return loaded;
}

}  // namespace

DrawSvgFunction LoadSvgRenderer() {
  const LoadedRenderer& renderer = Loaded();
  return renderer.file.IsComplete() ? renderer.draw : nullptr;
}

LoadError MissingSvgRenderer() {
  const SharedLibrary& file = Loaded().file;
  const QString detail = QString::fromLocal8Bit(file.Problem());
  return {LoadFailure::kMissingLibrary,
          file.IsOpen() ? QStringLiteral("SVG pictures cannot be drawn: the SVG renderer of this installation is not "
                                         "this program's (%1)")
                              .arg(detail)
                        : QStringLiteral("SVG pictures cannot be drawn: the SVG renderer of this installation is "
                                         "missing (%1)")
                              .arg(detail)};
}

}  // namespace skyloom::picture
