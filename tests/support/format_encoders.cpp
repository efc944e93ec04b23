/*
 * Encodes QImages or given sample values into HEIF, AVIF, JPEG XL and DNG bytes in memory. The
 * HEIF and JPEG XL encoders follow one path: bring the pixels to a known layout, copy them without
 * row padding, configure the library's encoder, encode, collect the output and release the
 * handles. The DNG writer lays out TIFF directories itself, twice, because the offsets in them
 * depend on their total size. Library calls whose status is checked report a failure through gtest
 * expectations, which mark the test as failed but do not stop the function, so a caller still gets
 * whatever bytes were made.
 */
#include "tests/support/format_encoders.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <jxl/encode.h>
#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace skyloom::testing {
namespace {

// libheif calls this with the finished file, in one or more pieces, and hands back as `out` the
// pointer given to heif_context_write, which has to be a QByteArray. Appending rather than
// assigning keeps earlier pieces.
heif_error AppendBytes(heif_context*, const void* data, size_t size, void* out) {
  static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// EXPECT rather than ASSERT: the failure is recorded under the name of the step and control
// returns to the encoder, which goes on to its next call and to its cleanup.
void ExpectOk(const heif_error& error, const char* step) {
  EXPECT_EQ(error.code, heif_error_Ok) << step << ": " << error.message;
}

}  // namespace

QByteArray EncodeHeif(const QImage& image, HeifCodec codec, Compression compression, int orientation, int quality) {
  const bool alpha = image.hasAlphaChannel();
  // Both formats have a fixed byte order in memory whatever the machine's, matching libheif's
  // interleaved layouts. The conversion also undoes premultiplied alpha, so the file gets straight
  // alpha.
  const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  heif_image* picture = nullptr;
  ExpectOk(heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                             alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &picture),
           "create");
  ExpectOk(heif_image_add_plane(picture, heif_channel_interleaved, pixels.width(), pixels.height(), 8), "plane");
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  // The bytes of a row that hold pixels. QImage pads its rows to four bytes and libheif chooses
  // its own stride, so rows are copied one at a time: at 5 pixels of RGB, 15 bytes are copied
  // although the QImage row takes 16.
  const std::size_t row_bytes = std::size_t(pixels.width()) * (alpha ? 4 : 3);
  for (int y = 0; y < pixels.height(); ++y) std::memcpy(plane + std::ptrdiff_t(stride) * y, pixels.constScanLine(y), row_bytes);

  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  ExpectOk(heif_context_get_encoder_for_format(
               context, codec == HeifCodec::kHevc ? heif_compression_HEVC : heif_compression_AV1, &encoder),
           "encoder");
  heif_encoding_options* options = heif_encoding_options_alloc();
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  // The pixels are left unturned; the orientation goes to the encoder as an option and reaches the
  // file as transforms beside the picture.
  options->image_orientation = static_cast<heif_orientation>(orientation);
  if (compression == Compression::kLossless) {
    ExpectOk(heif_encoder_set_lossless(encoder, 1), "lossless");
    // Lossless means the RGB samples as they are, without any conversion to luma and chroma.
    ExpectOk(heif_encoder_set_parameter_string(encoder, "chroma", "444"), "chroma");
    // The identity matrix stores green, blue and red directly as the three planes, and full range
    // keeps 0-255 as they are. Another matrix or limited range would round the samples, and the
    // picture would no longer come back exactly.
    nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    nclx->full_range_flag = 1;
    // The options hold a pointer to this profile, so it has to live until the encode call has
    // returned. In the lossy case the pointer is not set and libheif chooses the profile.
    options->output_nclx_profile = nclx;
  } else {
    ExpectOk(heif_encoder_set_lossy_quality(encoder, quality), "quality");
  }
  ExpectOk(heif_context_encode_image(context, picture, encoder, options, nullptr), "encode");
  QByteArray out;
  heif_writer writer{1, AppendBytes};
  ExpectOk(heif_context_write(context, &writer, &out), "write");
  heif_nclx_color_profile_free(nclx);
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_context_free(context);
  heif_image_release(picture);
  return out;
}

