/*
 * Keeps a pixel limit for each thread; nested scopes save the value they replace and put it back
 * when they end.
 */
#include "picture/formats/heif/codec_plugin_limit.h"

namespace skyloom::picture {
namespace {

thread_local std::uint64_t most_pixels_here = 0;

}  // namespace

CodecPluginLimit::CodecPluginLimit(std::uint64_t most_pixels) : previous_(most_pixels_here) {
  most_pixels_here = most_pixels;
}

CodecPluginLimit::~CodecPluginLimit() { most_pixels_here = previous_; }

std::uint64_t CodecPluginLimit::Current() { return most_pixels_here; }

}  // namespace skyloom::picture
