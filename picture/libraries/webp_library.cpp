/*
 * Joins functions from two shared libraries into one table, which exists only if neither library
 * lacks anything. The local table starts with null pointers and is copied into the optional after
 * every lookup has run, so callers never see a half-filled one. The static holder also keeps both
 * library objects, whose problem texts the error report needs later.
 */
#include "picture/libraries/webp_library.h"

#include <optional>

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// The files under the names the build linked against, and their functions once every one is found.
struct LoadedWebp {
  LoadedWebp();

  SharedLibrary decoder{SKYLOOM_LIBWEBP_SONAME};
  SharedLibrary demux{SKYLOOM_LIBWEBPDEMUX_SONAME};
  std::optional<WebpLibrary> functions;
};

LoadedWebp::LoadedWebp() {
  WebpLibrary webp{};
#define SKYLOOM_RESOLVE_DECODER(name) decoder.Resolve(webp.name, #name);
#define SKYLOOM_RESOLVE_DEMUX(name) demux.Resolve(webp.name, #name);
  SKYLOOM_WEBP_FUNCTIONS(SKYLOOM_RESOLVE_DECODER)
  SKYLOOM_WEBP_DEMUX_FUNCTIONS(SKYLOOM_RESOLVE_DEMUX)
#undef SKYLOOM_RESOLVE_DECODER
#undef SKYLOOM_RESOLVE_DEMUX
  if (decoder.IsComplete() && demux.IsComplete()) functions = webp;
}

const LoadedWebp& Loaded() {
  static const LoadedWebp loaded;
  return loaded;
}

}  // namespace

const WebpLibrary* LoadWebpLibrary() {
  const LoadedWebp& webp = Loaded();
  return webp.functions ? &*webp.functions : nullptr;
}

LoadError MissingWebpLibrary() {
  const LoadedWebp& webp = Loaded();
  // The demux library is named only when the decoder library is complete.
  return MissingLibrary(QStringLiteral("WebP"), QStringLiteral("libwebp"),
                        webp.decoder.IsComplete() ? webp.demux : webp.decoder);
}

}  // namespace skyloom::picture