QByteArray EncodeHeifSamples(const HeifSamples& samples, HeifCodec codec) {
  // Alpha is inferred from the number of samples: two for grey or four for colour mean that the
  // last one is alpha. The expectations below report a length that is neither this nor one less,
  // and halves that differ in length.
  const bool alpha = samples.left.size() == (samples.grey ? 2u : 4u);
  const std::size_t colours = samples.grey ? 1 : 3;
  EXPECT_EQ(samples.left.size(), samples.right.size());
  EXPECT_EQ(samples.left.size(), colours + (alpha ? 1 : 0));
  heif_image* picture = nullptr;
  ExpectOk(heif_image_create(samples.width, samples.height, samples.grey ? heif_colorspace_monochrome : heif_colorspace_RGB,
                             samples.grey ? heif_chroma_monochrome : heif_chroma_444, &picture),
           "create");
  // Both channel lists follow the order of the values in `left` and `right`, so one index picks
  // the channel and its sample. Alpha comes last in both.
  const heif_channel grey_channels[] = {heif_channel_Y, heif_channel_Alpha};
  const heif_channel rgb_channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
  for (std::size_t index = 0; index < samples.left.size(); ++index) {
    const heif_channel channel = samples.grey ? grey_channels[index] : rgb_channels[index];
    ExpectOk(heif_image_add_plane(picture, channel, samples.width, samples.height, samples.bits), "plane");
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, channel, &stride);
    for (int y = 0; y < samples.height; ++y) {
      for (int x = 0; x < samples.width; ++x) {
        // The halves meet at width / 2 rounded down: at width 64, columns 0-31 take `left` and
        // 32-63 take `right`; at width 5, the left part has two columns and the right part three.
        const std::uint16_t value = (x < samples.width / 2 ? samples.left : samples.right)[index];
        uint8_t* at = plane + std::ptrdiff_t(stride) * y;
        // Above 8 bits libheif keeps a sample in two bytes of native order. The stride still
        // counts bytes, which is why the row is found through the byte pointer before the cast.
        if (samples.bits > 8) {
          reinterpret_cast<std::uint16_t*>(at)[x] = value;
        } else {
          at[x] = static_cast<uint8_t>(value);
        }
      }
    }
  }
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  ExpectOk(heif_context_get_encoder_for_format(
               context, codec == HeifCodec::kHevc ? heif_compression_HEVC : heif_compression_AV1, &encoder),
           "encoder");
  ExpectOk(heif_encoder_set_lossless(encoder, 1), "lossless");
  if (!samples.grey) ExpectOk(heif_encoder_set_parameter_string(encoder, "chroma", "444"), "chroma");
  heif_encoding_options* options = heif_encoding_options_alloc();
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  // Grey has no colour planes for the identity matrix to describe, so it gets an ordinary luma
  // matrix; colour gets the identity matrix, which keeps RGB unconverted.
  nclx->matrix_coefficients = samples.grey ? heif_matrix_coefficients_ITU_R_BT_601_6 : heif_matrix_coefficients_RGB_GBR;
  // This states how the samples are to be read and does not rescale them. With limited range, the
  // caller's values must already be in that range.
  nclx->full_range_flag = samples.full_range ? 1 : 0;
  options->output_nclx_profile = nclx;
  ExpectOk(heif_image_set_nclx_color_profile(picture, nclx), "profile");
  ExpectOk(heif_context_encode_image(context, picture, encoder, options, nullptr), "encode");
  QByteArray out;
  heif_writer writer{1, AppendBytes};
  ExpectOk(heif_context_write(context, &writer, &out), "write");
  heif_nclx_color_profile_free(nclx);
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_context_free(context);
  heif_image_release(picture);
  return out;
}

