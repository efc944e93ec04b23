#include "picture/formats/raw/raw_decoder.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>

#include "picture/pipeline/area_resampler.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/formats/jpeg/jpeg_decoder.h"
#include "picture/pipeline/orientation.h"
#include "picture/libraries/raw_library.h"

namespace skyloom::picture {
namespace {

bool StartsWith(std::span<const unsigned char> data, const char* magic, std::size_t length, std::size_t at = 0) {
  return data.size() >= at + length && std::memcmp(data.data() + at, magic, length) == 0;
}

bool IsTiff(std::span<const unsigned char> data) { return StartsWith(data, "II*\0", 4) || StartsWith(data, "MM\0*", 4); }

// Headers that only camera raw files have.
bool HasRawOnlyHeader(std::span<const unsigned char> data) {
  return StartsWith(data, "IIRO", 4) || StartsWith(data, "IIRS", 4) || StartsWith(data, "MMOR", 4) ||  // ORF
         StartsWith(data, "IIU\0", 4) ||                                                                // RW2
         StartsWith(data, "FUJIFILMCCD-RAW", 15) ||                                                     // RAF
         (StartsWith(data, "ftyp", 4, 4) && StartsWith(data, "crx ", 4, 8));                             // CR3
}

// Whether the first directory of the TIFF `data` has a DNG version tag, which makes the file a DNG.
bool HasDngVersion(std::span<const unsigned char> data) {
  constexpr std::uint32_t kDngVersionTag = 50706;
  const bool little = data[0] == 'I';
  const auto read = [&](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int index = 0; index < bytes; ++index) {
      const std::uint32_t byte = data[at + std::size_t(index)];
      value |= little ? byte << (8 * index) : byte << (8 * (bytes - 1 - index));
    }
    return value;
  };
  if (data.size() < 8) return false;
  const std::size_t directory = read(4, 4);
  if (directory > data.size() - 2) return false;
  const std::size_t entries = read(directory, 2);
  for (std::size_t entry = 0; entry < entries && directory + 2 + 12 * (entry + 1) <= data.size(); ++entry) {
    if (read(directory + 2 + 12 * entry, 2) == kDngVersionTag) return true;
  }
  return false;
}

// What LibRaw reports about the data while it reads it.
struct DataErrors {
  bool ended_early = false;
  bool damaged = false;
};

void RecordDataError(void* errors, const char*, const int offset) {
  auto* recorded = static_cast<DataErrors*>(errors);
  (offset < 0 ? recorded->ended_early : recorded->damaged) = true;
}

LoadError Truncated() {
  return {LoadFailure::kTruncated, QStringLiteral("The file is truncated: the camera data ends before the picture does")};
}

LoadError Damaged(const QString& detail) {
  return {LoadFailure::kDamaged, QStringLiteral("The camera raw data is damaged (%1)").arg(detail)};
}

LoadError Failure(int code, const DataErrors& errors) {
  if (code == LIBRAW_UNSUFFICIENT_MEMORY) return OutOfMemory();
  if (errors.ended_early || code == LIBRAW_IO_ERROR) return Truncated();
  return Damaged(QString::fromUtf8(Raw().libraw_strerror(code)));
}

// LibRaw's turn of the picture as the EXIF orientation that gives it.
int ExifOrientationOf(int flip) {
  constexpr int kOrientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
  return flip >= 0 && flip < 8 ? kOrientation[flip] : 1;
}

struct RawDeleter {
  void operator()(libraw_data_t* raw) const { Raw().libraw_close(raw); }
};
struct ProcessedDeleter {
  void operator()(libraw_processed_image_t* image) const { Raw().libraw_dcraw_clear_mem(image); }
};

// A LibRaw reader that records what it reports about the data in `errors`; null without the memory for one.
std::unique_ptr<libraw_data_t, RawDeleter> OpenRaw(DataErrors& errors) {
  std::unique_ptr<libraw_data_t, RawDeleter> raw(Raw().libraw_init(LIBRAW_OPTIONS_NONE));
  if (raw) Raw().libraw_set_dataerror_handler(raw.get(), RecordDataError, &errors);
  return raw;
}
}  // namespace

bool LooksLikeCameraRaw(std::span<const unsigned char> data) {
  if (HasRawOnlyHeader(data)) return true;
  // Other raw formats are TIFF files. LibRaw is asked only about those: it also takes some files without
  // any header for the sensor dumps of particular cameras, by their size alone.
  if (!IsTiff(data)) return false;
  if (HasDngVersion(data)) return true;
  // Without LibRaw a TIFF is taken for the plain picture it most likely is.
  if (LoadRawLibrary() == nullptr) return false;
  DataErrors errors;
  const auto raw = OpenRaw(errors);
  // LibRaw reads the buffer and never writes it.
  return raw &&
         Raw().libraw_open_buffer(raw.get(), const_cast<unsigned char*>(data.data()), data.size()) == LIBRAW_SUCCESS;
}

