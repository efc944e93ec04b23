/*
 * Checks the "skyloom-libde265" decoder against libheif's "libde265" decoder, sample for sample.
 * EncodeHevc fills an image with computed samples and has libheif encode it into a file in memory.
 * Decode then unpacks that file with the decoder it is told to use and collects the sizes, colour
 * description and rows of the planes. The test decodes once for reference and then once for each
 * thread count, with the count set before the decode it applies to. That count outlives a decode,
 * so the fixture resets it after each test.
 */
#include "picture/formats/heif/hevc_decoder_plugin.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// The writer callback for heif_context_write, which hands back its last argument as `out`; that
// has to be a vector of bytes. Appending keeps the result right however many pieces the data
// arrives in.
heif_error AppendBytes(heif_context*, const void* data, size_t size, void* out) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
  bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A coded picture of one kind: its size, layout, depth and the encoder settings that change how libde265
// decodes it.
struct CodedCase {
  std::string name;
  int width;
  int height;
  heif_chroma chroma;
  int bits;
  std::vector<std::pair<const char*, const char*>> settings;  // x265's own, as libheif passes them on
};
SKYLOOM_PRINT_CASE_BY_NAME(CodedCase)

// Smooth gradients with a fine texture, so that the encoder uses its filters and the rows differ.
std::uint16_t SampleAt(int plane, int x, int y, int bits) {
  const int most = (1 << bits) - 1;
  // The slopes differ by plane, so swapped planes would show. For 8 bits, plane 0 at x = 100, y =
  // 50 gives 550 % 256 = 38, plus a texture of 1350 % 11 = 8 times 255 / 64 = 3, so 62 in all. The
  // texture can add up to 30 to a gradient of 255, which is why the sum is capped below.
  const int value =
      (x * (3 + plane) + y * (5 - plane)) % (most + 1) + ((x * 7 + y * 13 + plane * 3) % 11) * (most / 64);
  return std::uint16_t(std::min(value, most));
}

// Uses EXPECT throughout because ASSERT needs a function that returns void. A failing call is
// therefore reported, but the function carries on.
std::vector<std::uint8_t> EncodeHevc(const CodedCase& coded) {
  heif_image* image = nullptr;
  const bool grey = coded.chroma == heif_chroma_monochrome;
  EXPECT_EQ(heif_image_create(coded.width, coded.height, grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                              coded.chroma, &image)
                .code,
            heif_error_Ok);
  const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  for (int plane = 0; plane < (grey ? 1 : 3); ++plane) {
    // Chroma sizes round up, so that an odd last column or row keeps its sample: 203 x 101 in
    // 4:2:0 has chroma planes of 102 x 51.
    const int width = plane == 0 || coded.chroma == heif_chroma_444 ? coded.width : (coded.width + 1) / 2;
    const int height = plane == 0 || coded.chroma != heif_chroma_420 ? coded.height : (coded.height + 1) / 2;
    EXPECT_EQ(heif_image_add_plane(image, channels[plane], width, height, coded.bits).code, heif_error_Ok);
    int stride = 0;
    std::uint8_t* samples = heif_image_get_plane(image, channels[plane], &stride);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint16_t sample = SampleAt(plane, x, y, coded.bits);
        // Samples deeper than 8 bits take two bytes each in the machine's byte order, while the
        // stride counts bytes in either case. That is why x is doubled here: sample 5 starts at
        // byte 10 of its row.
        if (coded.bits > 8) {
          std::memcpy(samples + std::ptrdiff_t{stride} * y + 2 * x, &sample, 2);
        } else {
          samples[std::ptrdiff_t{stride} * y + x] = std::uint8_t(sample);
        }
      }
    }
  }
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  EXPECT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
  EXPECT_EQ(heif_encoder_set_lossy_quality(encoder, 70).code, heif_error_Ok);
  if (coded.chroma == heif_chroma_444) {
    EXPECT_EQ(heif_encoder_set_parameter_string(encoder, "chroma", "444").code, heif_error_Ok);
  }
  for (const auto& [name, value] : coded.settings) {
    EXPECT_EQ(heif_encoder_set_parameter_string(encoder, name, value).code, heif_error_Ok) << name;
  }
  EXPECT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code, heif_error_Ok);
  std::vector<std::uint8_t> file;
  heif_writer writer{1, AppendBytes};
  EXPECT_EQ(heif_context_write(context, &writer, &file).code, heif_error_Ok);
  heif_encoder_release(encoder);
  heif_context_free(context);
  heif_image_release(image);
  return file;
}

// The primary picture's planes as `decoder` decodes them, asked for in the layout they are coded in, so
// that libheif converts nothing.
struct Planes {
  std::string error;
  std::vector<std::vector<std::uint8_t>> rows;  // every plane's rows, one after another
  std::vector<int> sizes;                       // width, height and depth of each plane
  // Stays -1 when the picture has no nclx profile, so two decodes that both lack one still compare
  // equal, and one that alone lacks it does not.
  int matrix = -1;
  int full_range = -1;
};