QByteArray EncodeHeifPicture(const QImage& image, const HeifPicture& coding) {
  const bool alpha = image.hasAlphaChannel();
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  const int width = pixels.width();
  const int height = pixels.height();
  const bool grey = coding.chroma == HeifChroma::kGrey;
  // Shifts that halve the chroma planes: 4:2:0 halves both directions, 4:2:2 the width alone, and
  // 4:4:4 neither.
  const int shift_x = coding.chroma == HeifChroma::k420 || coding.chroma == HeifChroma::k422 ? 1 : 0;
  const int shift_y = coding.chroma == HeifChroma::k420 ? 1 : 0;
  // Indexed by the value of HeifChroma, as is kChromaNames further down, so both tables must keep
  // the order of that enum.
  constexpr heif_chroma kChromas[] = {heif_chroma_monochrome, heif_chroma_420, heif_chroma_422, heif_chroma_444};
  heif_image* picture = nullptr;
  ExpectOk(heif_image_create(width, height, grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                             kChromas[int(coding.chroma)], &picture),
           "create");
  // The matrix's Kr and Kb; the luma and chroma of a colour in 0-1 and -0.5-0.5, then at the depth.
  const double kr = coding.matrix == 1 ? 0.2126 : coding.matrix == 9 ? 0.2627 : 0.299;
  const double kb = coding.matrix == 1 ? 0.0722 : coding.matrix == 9 ? 0.0593 : 0.114;
  // The largest code at this depth, and the factor from 8-bit codes to it: at 10 bits, 1023 and 4.
  // The shift by bits - 8 needs a depth of at least 8.
  const double most = double((1 << coding.bits) - 1);
  const double unit = double(1 << (coding.bits - 8));
  // Turns a luma of 0 to 1 or a chroma of -0.5 to 0.5 into an integer code. Limited range at 10
  // bits puts white at (16 + 219) * 4 = 940 and neutral chroma at 128 * 4 = 512. Full range at 8
  // bits puts neutral chroma at 0.5 * 255 = 127.5, rounded to 128. The clamp keeps rounding from
  // leaving the depth.
  const auto stored = [&](double value, bool is_chroma) {
    const double level = coding.full_range ? (is_chroma ? value + 0.5 : value) * most
                                           : (is_chroma ? 128 + 224 * value : 16 + 219 * value) * unit;
    return std::uint16_t(std::clamp(std::lround(level), 0l, long(most)));
  };
  // The code of one pixel in plane 0, 1 or 2; alpha is handled by the sampling loop instead.
  const auto sample = [&](int plane, QRgb colour) {
    const double red = qRed(colour) / 255.0;
    const double green = qGreen(colour) / 255.0;
    const double blue = qBlue(colour) / 255.0;
    // With matrix 0 the planes hold green, blue and red themselves. None of them is centred on
    // zero, so the scaling for luma applies to all three.
    if (coding.matrix == 0) return stored(plane == 0 ? green : plane == 1 ? blue : red, false);
    const double luma = kr * red + (1 - kr - kb) * green + kb * blue;
    if (plane == 0) return stored(luma, false);
    // The divisors bring each colour difference to -0.5 to 0.5. With the BT.601 weights, pure red
    // has luma 0.299, so its Cr is (1 - 0.299) / (2 * 0.701) = 0.5, the top of the range.
    return stored(plane == 1 ? (blue - luma) / (2 * (1 - kb)) : (red - luma) / (2 * (1 - kr)), coding.matrix != 0);
  };
  const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_Alpha};
  for (int plane = 0; plane < 4; ++plane) {
    if ((grey && plane == 1) || (grey && plane == 2) || (plane == 3 && !alpha)) continue;
    const bool chroma = plane == 1 || plane == 2;
    // Rounded up, so that an odd last column or row still gets a chroma sample: a width of 5
    // halves to 3.
    const int plane_width = chroma ? (width + (1 << shift_x) - 1) >> shift_x : width;
    const int plane_height = chroma ? (height + (1 << shift_y) - 1) >> shift_y : height;
    ExpectOk(heif_image_add_plane(picture, channels[plane], plane_width, plane_height, coding.bits), "plane");
    int stride = 0;
    uint8_t* samples = heif_image_get_plane(picture, channels[plane], &stride);
    for (int y = 0; y < plane_height; ++y) {
      for (int x = 0; x < plane_width; ++x) {
        double sum = 0;
        int count = 0;
        // A chroma sample is the average of the pixels it stands for.
        for (int dy = 0; dy < (chroma ? 1 << shift_y : 1); ++dy) {
          for (int dx = 0; dx < (chroma ? 1 << shift_x : 1); ++dx) {
            // At an odd edge the block reaches past the image and the last pixel counts again. For
            // width 5, chroma column 2 covers pixels 4 and 5, and 5 is clamped to 4. For luma and
            // alpha the block is a single pixel.
            const int px = std::min(width - 1, (chroma ? x << shift_x : x) + dx);
            const int py = std::min(height - 1, (chroma ? y << shift_y : y) + dy);
            const QRgb colour = pixels.pixel(px, py);
            // Alpha is scaled over the full depth even when the colours are in limited range.
            sum += plane == 3 ? std::lround(qAlpha(colour) / 255.0 * most) : sample(plane, colour);
            ++count;
          }
        }
        // The average is taken over codes already rounded for each pixel, then rounded again: 100
        // and 101 give 100.5, stored as 101.
        const auto value = std::uint16_t(std::lround(sum / count));
        if (coding.bits > 8) {
          reinterpret_cast<std::uint16_t*>(samples + std::ptrdiff_t(stride) * y)[x] = value;
        } else {
          samples[std::ptrdiff_t(stride) * y + x] = std::uint8_t(value);
        }
      }
    }
  }
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  // The profile has to state the same matrix and range that the samples were computed with, since
  // a decoder inverts the conversion by it. It is set on the picture and, below, as the output
  // profile.
  nclx->matrix_coefficients = static_cast<heif_matrix_coefficients>(coding.matrix);
  nclx->full_range_flag = coding.full_range ? 1 : 0;
  ExpectOk(heif_image_set_nclx_color_profile(picture, nclx), "profile");
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  ExpectOk(heif_context_get_encoder_for_format(
               context, coding.codec == HeifCodec::kHevc ? heif_compression_HEVC : heif_compression_AV1, &encoder),
           "encoder");
  ExpectOk(heif_encoder_set_lossy_quality(encoder, coding.quality), "quality");
  // The first entry only keeps the indexes in step with the enum; a grey picture skips the
  // parameter.
  constexpr const char* kChromaNames[] = {"420", "420", "422", "444"};
  if (!grey) ExpectOk(heif_encoder_set_parameter_string(encoder, "chroma", kChromaNames[int(coding.chroma)]), "chroma");
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = static_cast<heif_orientation>(coding.orientation);
  options->output_nclx_profile = nclx;
  ExpectOk(heif_context_encode_image(context, picture, encoder, options, nullptr), "encode");
  QByteArray out;
  heif_writer writer{1, AppendBytes};
  ExpectOk(heif_context_write(context, &writer, &out), "write");
  heif_nclx_color_profile_free(nclx);
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_context_free(context);
  heif_image_release(picture);
  return out;
}

