// The page's WebAssembly module: the window's state (the picture area, the mesh store, the counters)
// and its commands, called from skyloom.js. Every text it hands over is NUL-terminated UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <utility>
#include <vector>

#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "mesh/create_background.h"
#include "mesh/mesh_store.h"
#include "mesh/picture_and_grid.h"
#include "mesh/raster_surface.h"
#include "trace/trace_sink.h"
#include "web/area_picture.h"
#include "web/jpeg_picture.h"
#include "web/picture_header.h"

#define SKYLOOM_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace skyloom::web {
namespace {

// Where the window lays out its picture area; only offsets from it reach the mesh.
constexpr mesh::Point kImage1TopLeft{8, 104};

class CounterTexts final : public mesh::CounterBoxes {
 public:
  void SetText(mesh::Counter box, std::string_view text) override {
    (box == mesh::Counter::kVertices ? vertices : polygons) = std::string(text);
  }
  std::string vertices = "Vertices:";
  std::string polygons = "Polygons:";
};

// The window's state for the page's whole life. Nobody reads the hidden trace lists here, so their
// lines are not made.
struct Window {
  mesh::MeshStore store;
  mesh::RasterSurface surface{kImage1TopLeft};
  CounterTexts counters;
  trace::NoTrace no_trace;
  AreaPicture loading;
  struct Free {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<unsigned char[], Free> file;
  std::size_t file_size = 0;
  PictureHeader header;
  std::string sentence;  // the last refusal
  std::vector<unsigned char> displayed_rgba;
  std::vector<std::byte> saved;
};

Window& TheWindow() {
  static Window window;
  return window;
}

std::uint32_t Address(const void* pointer) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)); }

// 0 when done; otherwise 1 and the sentence kept for skyloom_sentence.
int Refuse(const std::optional<std::string>& refusal) {
  if (!refusal) return 0;
  TheWindow().sentence = *refusal;
  return 1;
}

}  // namespace
}  // namespace skyloom::web

using skyloom::web::Address;
using skyloom::web::TheWindow;

// Room for a picture file of `bytes` bytes; 0 when there is no memory for it.
SKYLOOM_EXPORT(skyloom_file_room) std::uint32_t skyloom_file_room(std::uint32_t bytes) {
  auto& window = TheWindow();
  window.file.reset(static_cast<unsigned char*>(std::malloc(bytes == 0 ? 1 : bytes)));
  window.file_size = window.file == nullptr ? 0 : bytes;
  return Address(window.file.get());
}

// Reads the header of the file written at skyloom_file_room: its format (0 for none the page reads,
// 1 PNG, 2 JPEG, 3 GIF, 4 BMP), then its size and orientation through the functions below.
SKYLOOM_EXPORT(skyloom_read_header) int skyloom_read_header() {
  auto& window = TheWindow();
  window.header = skyloom::web::ReadPictureHeader({window.file.get(), window.file_size});
  return static_cast<int>(window.header.format);
}
SKYLOOM_EXPORT(skyloom_header_width) double skyloom_header_width() { return double(TheWindow().header.width); }
SKYLOOM_EXPORT(skyloom_header_height) double skyloom_header_height() { return double(TheWindow().header.height); }
SKYLOOM_EXPORT(skyloom_header_orientation) int skyloom_header_orientation() { return TheWindow().header.orientation; }

// 0 when a picture of the header's size may be decoded, 1 with the sentence that refuses it. The file
// is let go either way: only its header was needed.
SKYLOOM_EXPORT(skyloom_check_size) int skyloom_check_size() {
  auto& window = TheWindow();
  const auto file_bytes = static_cast<std::int64_t>(window.file_size);
  window.file.reset();
  window.file_size = 0;
  if (window.header.cut_short) {
    return skyloom::web::Refuse("The file is truncated: the PNG data ends before the picture does");
  }
  return skyloom::web::Refuse(skyloom::web::AreaPicture::Refusal(window.header.width, window.header.height,
                                                                 window.header.orientation, file_bytes));
}