Planes Decode(const std::vector<std::uint8_t>& file, heif_chroma chroma, const char* decoder) {
  Planes planes;
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  heif_decoding_options* options = heif_decoding_options_alloc();
  options->decoder_id = decoder;
  options->strict_decoding = 1;
  heif_error error = heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr);
  if (error.code == heif_error_Ok) error = heif_context_get_primary_image_handle(context, &handle);
  if (error.code == heif_error_Ok) {
    error = heif_decode_image(handle, &image,
                              chroma == heif_chroma_monochrome ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                              chroma, options);
  }
  // The message is copied into a string here, before the context is freed, as it may point into
  // memory the context owns.
  if (error.code != heif_error_Ok) {
    planes.error = error.message;
  } else {
    for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
      if (heif_image_has_channel(image, channel) == 0) continue;
      const int width = heif_image_get_width(image, channel);
      const int height = heif_image_get_height(image, channel);
      const int bits = heif_image_get_bits_per_pixel_range(image, channel);
      planes.sizes.insert(planes.sizes.end(), {width, height, bits});
      int stride = 0;
      const std::uint8_t* samples = heif_image_get_plane_readonly(image, channel, &stride);
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = samples + std::ptrdiff_t{stride} * y;
        // Only the bytes that hold samples are kept. The padding up to the stride has no defined
        // content and could differ between two decoders that agree on the picture.
        planes.rows.emplace_back(row, row + std::ptrdiff_t{width} * (bits > 8 ? 2 : 1));
      }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok) {
      planes.matrix = nclx->matrix_coefficients;
      planes.full_range = nclx->full_range_flag;
    }
    heif_nclx_color_profile_free(nclx);
  }
  heif_decoding_options_free(options);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return planes;
}

class HevcDecoderTest : public ::testing::TestWithParam<CodedCase> {
 protected:
  // Runs even when an ASSERT has left the test body early, so a thread count set in the loop does
  // not carry over to the next test.
  void TearDown() override { SetHevcDecoderThreadsForTesting(-1); }

  // A member rather than a local, so that it is in place before the test body starts and is
  // destroyed only after TearDown.
  const OwnHevcDecoderScope decoder_{std::numeric_limits<std::uint64_t>::max()};
};

// Whether libde265 decodes straight into libheif's image or copies its own, and on however many threads,
// the samples are those libheif's own HEVC decoder gives.
TEST_P(HevcDecoderTest, SamplesAreThoseOfLibheifsOwnDecoder) {
  const std::vector<std::uint8_t> file = EncodeHevc(GetParam());
  const Planes expected = Decode(file, GetParam().chroma, "libde265");
  ASSERT_EQ(expected.error, "");
  ASSERT_EQ(expected.sizes.size(), GetParam().chroma == heif_chroma_monochrome ? 3u : 9u);
  const int width = GetParam().width;
  const int height = GetParam().height;
  ASSERT_EQ(expected.sizes[0], width);
  ASSERT_EQ(expected.sizes[1], height);
  for (const int threads : {0, 1, 2, 4}) {
    SetHevcDecoderThreadsForTesting(threads);
    const Planes decoded = Decode(file, GetParam().chroma, "skyloom-libde265");
    ASSERT_EQ(decoded.error, "") << threads << " threads";
    EXPECT_EQ(decoded.sizes, expected.sizes) << threads << " threads";
    EXPECT_EQ(decoded.matrix, expected.matrix) << threads << " threads";
    EXPECT_EQ(decoded.full_range, expected.full_range) << threads << " threads";
    // Has to stop the test on a mismatch, since the loop below indexes the decoded rows by the
    // expected count. The row number in a failure runs on across planes: for 320 x 240 in 4:2:0,
    // rows 0-239 are Y, 240-359 Cb and 360-479 Cr.
    ASSERT_EQ(decoded.rows.size(), expected.rows.size()) << threads << " threads";
    for (std::size_t row = 0; row < expected.rows.size(); ++row) {
      ASSERT_EQ(decoded.rows[row], expected.rows[row]) << "row " << row << " of the planes, " << threads << " threads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    HevcDecoderPlugin, HevcDecoderTest,
    ::testing::Values(CodedCase{"Chroma420", 320, 240, heif_chroma_420, 8, {}},
                      CodedCase{"Chroma444", 160, 128, heif_chroma_444, 8, {}},
                      CodedCase{"TenBits", 192, 128, heif_chroma_420, 10, {}},
                      CodedCase{"Grey", 128, 96, heif_chroma_monochrome, 8, {}},
                      // Coded as 208 x 104 and cropped to the 203 x 101 shown.
                      CodedCase{"PaddedOddSize", 203, 101, heif_chroma_420, 8, {}},
                      // Without the sample adaptive offset libde265 asks for the picture's own buffer.
                      CodedCase{"WithoutSampleOffset", 256, 192, heif_chroma_420, 8, {{"x265:sao", "0"}}},
                      // Rows that do not decode in parallel.
                      CodedCase{"WithoutParallelRows", 256, 192, heif_chroma_420, 8, {{"x265:wpp", "0"}}}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