QByteArray EncodeJxl(const QImage& image, Compression compression, int orientation, JxlPasses passes, float distance,
                     int effort) {
  const bool alpha = image.hasAlphaChannel();
  const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = uint32_t(pixels.width());
  info.ysize = uint32_t(pixels.height());
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.orientation = static_cast<JxlOrientation>(orientation);
  // Lossless coding needs the samples kept in their own colour space. Lossy coding leaves libjxl
  // free to use its internal one, XYB.
  info.uses_original_profile = compression == Compression::kLossless ? JXL_TRUE : JXL_FALSE;
  if (alpha) {
    info.num_extra_channels = 1;
    info.alpha_bits = 8;
  }
  EXPECT_EQ(JxlEncoderSetBasicInfo(encoder, &info), JXL_ENC_SUCCESS);
  // The basic info announces that there is an extra channel, so it has to be set before the
  // channel is described here.
  if (alpha) {
    JxlExtraChannelInfo channel;
    JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &channel);
    channel.bits_per_sample = 8;
    EXPECT_EQ(JxlEncoderSetExtraChannelInfo(encoder, 0, &channel), JXL_ENC_SUCCESS);
  }
  JxlColorEncoding colour;
  JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
  EXPECT_EQ(JxlEncoderSetColorEncoding(encoder, &colour), JXL_ENC_SUCCESS);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
  JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, effort);
  if (compression == Compression::kLossless) {
    EXPECT_EQ(JxlEncoderSetFrameLossless(settings, JXL_TRUE), JXL_ENC_SUCCESS);
  } else {
    EXPECT_EQ(JxlEncoderSetFrameDistance(settings, distance), JXL_ENC_SUCCESS);
  }
  if (passes == JxlPasses::kProgressive) {
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_PROGRESSIVE_AC, 1);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_QPROGRESSIVE_AC, 1);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_PROGRESSIVE_DC, 1);
  }
  // The final 0 asks for no row alignment, so the rows are packed tightly below, without QImage's
  // padding.
  const JxlPixelFormat format{alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  QByteArray packed;
  const qsizetype row_bytes = qsizetype(pixels.width()) * (alpha ? 4 : 3);
  for (int y = 0; y < pixels.height(); ++y) packed.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), row_bytes);
  EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, packed.constData(), std::size_t(packed.size())), JXL_ENC_SUCCESS);
  // Tells the encoder that no more frames follow; without it the output loop could not finish the
  // file.
  JxlEncoderCloseInput(encoder);
  QByteArray out(1 << 16, '\0');
  std::size_t written = 0;
  for (;;) {
    // Recomputed on each pass because resizing may move the buffer. The encoder lowers `room` by
    // what it wrote, so size minus room is the total so far. When it asks for more, the buffer
    // doubles, from 65536 to 131072 bytes at first, and the bytes already written are kept.
    auto* next = reinterpret_cast<uint8_t*>(out.data()) + written;
    std::size_t room = std::size_t(out.size()) - written;
    const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &room);
    written = std::size_t(out.size()) - room;
    if (status != JXL_ENC_NEED_MORE_OUTPUT) {
      EXPECT_EQ(status, JXL_ENC_SUCCESS);
      break;
    }
    out.resize(out.size() * 2);
  }
  out.resize(qsizetype(written));
  JxlEncoderDestroy(encoder);
  return out;
}