// Decodes the JPEG file written at skyloom_file_room in the module, as the desktop does, and shows it in
// the picture area without the marks of an earlier Create Background; 0, or 1 with the sentence that
// refuses it, the picture area as it was. The file is let go either way.
SKYLOOM_EXPORT(skyloom_show_jpeg) int skyloom_show_jpeg() {
  auto& window = TheWindow();
  auto decoded = skyloom::web::DecodeJpegFile({window.file.get(), window.file_size});
  window.file.reset();
  window.file_size = 0;
  if (auto* sentence = std::get_if<std::string>(&decoded)) return skyloom::web::Refuse(*sentence);
  window.surface.SetSharedPicture(std::move(std::get<0>(decoded)));
  return 0;
}

// Starts the stored picture the browser decoded; 0, or 1 with the sentence that refuses it.
SKYLOOM_EXPORT(skyloom_begin_picture) int skyloom_begin_picture(int width, int height, int orientation) {
  return skyloom::web::Refuse(TheWindow().loading.Begin(width, height, orientation));
}
SKYLOOM_EXPORT(skyloom_row_room) std::uint32_t skyloom_row_room(int count) {
  return Address(TheWindow().loading.RowRoom(count));
}
SKYLOOM_EXPORT(skyloom_add_rows) void skyloom_add_rows(int count) { TheWindow().loading.AddRows(count); }

// Shows the finished picture in the picture area, without the marks of an earlier Create Background; 0,
// or 1 with the sentence that refuses it, the picture area as it was.
SKYLOOM_EXPORT(skyloom_show_picture) int skyloom_show_picture() {
  auto& window = TheWindow();
  auto area = window.loading.Finish();
  if (area == nullptr) return skyloom::web::Refuse("There is not enough memory to decode the picture");
  window.surface.SetSharedPicture(std::move(area));
  return 0;
}

SKYLOOM_EXPORT(skyloom_sentence) std::uint32_t skyloom_sentence() { return Address(TheWindow().sentence.c_str()); }

// The Create Background command.
SKYLOOM_EXPORT(skyloom_create_background) void skyloom_create_background() {
  auto& window = TheWindow();
  skyloom::mesh::CreateBackground(window.store, window.surface, window.no_trace, window.counters);
}
SKYLOOM_EXPORT(skyloom_vertex_counter) std::uint32_t skyloom_vertex_counter() {
  return Address(TheWindow().counters.vertices.c_str());
}
SKYLOOM_EXPORT(skyloom_polygon_counter) std::uint32_t skyloom_polygon_counter() {
  return Address(TheWindow().counters.polygons.c_str());
}

// What the picture area shows now, dots and wireframe included: 640 x 480 pixels of red, green, blue
// and alpha bytes, as a canvas takes them.
SKYLOOM_EXPORT(skyloom_displayed) std::uint32_t skyloom_displayed() {
  auto& window = TheWindow();
  const std::span<const skyloom::mesh::RasterSurface::Pixel> shown = window.surface.Displayed();
  window.displayed_rgba.resize(shown.size() * 4);
  unsigned char* out = window.displayed_rgba.data();
  for (const auto pixel : shown) {
    *out++ = static_cast<unsigned char>(pixel >> 16);
    *out++ = static_cast<unsigned char>(pixel >> 8);
    *out++ = static_cast<unsigned char>(pixel);
    *out++ = 0xFF;
  }
  return Address(window.displayed_rgba.data());
}

// The Save Background command's file: its length; its bytes at skyloom_saved_bytes.
SKYLOOM_EXPORT(skyloom_save_background) std::uint32_t skyloom_save_background() {
  auto& window = TheWindow();
  skyloom::btg::MemorySink sink;
  // A memory sink never fails.
  (void)skyloom::btg::WriteBackground(window.store, sink, window.no_trace);
  window.saved = sink.Bytes();
  return static_cast<std::uint32_t>(window.saved.size());
}
SKYLOOM_EXPORT(skyloom_saved_bytes) std::uint32_t skyloom_saved_bytes() { return Address(TheWindow().saved.data()); }
