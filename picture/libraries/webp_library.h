#pragma once

#include <webp/decode.h>
#include <webp/demux.h>

#include "picture/load_error.h"

namespace skyloom::picture {

// The libwebp functions the WebP decoder calls, one a row; a function added here is looked up with the
// others, with the type libwebp's header gives it, and libwebp counts as missing without it. The header's
// inline wrappers (WebPGetFeatures, WebPInitDecoderConfig, WebPDemux) call the Internal functions with the
// header's ABI version, as the decoder does.
#define SKYLOOM_WEBP_FUNCTIONS(X)   \
  X(WebPGetFeaturesInternal)        \
  X(WebPInitDecoderConfigInternal)  \
  X(WebPDecode)                     \
  X(WebPFreeDecBuffer)              \
  X(WebPIDecode)                    \
  X(WebPIUpdate)                    \
  X(WebPIDecGetRGB)                 \
  X(WebPIDelete)
// And those of libwebpdemux, for an animation's first frame.
#define SKYLOOM_WEBP_DEMUX_FUNCTIONS(X) \
  X(WebPDemuxInternal)                  \
  X(WebPDemuxDelete)                    \
  X(WebPDemuxGetFrame)                  \
  X(WebPDemuxReleaseIterator)

struct WebpLibrary {
#define SKYLOOM_DECLARE(name) decltype(&::name) name;
  SKYLOOM_WEBP_FUNCTIONS(SKYLOOM_DECLARE)
  SKYLOOM_WEBP_DEMUX_FUNCTIONS(SKYLOOM_DECLARE)
#undef SKYLOOM_DECLARE
};

// libwebp and libwebpdemux, opened on the first call from any thread and kept; null when either is not
// installed or lacks a function above, and then `MissingWebpLibrary` says which.
[[nodiscard]] const WebpLibrary* LoadWebpLibrary();
[[nodiscard]] LoadError MissingWebpLibrary();

// The table, for code that runs only once LoadWebpLibrary has given it (a decoder past its check).
[[nodiscard]] inline const WebpLibrary& Webp() {
  const WebpLibrary* webp = LoadWebpLibrary();
  Q_ASSERT(webp != nullptr);
  return *webp;
}

}  // namespace skyloom::picture
