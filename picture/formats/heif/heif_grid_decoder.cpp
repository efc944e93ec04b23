#include "picture/formats/heif/heif_grid_decoder.h"

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "picture/pipeline/area_resampler.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/formats/heif/heif_grid_tile.h"
#include "picture/libraries/heif_library.h"
#include "picture/formats/heif/heif_planes.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {
namespace {

// Tiles decoded at the same time, each by an HEVC decoder that may run worker threads of its own: a
// phone's tile row of 6 to 8 tiles takes two rounds.
constexpr int kMostThreads = 4;
// The decoder's working memory for one tile, in pictures of the tile's size at 4:4:4: the picture it
// decodes into and the tables of prediction, motion and filter data kept per block. With it the estimate
// for a 4032 x 3024 grid of 512 x 512 tiles is 39 MiB; its decode took 15 MiB of heap at the peak.
constexpr std::int64_t kWorkingPictures = 4;

HeifTileFailure FailureOf(const heif_error& error) {
  return {error.code, error.subcode, error.message != nullptr ? error.message : ""};
}
HeifTileFailure NoMemory() {
  return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "Memory allocation error"};
}

// One decoded tile, with how its rows turn into RGB: from its planes, or from libheif's RGB for a colour
// matrix that only libheif converts.
struct DecodedTile {
  HeifOwned<heif_image> image;
  std::optional<ColourPlanes> planes;
  const uint8_t* rgb = nullptr;
  std::int64_t rgb_stride = 0;
  std::optional<HeifTileFailure> failure;
};

