// skyloom-svg-draw WIDTH HEIGHT: the program the SVG decoder starts to draw one drawing with librsvg (see
// svg_renderer.h). Reads the drawing's text from standard input to its end, draws it over a transparent
// WIDTH x HEIGHT canvas with its view box stretched to it, and writes to standard output one of:
//   'U' and librsvg's reason: librsvg cannot read the drawing;
//   'R' and librsvg's reason: librsvg stopped drawing it (one of its limits, or memory);
//   'D', the width and height the drawing states in pixels (two 32-bit integers in this machine's order, 0
//   where it states none) and the canvas, premultiplied ARGB a row at a time, top to bottom.
// A reason is at most kMostReason bytes of UTF-8.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMostReason = 1024;

bool ReadAll(int file, std::vector<char>* text) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(file, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text->insert(text->end(), buffer, buffer + got);
  }
}

bool WriteAll(int file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = write(file, bytes, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

int Answer(char kind, const GError* error) {
  std::string reason = error != nullptr && error->message != nullptr ? error->message : "";
  if (reason.size() > kMostReason) reason.resize(kMostReason);
  return WriteAll(STDOUT_FILENO, &kind, 1) && WriteAll(STDOUT_FILENO, reason.data(), reason.size()) ? 0 : 3;
}

// What of the drawing is stretched over the canvas, in its own units: its view box; else the width and
// height it states, in pixels; else nothing, and it is drawn a unit to the pixel, as a browser draws it in a
// frame of the canvas's size.
struct Stretch {
  bool stretched = false;
  double width = 0;
  double height = 0;
};

Stretch StretchOf(RsvgHandle* handle, double* stated_width, double* stated_height) {
  gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle view_box{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height, &has_view_box, &view_box);
  double pixels_wide = 0, pixels_high = 0;
  const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &pixels_wide, &pixels_high) &&
                     pixels_wide > 0 && pixels_high > 0;
  Stretch stretch;
  if (has_view_box && view_box.width > 0 && view_box.height > 0) {
    stretch = {true, view_box.width, view_box.height};
  } else if (sized) {
    stretch = {true, pixels_wide, pixels_high};
  }
  *stated_width = sized ? pixels_wide : stretch.width;
  *stated_height = sized ? pixels_high : stretch.height;
  return stretch;
}

std::int32_t Pixels(double size) {
  return std::isfinite(size) && size > 0 && size < 1e9 ? std::int32_t(std::lround(size)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlives the program that started it, whatever ended that one.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 3) return 2;
  // The program runs under a limit of address space (see svg_renderer.h). Every thread would reserve an
  // arena of 64 MiB and a stack of 8 MiB of it; librsvg runs its filters on a pool of threads, by default
  // one for each processor, which also keeps several drawings loaded at once from taking every one.
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t thread_defaults;
  if (pthread_attr_init(&thread_defaults) == 0) {
    pthread_attr_setstacksize(&thread_defaults, std::size_t{1} << 20);
    pthread_setattr_default_np(&thread_defaults);
    pthread_attr_destroy(&thread_defaults);
  }
  setenv("RAYON_NUM_THREADS", "4", 1);
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return 2;
  std::vector<char> text;
  if (!ReadAll(STDIN_FILENO, &text)) return 3;
  // No base file: librsvg then refuses every reference but data: addresses, at any depth.
  GInputStream* stream = g_memory_input_stream_new_from_data(text.data(), gssize(text.size()), nullptr);
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  if (handle == nullptr) return Answer('U', error);
  // Lengths in inches, points and millimetres as a browser reads them.
  rsvg_handle_set_dpi(handle, 96);
  double stated_width = 0, stated_height = 0;
  const Stretch stretch = StretchOf(handle, &stated_width, &stated_height);
  cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(canvas) != CAIRO_STATUS_SUCCESS) return 4;
  cairo_t* context = cairo_create(canvas);
  RsvgRectangle viewport{0, 0, double(width), double(height)};
  if (stretch.stretched) {
    // The drawing's own viewport is made as large as what is stretched, so that its preserveAspectRatio has
    // nothing to fit; the canvas's scale stretches it.
    cairo_scale(context, width / stretch.width, height / stretch.height);
    viewport = {0, 0, stretch.width, stretch.height};
  }
  const bool drawn = rsvg_handle_render_document(handle, context, &viewport, &error);
  cairo_destroy(context);
  if (!drawn) return Answer('R', error);
  cairo_surface_flush(canvas);
  const char kind = 'D';
  const std::int32_t stated[2] = {Pixels(stated_width), Pixels(stated_height)};
  bool written = WriteAll(STDOUT_FILENO, &kind, 1) && WriteAll(STDOUT_FILENO, stated, sizeof stated);
  const unsigned char* pixels = cairo_image_surface_get_data(canvas);
  const std::size_t stride = std::size_t(cairo_image_surface_get_stride(canvas));
  for (int y = 0; written && y < height; ++y) {
    written = WriteAll(STDOUT_FILENO, pixels + std::size_t(y) * stride, std::size_t(width) * 4);
  }
  // The program's work is done: the operating system takes back everything at once.
  _exit(written ? 0 : 3);
}
