#include "picture/heif_grid_decoder.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "picture/area_resampler.h"
#include "picture/decode_limit.h"
#include "picture/fit_to_area.h"
#include "picture/heif_grid_tile.h"
#include "picture/heif_library.h"
#include "picture/heif_planes.h"
#include "picture/orientation.h"

namespace skyloom::picture {
namespace {

// Tiles decoded at the same time, each by an HEVC decoder that may run worker threads of its own: a
// phone's tile row of 6 to 8 tiles takes two rounds.
constexpr int kMostThreads = 4;
// The decoder's working memory for one tile, in pictures of the tile's size at 4:4:4: the picture it
// decodes into and the tables of prediction, motion and filter data kept per block. With it the estimate
// for a 4032 x 3024 grid of 512 x 512 tiles is 39 MiB; its decode took 11.4 MiB of heap at the peak.
constexpr qint64 kWorkingPictures = 4;

struct ContextDeleter {
  void operator()(heif_context* context) const { Heif().heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { Heif().heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* image) const { Heif().heif_image_release(image); }
};

HeifTileFailure FailureOf(const heif_error& error) {
  return {error.code, error.subcode, error.message != nullptr ? error.message : ""};
}
HeifTileFailure NoMemory() {
  return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Memory allocation error"};
}

// One decoded tile, with how its rows turn into RGB: from its planes, or from libheif's RGB for a colour
// matrix that only libheif converts.
struct DecodedTile {
  std::unique_ptr<heif_image, ImageDeleter> image;
  std::optional<ColourPlanes> planes;
  const uint8_t* rgb = nullptr;
  qint64 rgb_stride = 0;
  std::optional<HeifTileFailure> failure;
};

DecodedTile DecodeTile(const HeifGrid& grid, const HeifGrid::Tile& tile, const heif_decoding_options& options) {
  DecodedTile decoded;
  const std::optional<std::vector<unsigned char>> file = SingleTileHeif(grid, tile);
  if (!file) {
    decoded.failure = HeifTileFailure{heif_error_Invalid_input, heif_suberror_Unspecified, "a tile is too large"};
    return decoded;
  }
  const std::unique_ptr<heif_context, ContextDeleter> context(Heif().heif_context_alloc());
  if (!context) {
    decoded.failure = NoMemory();
    return decoded;
  }
  heif_error error =
      Heif().heif_context_read_from_memory_without_copy(context.get(), file->data(), file->size(), nullptr);
  heif_image_handle* primary = nullptr;
  if (error.code == heif_error_Ok) error = Heif().heif_context_get_primary_image_handle(context.get(), &primary);
  if (error.code != heif_error_Ok) {
    decoded.failure = FailureOf(error);
    return decoded;
  }
  const std::unique_ptr<heif_image_handle, HandleDeleter> handle(primary);
  // Read as the whole picture's decode reads a picture: grey as its luma, colour as libheif's planar RGB.
  const bool grey = grid.chroma_format == 0;
  heif_image* image = nullptr;
  error = Heif().heif_decode_image(handle.get(), &image, grey ? heif_colorspace_monochrome : heif_colorspace_RGB,
                                   grey ? heif_chroma_monochrome : heif_chroma_444, &options);
  if (error.code != heif_error_Ok) {
    decoded.failure = FailureOf(error);
    return decoded;
  }
  decoded.image.reset(image);
  decoded.planes = ReadColourPlanes(image, grid.tile_width, grid.tile_height);
  if (decoded.planes) return decoded;

  decoded.image.reset();
  error = Heif().heif_decode_image(handle.get(), &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &options);
  if (error.code != heif_error_Ok) {
    decoded.failure = FailureOf(error);
    return decoded;
  }
  decoded.image.reset(image);
  int stride = 0;
  decoded.rgb = Heif().heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  decoded.rgb_stride = stride;
  if (decoded.rgb == nullptr || Heif().heif_image_get_width(image, heif_channel_interleaved) < grid.tile_width ||
      Heif().heif_image_get_height(image, heif_channel_interleaved) < grid.tile_height) {
    decoded.failure = HeifTileFailure{heif_error_Invalid_input, heif_suberror_Unspecified,
                                      "a tile's decoded picture is not the size stated"};
  }
  return decoded;
}

int ThreadsFor(const HeifGrid& grid) {
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  return std::min({kMostThreads, grid.columns, cores});
}

// Decodes the tiles of one tile row side by side: on other threads from Start, while this thread turns the
// row before into pixels, and on this thread too from Finish.
class TileRowDecoder {
 public:
  TileRowDecoder(const HeifGrid& grid, const heif_decoding_options& options, const ThreadWrapper& on_each_thread)
      : grid_(grid), options_(options), on_each_thread_(on_each_thread) {}
  // A row still being decoded is left half done: its tiles are not wanted.
  ~TileRowDecoder() {
    next_ = grid_.columns;
    Finish();
  }
  TileRowDecoder(const TileRowDecoder&) = delete;
  TileRowDecoder& operator=(const TileRowDecoder&) = delete;