namespace {

// A TIFF directory entry and the value it points to when that does not fit in its four bytes.
struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;  // 1 byte, 2 ASCII, 3 short, 4 long, 5 rational, 10 signed rational
  std::uint32_t count;
  QByteArray value;    // little-endian bytes, count x the type's size
};

QByteArray Shorts(std::initializer_list<std::uint16_t> values) {
  QByteArray out;
  for (std::uint16_t value : values) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
  }
  return out;
}

QByteArray Longs(std::initializer_list<std::uint32_t> values) {
  QByteArray out;
  for (std::uint32_t value : values) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
  }
  return out;
}

TiffEntry Short(std::uint16_t tag, std::uint16_t value) { return {tag, 3, 1, Shorts({value})}; }
TiffEntry Long(std::uint16_t tag, std::uint32_t value) { return {tag, 4, 1, Longs({value})}; }
// The count includes the terminating zero, as TIFF wants: "Skyloom" has a count of 8, too long for
// the entry's own four bytes, so it is stored after the directory.
TiffEntry Ascii(std::uint16_t tag, const char* text) {
  return {tag, 2, std::uint32_t(std::strlen(text) + 1), QByteArray(text, qsizetype(std::strlen(text) + 1))};
}

// Covers the types listed beside TiffEntry::type; a further type needs checking here, since
// AppendDirectory decides by this size where a value goes.
std::size_t TypeSize(std::uint16_t type) { return type == 3 ? 2 : type == 4 ? 4 : type >= 5 ? 8 : 1; }

