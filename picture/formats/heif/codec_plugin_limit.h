#pragma once

#include <cstdint>

namespace skyloom::picture {

// The most pixels a coded picture may show in the decodes that libheif runs on this thread through the
// program's HEVC and AV1 decoder plugins. libheif 1.15 makes a plugin's decoder without an argument and
// tells it nothing of the decode but whether to be strict (new_decoder(void**) and set_strict_decoding of
// heif_decoder_plugin; heif_decoding_options reach no plugin), so this one value goes beside the call: set
// for as long as the scope lives on the thread that calls heif_decode_image, and read on that thread when
// libheif makes the plugin's decoder. The decodes the program runs itself pass their limit as an argument.
class CodecPluginLimit {
 public:
  explicit CodecPluginLimit(std::uint64_t most_pixels);
  ~CodecPluginLimit();
  CodecPluginLimit(const CodecPluginLimit&) = delete;
  CodecPluginLimit& operator=(const CodecPluginLimit&) = delete;

  // The limit of the innermost scope on this thread; 0, no limit of the program's own, outside every scope.
  [[nodiscard]] static std::uint64_t Current();

 private:
  std::uint64_t previous_;
};

}  // namespace skyloom::picture
