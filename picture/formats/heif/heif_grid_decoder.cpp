#include "picture/formats/heif/heif_grid_decoder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "picture/formats/heif/heif_coded_item.h"
#include "picture/formats/heif/hevc_decoder.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/planes_to_area.h"

namespace skyloom::picture {
namespace {

// Tiles decoded at the same time, each by an HEVC decoder that may run worker threads of its own: a
// phone's tile row of 6 to 8 tiles takes two rounds.
constexpr int kMostThreads = 4;
// The decoder's working memory for one tile, in pictures of the tile's size at 4:4:4: the picture it
// decodes into and the tables of prediction, motion and filter data kept per block.
constexpr std::int64_t kWorkingPictures = 4;

heif_error NoMemory() { return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"}; }
heif_error NotConverted() {
  return {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
          "the tiles are not converted here"};
}

int ChromaShiftX(const HeifGrid& grid) { return grid.chroma_format == 1 || grid.chroma_format == 2 ? 1 : 0; }
int ChromaShiftY(const HeifGrid& grid) { return grid.chroma_format == 1 ? 1 : 0; }

// One decoded tile: its planes, or why it has none.
struct DecodedTile {
  std::optional<DecodedPlanes> planes;
  std::optional<heif_error> failure;
};

DecodedTile DecodeTile(const HeifGrid& grid, const HeifGrid::Tile& tile) {
  DecodedTile decoded;
  HeifItem item;
  item.type = Fourcc("hvc1");
  item.located = true;
  item.extents = tile.extents;
  item.properties.decoder_configuration = tile.decoder_configuration;
  const std::optional<HeifCodedItem> coded = CodedItemOf(item);
  if (!coded) {
    decoded.failure = NotConverted();
    return decoded;
  }
  HevcSettings settings;
  // Each tile is a picture of its own to the decoder, refused when its coded picture is larger.
  settings.most_pixels = std::uint64_t(grid.tile_width) * std::uint64_t(grid.tile_height);
  const std::shared_ptr<HevcDecoder> decoder(new (std::nothrow) HevcDecoder(settings));
  if (!decoder || !decoder->IsValid()) {
    decoded.failure = NoMemory();
    return decoded;
  }
  heif_error error{heif_error_Ok, heif_suberror_Unspecified, ""};
  for (const std::span<const std::uint8_t> unit : coded->configuration) {
    if (error.code == heif_error_Ok) error = decoder->PushUnit(unit);
  }
  if (error.code == heif_error_Ok) error = decoder->PushSizedUnits(coded->data);
  if (error.code != heif_error_Ok) {
    decoded.failure = error;
    return decoded;
  }
  std::variant<DecodedPlanes, heif_error> planes = decoder->DecodePlanes(decoder);
  if (auto* failure = std::get_if<heif_error>(&planes)) {
    decoded.failure = *failure;
  } else {
    decoded.planes = std::move(std::get<DecodedPlanes>(planes));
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
  explicit TileDecoder(const HeifGrid& grid) : grid_(grid), slots_(2 * std::size_t(grid.columns)) {
    for (int thread = 0; thread < ThreadsFor(grid); ++thread) {
      // Without a thread of its own, Take decodes the tiles on this one.
      try {
        workers_.emplace_back([this] { Work(); });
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
      for (std::size_t column = 0; column < std::size_t(grid_.columns); ++column) {
        tiles[column] = DecodeTileOrFail(std::size_t(row) * std::size_t(grid_.columns) + column);
      }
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
      return DecodeTile(grid_, grid_.tiles[tile]);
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

// The format of a decoded tile's planes, for a grid whose colour profile `file_encoding` states when it
// has one; nothing for a tile that does not cover the tile size or a layout other than the grid's.
std::optional<PlaneFormat> FormatOf(const HeifGrid& grid, const DecodedPlanes& planes,
                                    const std::optional<YCbCrEncoding>& file_encoding) {
  PlaneFormat format;
  format.colour = planes.grey ? PlaneFormat::Colour::kGrey : PlaneFormat::Colour::kYCbCr;
  format.bits = planes.bits;
  format.chroma_shift_x = planes.chroma_shift_x;
  format.chroma_shift_y = planes.chroma_shift_y;
  format.encoding = file_encoding.value_or(planes.stream_encoding.value_or(YCbCrEncoding{}));
  const bool expected_chroma = planes.grey ? grid.chroma_format == 0
                                           : grid.chroma_format != 0 && planes.chroma_shift_x == ChromaShiftX(grid) &&
                                                 planes.chroma_shift_y == ChromaShiftY(grid);
  if (!expected_chroma || planes.width < grid.tile_width || planes.height < grid.tile_height) return std::nullopt;
  for (int plane = 1; plane < (planes.grey ? 1 : 3); ++plane) {
    if (planes.planes[plane].width < grid.tile_width >> planes.chroma_shift_x ||
        planes.planes[plane].height < grid.tile_height >> planes.chroma_shift_y) {
      return std::nullopt;
    }
  }
  return format;
}

bool SameFormat(const PlaneFormat& a, const PlaneFormat& b) {
  return a.colour == b.colour && a.bits == b.bits && a.chroma_shift_x == b.chroma_shift_x &&
         a.chroma_shift_y == b.chroma_shift_y && a.encoding.matrix_coefficients == b.encoding.matrix_coefficients &&
         a.encoding.full_range == b.encoding.full_range;
}

}  // namespace

PixelSize UprightSize(const HeifGrid& grid) {
  const PixelSize stored(grid.width, grid.height);
  return Has(grid.upright, Transformation::kRotate90) ? stored.transposed() : stored;
}

std::int64_t HeifGridBytes(const HeifGrid& grid) {
  const std::int64_t tile_pixels = std::int64_t{grid.tile_width} * grid.tile_height;
  const std::int64_t sample_bytes = grid.luma_bits > 8 ? 2 : 1;
  // The planes at 4:4:4 at most; two rows of them, the one being shrunk and the next one being decoded.
  const std::int64_t decoded_rows = 2 * std::int64_t{grid.columns} * tile_pixels * 3 * sample_bytes;
  std::size_t largest_coded = 0;
  for (const HeifGrid::Tile& tile : grid.tiles) {
    std::size_t coded = 0;
    for (const std::span<const unsigned char> extent : tile.extents) coded += extent.size();
    largest_coded = std::max(largest_coded, coded);
  }
  // Each decoding thread holds the tile's data put together, when it lies in pieces, and the decoder's tables.
  const std::int64_t per_thread = std::int64_t(largest_coded) + kWorkingPictures * tile_pixels * 3 * sample_bytes;
  const std::int64_t decoding =
      decoded_rows + ThreadsFor(grid) * per_thread + std::int64_t{grid.width} * 3 * sample_bytes;
  PlaneFormat format;
  format.bits = grid.luma_bits;
  return decoding +
         PlanesToArea::BytesNeeded(PixelSize(grid.width, grid.height), StoredAreaSize(grid.upright), format) +
         kUprightBytes;
}

bool DecodesGrid(const HeifGrid& grid) {
  return grid.tile_width % (1 << ChromaShiftX(grid)) == 0 && grid.tile_height % (1 << ChromaShiftY(grid)) == 0;
}

std::variant<Raster, heif_error> DecodeHeifGrid(const HeifGrid& grid, const AreaRequest& area) {
  const PixelSize size(grid.width, grid.height);
  std::optional<PlaneFormat> format;
  std::optional<PlanesToArea> shrink;
  // A row of each plane put together from the row's tiles.
  std::vector<std::uint8_t> rows[3];
  int row_bytes[3] = {};
  TileDecoder decoder(grid);
  for (int row = 0; row < grid.rows; ++row) {
    const std::span<DecodedTile> decoded = decoder.Take(row);
    for (const DecodedTile& tile : decoded) {
      if (tile.failure) return *tile.failure;
    }
    for (std::size_t column = 0; column < decoded.size(); ++column) {
      const std::size_t tile = std::size_t(row) * std::size_t(grid.columns) + column;
      const std::optional<PlaneFormat> tile_format =
          FormatOf(grid, *decoded[column].planes, NclxEncodingOf(grid.tiles[tile].colour));
      if (!tile_format || (format && !SameFormat(*format, *tile_format))) return NotConverted();
      if (format) continue;
      format = tile_format;
      if (!PlanesToArea::Converts(*format)) return NotConverted();
      shrink.emplace(size, grid.upright, area, *format);
      if (!shrink->IsValid()) return NoMemory();
      const int sample_bytes = format->bits > 8 ? 2 : 1;
      for (int plane = 0; plane < (format->colour == PlaneFormat::Colour::kGrey ? 1 : 3); ++plane) {
        const int shift = plane == 0 ? 0 : format->chroma_shift_x;
        row_bytes[plane] = ((grid.width + (1 << shift) - 1) >> shift) * sample_bytes;
        rows[plane].resize(std::size_t(row_bytes[plane]));
      }
    }
    const int top = row * grid.tile_height;
    const int height = std::min(grid.tile_height, grid.height - top);
    const int sample_bytes = format->bits > 8 ? 2 : 1;
    for (int y = 0; y < height; ++y) {
      for (int plane = 0; plane < 3 && row_bytes[plane] > 0; ++plane) {
        const int shift_x = plane == 0 ? 0 : format->chroma_shift_x;
        const int shift_y = plane == 0 ? 0 : format->chroma_shift_y;
        if ((y & ((1 << shift_y) - 1)) != 0) continue;
        const int tile_bytes = (grid.tile_width >> shift_x) * sample_bytes;
        for (std::size_t column = 0; column < decoded.size(); ++column) {
          const DecodedPlanes::Plane& samples_of_tile = decoded[column].planes->planes[plane];
          const int left = int(column) * tile_bytes;
          const int bytes = std::min(tile_bytes, row_bytes[plane] - left);
          std::memcpy(rows[plane].data() + left, samples_of_tile.samples + samples_of_tile.stride * (y >> shift_y),
                      std::size_t(bytes));
        }
      }
      shrink->AddRow(top + y, rows[0].data(), rows[1].data(), rows[2].data(), nullptr);
    }
  }
  Raster picture = ApplyTransformation(shrink->TakePicture(), grid.upright);
  if (picture.IsNull()) return NoMemory();
  return picture;
}

}  // namespace skyloom::picture