DecodeOutcome DecodeCameraRaw(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  const std::int64_t held_bytes = request.held_bytes;
  if (LoadRawLibrary() == nullptr) return MissingRawLibrary();
  DataErrors errors;
  const auto raw = OpenRaw(errors);
  if (!raw) return OutOfMemory();
  int code = Raw().libraw_open_buffer(raw.get(), const_cast<unsigned char*>(data.data()), data.size());
  if (code != LIBRAW_SUCCESS) return Failure(code, errors);
  const libraw_image_sizes_t& sizes = raw->sizes;
  const Transformation upright = ExifTransformation(ExifOrientationOf(sizes.flip));
  const PixelSize stored = StoredAreaSize(upright);
  // The sensor picture's size: a preview shown in its place is taken to have its proportions.
  const PixelSize upright_size = UprightSize(PixelSize(sizes.width, sizes.height), upright);

  // The preview's format is known only once it is unpacked, its size before.
  const libraw_thumbnail_t& preview = raw->thumbnail;
  if (preview.tlength > 0 && preview.twidth >= stored.width() && preview.theight >= stored.height()) {
    code = Raw().libraw_unpack_thumb(raw.get());
    if (code != LIBRAW_SUCCESS) return Failure(code, errors);
    if (errors.ended_early) return Truncated();
    if (preview.tformat == LIBRAW_THUMBNAIL_JPEG) {
      // Through the one JPEG decoder, with its checks of size, scans and memory, as any JPEG file.
      const std::span<const unsigned char> stream(reinterpret_cast<const unsigned char*>(preview.thumb),
                                                  preview.tlength);
      return DecodeJpegPreview({stream, held_bytes, request.area}, upright, upright_size);
    }
  }

  // Sensor data as LibRaw holds it (four 16-bit samples a pixel unless it has a colour filter), the
  // developed half-size picture in four 16-bit channels, and that in 8-bit RGB.
  const PixelSize size(sizes.width, sizes.height);
  const bool mosaic = raw->idata.filters != 0;
  const std::int64_t sensor = std::int64_t{sizes.raw_width} * sizes.raw_height * (mosaic ? 2 : 8);
  const PixelSize developed = mosaic ? PixelSize((sizes.width + 1) / 2, (sizes.height + 1) / 2) : size;
  const std::int64_t developed_pixels = std::int64_t{developed.width()} * developed.height();
  const DecodeCost cost{size, sensor + developed_pixels * (8 + 3), developed, AreaResampler::kRgb};
  if (auto error = CheckDecodeCost(request, cost)) return *error;
  libraw_output_params_t& params = raw->params;
  params.half_size = 1;
  params.use_camera_wb = 1;
  params.no_auto_bright = 1;
  params.output_bps = 8;
  params.user_flip = 0;  // the picture is turned upright after it is stretched, when it is small
  params.gamm[0] = 1 / 2.4;
  params.gamm[1] = 12.92;
  code = Raw().libraw_unpack(raw.get());
  if (code != LIBRAW_SUCCESS) return Failure(code, errors);
  if (errors.ended_early) return Truncated();
  // LibRaw fills what it cannot decode and carries on; the picture would not be the camera's.
  if (errors.damaged) return Damaged(QStringLiteral("its sensor data cannot be decoded"));
  code = Raw().libraw_dcraw_process(raw.get());
  if (code != LIBRAW_SUCCESS) return Failure(code, errors);
  const std::unique_ptr<libraw_processed_image_t, ProcessedDeleter> processed(
      Raw().libraw_dcraw_make_mem_image(raw.get(), &code));
  if (!processed) return Failure(code, errors);
  if (processed->type != LIBRAW_IMAGE_BITMAP || processed->colors != 3 || processed->bits != 8) {
    return Damaged(QStringLiteral("its developed picture is not 8-bit RGB"));
  }
  const PixelSize developed_size(processed->width, processed->height);
  AreaResampler resampler(developed_size, upright, request.area, AreaResampler::kRgb);
  if (!resampler.IsValid()) return OutOfMemory();
  const std::size_t row_bytes = std::size_t(processed->width) * 3;
  for (int y = 0; y < developed_size.height(); ++y) {
    if (resampler.NeedsNextRow()) {
      resampler.AddRow(processed->data + std::size_t(y) * row_bytes);
    } else {
      resampler.SkipRow();
    }
  }
  return Decoded(ApplyTransformation(resampler.TakePicture(), upright), upright_size);
}

}  // namespace skyloom::picture