// Appends a directory of `entries` (sorted by tag) at the end of `file`, its larger values after it,
// and returns the directory's offset. Offsets inside entries must already be final.
std::uint32_t AppendDirectory(QByteArray& file, std::vector<TiffEntry> entries) {
  // TIFF wants directories at even offsets. MakeDng repeats this rounding when it predicts where
  // the second directory will start.
  if (file.size() % 2 != 0) file.append('\0');
  const auto at = std::uint32_t(file.size());
  // Where the larger values begin: after the two-byte entry count, twelve bytes for each entry and
  // the four-byte link to a next directory. Three entries at offset 8 give 8 + 2 + 36 + 4 = 50.
  std::uint32_t values_at = at + 2 + std::uint32_t(entries.size()) * 12 + 4;
  QByteArray values;
  file.append(Shorts({std::uint16_t(entries.size())}));
  for (const TiffEntry& entry : entries) {
    file.append(Shorts({entry.tag, entry.type}));
    file.append(Longs({entry.count}));
    if (entry.count * TypeSize(entry.type) <= 4) {
      // A short value sits at the start of the field with zeros after it, which in little-endian
      // order reads the same as a short and as a long.
      file.append(entry.value.leftJustified(4, '\0'));
    } else {
      file.append(Longs({values_at + std::uint32_t(values.size())}));
      values.append(entry.value);
      // Keeps the next value at an even offset.
      if (values.size() % 2 != 0) values.append('\0');
    }
  }
  // No directory is chained after this one; the picture's directory beside a preview is reached
  // through tag 330 instead.
  file.append(Longs({0}));
  file.append(values);
  return at;
}

// The inverse of the sRGB transfer curve, to 16 bits.
std::uint16_t Linear(int value) {
  const double v = value / 255.0;
  // Small values lie on the straight part of the curve: 10 / 255 = 0.0392 is divided by 12.92 and
  // gives 199. 0 maps to 0 and 255 to 65535.
  const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  return std::uint16_t(std::lround(linear * 65535.0));
}

}  // namespace