DecodedTile DecodeTile(const HeifGrid& grid, const HeifGrid::Tile& tile, const heif_decoding_options& options) {
  DecodedTile decoded;
  const std::optional<std::vector<unsigned char>> file = SingleTileHeif(grid, tile);
  if (!file) {
    decoded.failure = HeifTileFailure{heif_error_Invalid_input, heif_suberror_Unspecified, "a tile is too large"};
    return decoded;
  }
  const HeifOwned<heif_context> context(Heif().heif_context_alloc());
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
  const HeifOwned<heif_image_handle> handle(primary);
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
  // Planes stored in a way they are not read in: libheif's interleaved 8-bit RGB, which cuts deeper
  // samples to 8 bits.
  heif_decoding_options eight_bits = options;
  eight_bits.convert_hdr_to_8bit = 1;
  error = Heif().heif_decode_image(handle.get(), &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &eight_bits);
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

// Decodes the tiles in picture order on threads of its own, at most two tile rows ahead of the row this
// thread takes: a thread that finishes a tile takes the next one, whichever row it is in.
class TileDecoder {
 public:
  TileDecoder(const HeifGrid& grid, const heif_decoding_options& options, const ThreadWrapper& on_each_thread)
      : grid_(grid), options_(options), on_each_thread_(on_each_thread), slots_(2 * std::size_t(grid.columns)) {
    for (int thread = 0; thread < ThreadsFor(grid); ++thread) {
      // Without a thread of its own, Take decodes the tiles on this one.
      try {
        workers_.emplace_back([this] { on_each_thread_([this] { Work(); }); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  // Tiles still being decoded are waited for; no more are started.
  ~TileDecoder() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_wanted_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  TileDecoder(const TileDecoder&) = delete;
  TileDecoder& operator=(const TileDecoder&) = delete;

  // The decoded tiles of tile row `row`, rows taken in order, once all of them are done, failed or not;
  // valid until the next call, which lets the decoding move on past them.
  std::span<DecodedTile> Take(int row) {
    const std::size_t first = SlotOf(std::size_t(row) * std::size_t(grid_.columns));
    const std::span<DecodedTile> tiles(slots_.data() + first, std::size_t(grid_.columns));
    if (row > 0) {
      // The row before is done with: its slots are free for the row after this one.
      const std::size_t before = SlotOf(std::size_t(row - 1) * std::size_t(grid_.columns));
      for (std::size_t column = 0; column < std::size_t(grid_.columns); ++column) slots_[before + column] = {};
      const std::lock_guard<std::mutex> lock(mutex_);
      rows_taken_ = row;
    }
    work_wanted_.notify_all();
    if (workers_.empty()) {
      on_each_thread_([&] {
        for (std::size_t column = 0; column < std::size_t(grid_.columns); ++column) {
          tiles[column] = DecodeTileOrFail(std::size_t(row) * std::size_t(grid_.columns) + column);
        }
      });
      return tiles;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    tile_done_.wait(lock, [&] { return done_ >= (std::size_t(row) + 1) * std::size_t(grid_.columns); });
    return tiles;
  }

 private:
  std::size_t SlotOf(std::size_t tile) const { return tile % slots_.size(); }

  // On a thread of its own an allocation that fails cannot be let out.
  DecodedTile DecodeTileOrFail(std::size_t tile) const {
    try {
      return DecodeTile(grid_, grid_.tiles[tile], options_);
    } catch (const std::bad_alloc&) {
      DecodedTile failed;
      failed.failure = NoMemory();
      return failed;
    }
  }

  void Work() {
    const std::size_t count = grid_.tiles.size();
    for (;;) {
      std::size_t tile = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_wanted_.wait(lock, [&] {
          return stopping_ || next_ >= count || next_ / std::size_t(grid_.columns) < std::size_t(rows_taken_) + 2;
        });
        if (stopping_ || next_ >= count) return;
        tile = next_++;
      }
      slots_[SlotOf(tile)] = DecodeTileOrFail(tile);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Tiles finish out of order; done_ counts those finished in order from the first.
        finished_.push_back(tile);
        std::sort(finished_.begin(), finished_.end());
        while (!finished_.empty() && finished_.front() == done_) {
          finished_.erase(finished_.begin());
          ++done_;
        }
      }
      tile_done_.notify_all();
    }
  }

  const HeifGrid& grid_;
  const heif_decoding_options& options_;
  const ThreadWrapper& on_each_thread_;
  std::vector<DecodedTile> slots_;  // two tile rows; tile t in slot t modulo their count
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable work_wanted_;
  std::condition_variable tile_done_;
  std::size_t next_ = 0;               // the next tile to decode
  std::size_t done_ = 0;               // tiles finished, all before this one
  std::vector<std::size_t> finished_;  // tiles finished after one not yet finished
  int rows_taken_ = 0;                 // rows below this one are free
  bool stopping_ = false;
};

}  // namespace

PixelSize UprightSize(const HeifGrid& grid) {
  const PixelSize stored(grid.width, grid.height);
  return Has(grid.upright, Transformation::kRotate90) ? stored.transposed() : stored;
}

std::int64_t HeifGridBytes(const HeifGrid& grid) {
  const std::int64_t tile_pixels = std::int64_t{grid.tile_width} * grid.tile_height;
  const std::int64_t sample_bytes = grid.luma_bits > 8 ? 2 : 1;
  // The planes at 4:4:4 at most, and libheif's RGB beside them at the same depth; two rows of them, the
  // one being turned into pixels and the next one being decoded.
  const std::int64_t decoded_tile = tile_pixels * (3 * sample_bytes + 3 * sample_bytes);
  const std::int64_t decoded_rows = 2 * std::int64_t{grid.columns} * decoded_tile;
  std::size_t largest_coded = 0;
  for (const HeifGrid::Tile& tile : grid.tiles) {
    std::size_t coded = 0;
    for (const std::span<const unsigned char> extent : tile.extents) coded += extent.size();
    largest_coded = std::max(largest_coded, coded);
  }
  // Each decoding thread holds the tile's own file and the decoder's tables.
  const std::int64_t per_thread = std::int64_t(largest_coded) + 4096 + kWorkingPictures * tile_pixels * 3 * sample_bytes;
  const std::int64_t decoding = decoded_rows + ThreadsFor(grid) * per_thread + std::int64_t{grid.width} * 3;
  const PixelSize stored(grid.width, grid.height);
  return decoding + AreaResampler::BytesNeeded(stored, StoredAreaSize(grid.upright), AreaResampler::kRgb) +
         kUprightBytes;
}

std::variant<Raster, HeifTileFailure> DecodeHeifGrid(const HeifGrid& grid, const heif_decoding_options& options,
                                                     const ThreadWrapper& on_each_thread, const AreaRequest& area) {
  AreaResampler resampler(PixelSize(grid.width, grid.height), grid.upright, area, AreaResampler::kRgb);
  if (!resampler.IsValid()) return NoMemory();
  std::vector<uint8_t> rgb(std::size_t(grid.width) * 3);
  TileDecoder decoder(grid, options, on_each_thread);
  for (int row = 0; row < grid.rows; ++row) {
    const std::span<DecodedTile> decoded = decoder.Take(row);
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
  }
  Raster picture = ApplyTransformation(resampler.TakePicture(), grid.upright);
  if (picture.IsNull()) return NoMemory();
  return picture;
}

}  // namespace skyloom::picture