  // Starts decoding tile row `row` into `decoded`, which holds a tile for each column.
  void Start(int row, std::vector<DecodedTile>& decoded) {
    Q_ASSERT(decoded_ == nullptr);
    row_ = row;
    decoded_ = &decoded;
    next_ = 0;
    for (int thread = 1; thread < ThreadsFor(grid_); ++thread) {
      // Without another thread, Finish decodes the whole row on this one.
      try {
        helpers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  // Decodes the tiles of the row that no thread has taken yet, and waits for the others.
  void Finish() {
    if (decoded_ == nullptr) return;
    Work();
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    decoded_ = nullptr;
  }

 private:
  void Work() {
    on_each_thread_([this] {
      for (int column = next_++; column < grid_.columns; column = next_++) {
        const std::size_t tile = std::size_t(row_) * std::size_t(grid_.columns) + std::size_t(column);
        (*decoded_)[std::size_t(column)] = DecodeTile(grid_, grid_.tiles[tile], options_);
      }
    });
  }

  const HeifGrid& grid_;
  const heif_decoding_options& options_;
  const ThreadWrapper& on_each_thread_;
  int row_ = 0;
  std::vector<DecodedTile>* decoded_ = nullptr;
  std::atomic<int> next_{0};
  std::vector<std::thread> helpers_;
};

}  // namespace

QSize UprightSize(const HeifGrid& grid) {
  const QSize stored(grid.width, grid.height);
  return grid.upright.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

qint64 HeifGridBytes(const HeifGrid& grid) {
  const qint64 tile_pixels = qint64{grid.tile_width} * grid.tile_height;
  const qint64 sample_bytes = grid.luma_bits > 8 ? 2 : 1;
  // The planes at 4:4:4 at most, and libheif's RGB beside them for a tile read through it; two rows of
  // them, the one being turned into pixels and the next one being decoded.
  const qint64 decoded_tile = tile_pixels * (3 * sample_bytes + 3);
  const qint64 decoded_rows = 2 * qint64{grid.columns} * decoded_tile;
  std::size_t largest_coded = 0;
  for (const HeifGrid::Tile& tile : grid.tiles) {
    std::size_t coded = 0;
    for (const std::span<const unsigned char> extent : tile.extents) coded += extent.size();
    largest_coded = std::max(largest_coded, coded);
  }
  // Each decoding thread holds the tile's own file and the decoder's tables.
  const qint64 per_thread = qint64(largest_coded) + 4096 + kWorkingPictures * tile_pixels * 3 * sample_bytes;
  const qint64 decoding = decoded_rows + ThreadsFor(grid) * per_thread + qint64{grid.width} * 3;
  const QSize stored(grid.width, grid.height);
  return decoding + AreaResampler::BytesNeeded(stored, StoredAreaSize(grid.upright), AreaResampler::kRgb) +
         kUprightBytes;
}

std::variant<QImage, HeifTileFailure> DecodeHeifGrid(const HeifGrid& grid, const heif_decoding_options& options,
                                                     const ThreadWrapper& on_each_thread) {
  AreaResampler resampler(QSize(grid.width, grid.height), StoredAreaSize(grid.upright), AreaResampler::kRgb);
  if (!resampler.IsValid()) return NoMemory();
  std::vector<uint8_t> rgb(std::size_t(grid.width) * 3);
  std::vector<DecodedTile> decoded(std::size_t(grid.columns));
  std::vector<DecodedTile> coming(std::size_t(grid.columns));
  TileRowDecoder decoder(grid, options, on_each_thread);
  decoder.Start(0, decoded);
  decoder.Finish();
  for (int row = 0; row < grid.rows; ++row) {
    if (row + 1 < grid.rows) decoder.Start(row + 1, coming);
    for (const DecodedTile& tile : decoded) {
      if (tile.failure) return *tile.failure;
    }
    const int top = row * grid.tile_height;
    const int height = std::min(grid.tile_height, grid.height - top);
    for (int y = 0; y < height; ++y) {
      for (int column = 0; column < grid.columns; ++column) {
        const DecodedTile& tile = decoded[std::size_t(column)];
        const int left = column * grid.tile_width;
        const int width = std::min(grid.tile_width, grid.width - left);
        uint8_t* out = rgb.data() + std::size_t(left) * 3;
        if (tile.planes) {
          ConvertRow(*tile.planes, y, width, out);
        } else {
          std::memcpy(out, tile.rgb + tile.rgb_stride * y, std::size_t(width) * 3);
        }
      }
      resampler.AddRow(rgb.data());
    }
    for (DecodedTile& tile : decoded) tile = DecodedTile();
    decoder.Finish();
    std::swap(decoded, coming);
  }
  QImage picture = ApplyTransformation(resampler.TakePicture(), grid.upright);
  if (picture.isNull()) return NoMemory();
  return picture;
}

}  // namespace skyloom::picture