QByteArray MakeDng(const QImage& image, int orientation, const QImage& preview, DngSensor sensor) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const bool mosaic = sensor == DngSensor::kColourFilter;
  std::uint16_t linear[256];
  for (int value = 0; value < 256; ++value) linear[value] = Linear(value);
  // One 16-bit sample a pixel behind a colour filter, three without it. The loop below fills the
  // buffer exactly, so it can start uninitialized.
  QByteArray pixels(qsizetype(rgb.width()) * rgb.height() * (mosaic ? 2 : 6), Qt::Uninitialized);
  char* out = pixels.data();
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        // Red, green / green, blue.
        if (mosaic && channel != (y % 2) + (x % 2)) continue;
        qToLittleEndian(linear[line[3 * x + channel]], out);
        out += 2;
      }
    }
  }
  QByteArray jpeg;
  if (!preview.isNull()) {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(preview.convertToFormat(QImage::Format_RGB32))) << writer.errorString().toStdString();
  }
  // As cameras write them: the directories first, then the pixel data, then the preview.
  const auto directories = [&](std::uint32_t data_at) {
    // The TIFF header: little-endian order, the number 42 and the first directory at offset 8,
    // directly after these bytes.
    QByteArray file("II*\0\x08\0\0\0", 8);
    const std::uint32_t jpeg_at = data_at + std::uint32_t(pixels.size());
    const auto width = std::uint32_t(rgb.width());
    const auto height = std::uint32_t(rgb.height());
    std::vector<TiffEntry> raw_ifd = {
        Long(254, 0), Long(256, width), Long(257, height), Short(259, 1), Long(273, data_at),
        Long(278, height), Long(279, std::uint32_t(pixels.size())), Short(284, 1),
        Long(50717, 65535),  // white level
    };
    if (mosaic) {
      raw_ifd.insert(raw_ifd.end(), {Short(258, 16), Short(262, 32803), Short(277, 1),
                                     {33421, 3, 2, Shorts({2, 2})}, {33422, 1, 4, QByteArray("\0\x01\x01\x02", 4)}});
    } else {
      raw_ifd.insert(raw_ifd.end(), {{258, 3, 3, Shorts({16, 16, 16})}, Short(262, 34892), Short(277, 3)});
    }
    // TIFF requires entries in ascending order of tag, and the ones for the sensor were added at
    // the end.
    std::sort(raw_ifd.begin(), raw_ifd.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    // XYZ (D65) to linear sRGB, so that the camera's colours are sRGB's own.
    const int kMatrix[9] = {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570};
    QByteArray matrix;
    // Signed fractions over 10000, so 32406 stands for 3.2406. Negative numerators go through the
    // unsigned cast as two's complement, which type 10 reads back as signed.
    for (int value : kMatrix) matrix.append(Longs({std::uint32_t(value), 10000}));
    std::vector<TiffEntry> main_ifd = {
        Ascii(271, "Skyloom"), Ascii(272, "Test camera"), Short(274, std::uint16_t(orientation)),
        {50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4)}, Ascii(50708, "Skyloom test camera"),
        {50721, 10, 9, matrix}, {50728, 5, 3, Longs({1, 1, 1, 1, 1, 1})}, Short(50778, 21),
    };
    const auto by_tag = [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; };
    // Without a preview one directory holds both the camera's entries and the picture's, and tag
    // 330 is not needed.
    if (jpeg.isEmpty()) {
      main_ifd.insert(main_ifd.end(), raw_ifd.begin(), raw_ifd.end());
      std::sort(main_ifd.begin(), main_ifd.end(), by_tag);
      AppendDirectory(file, main_ifd);
      return file;
    }
    // The preview in the first directory, the picture in a directory below it; the first directory is
    // written first, so the second one's offset comes from the first one's size.
    std::vector<TiffEntry> preview_ifd = {
        Long(254, 1), Long(256, std::uint32_t(preview.width())), Long(257, std::uint32_t(preview.height())),
        {258, 3, 3, Shorts({8, 8, 8})}, Short(259, 7), Short(262, 6), Long(273, jpeg_at), Short(277, 3),
        Long(278, std::uint32_t(preview.height())), Long(279, std::uint32_t(jpeg.size())), Long(330, 0),
    };
    preview_ifd.insert(preview_ifd.end(), main_ifd.begin(), main_ifd.end());
    std::sort(preview_ifd.begin(), preview_ifd.end(), by_tag);
    // A trial run on a copy finds where the first directory and its values end. Tag 330 still
    // holds 0 here, but its value takes four bytes inside the entry either way, so filling it in
    // moves nothing.
    QByteArray probe = file;
    AppendDirectory(probe, preview_ifd);
    const auto raw_directory = std::uint32_t(probe.size() + probe.size() % 2);
    for (TiffEntry& entry : preview_ifd) {
      if (entry.tag == 330) entry.value = Longs({raw_directory});
    }
    AppendDirectory(file, preview_ifd);
    AppendDirectory(file, raw_ifd);
    return file;
  };
  // The first pass serves to measure the directories. Offsets are fixed four-byte fields, so the
  // second pass has the same size and its data offset is right. The pixels and then the preview
  // must follow in this order, because jpeg_at is counted from the end of the pixels.
  QByteArray file = directories(0);
  file = directories(std::uint32_t(file.size()));
  return file + pixels + jpeg;
}

}  // namespace skyloom::testing

// libx265 keeps a small block of every encoder it makes until the process ends; the encoder is the tests'
// own, never the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
