// Pictures that state far more than they hold: each is refused, or loaded, within a memory limit that an
// allocation escaping the loader's budget would break, and before an alarm at ten times the second any
// picture may take ends the test.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "picture/limits/decode_limit.h"
#include "picture/formats/qimage_edge.h"
#include "picture/limits/memory_budget.h"
#include "picture/input/picture_bytes.h"
#include "picture/picture_loader.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/svg/svg_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::FixtureFolder;

// Room above what the process already has mapped: the 1 GiB budget, and the rest for Qt, the sanitizers'
// own bookkeeping and the results.
constexpr rlim_t kHeadroom = rlim_t{3} << 29;  // 1.5 GiB
constexpr unsigned kSecondsAllowed = 10;

using testing::Describe;

rlim_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      rlim_t kibibytes = 0;
      status >> kibibytes;
      return kibibytes << 10;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// An address-space limit of kHeadroom above what is mapped now, lifted again at the end of the scope.
// Relative to the mapped size, it holds the same in a sanitized build, whose shadow memory is mapped from
// the start.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(rlim_t headroom) {
    getrlimit(RLIMIT_AS, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = std::min(saved_.rlim_max, MappedBytes() + headroom);
    set_ = setrlimit(RLIMIT_AS, &limit) == 0;
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
  [[nodiscard]] bool IsSet() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
};

// LoadPicture(path) within kHeadroom of memory and kSecondsAllowed; the alarm ends the test program
// when the load runs longer. `limited` tells whether the memory limit could be set.
LoadResult LoadWithinBounds(const QString& path, bool& limited) {
  const AddressSpaceLimit limit(kHeadroom);
  limited = limit.IsSet();
  if (!limited) return {};
  alarm(kSecondsAllowed);
  LoadResult result = LoadPicture(path);
  alarm(0);
  return result;
}

QString CorpusFile(const char* name) { return QStringLiteral(SKYLOOM_CORPUS_DIR "/picture/") + QLatin1String(name); }

struct HostileCase {
  const char* name;
  const char* file;                    // in the fuzzing corpus
  std::optional<LoadFailure> refusal;  // none: the picture loads
  const char* not_yet;                 // why the row is skipped for now, or null
};
SKYLOOM_PRINT_CASE_BY_NAME(HostileCase)

class HostilePictureTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePictureTest, IsHandledWithinTheMemoryLimit) {
  const HostileCase& row = GetParam();
  if (row.not_yet != nullptr) GTEST_SKIP() << row.not_yet;
  const QString path = CorpusFile(row.file);
  ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
  bool limited = false;
  const LoadResult result = LoadWithinBounds(path, limited);
  ASSERT_TRUE(limited);
  if (row.refusal) {
    ASSERT_FALSE(result.IsLoaded());
    EXPECT_EQ(result.error->failure, *row.refusal) << Describe(result);
    // Refused by the estimate, before any allocation it drives; not by one that failed.
    EXPECT_NE(result.error->reason, OutOfMemory().reason);
  } else {
    EXPECT_TRUE(result.IsLoaded()) << Describe(result);
  }
}


INSTANTIATE_TEST_SUITE_P(
    Corpus, HostilePictureTest,
    ::testing::Values(
        // The resampler's tables would span every declared row.
        HostileCase{"TallPng", "png-tall.png", LoadFailure::kTooLarge, nullptr},
        HostileCase{"TallAndWidePng", "png-tall-and-wide.png", LoadFailure::kTooLarge, nullptr},
        // libpng would allocate its row buffers while reading the header.
        HostileCase{"WidePng", "png-wide.png", LoadFailure::kTooLarge, nullptr},
        HostileCase{"WideRgbaPng", "png-wide-rgba.png", LoadFailure::kTooLarge, nullptr},
        // Found by fuzzing: an interlaced PNG whose rows' bytes times its rows overflowed 64 bits.
        HostileCase{"InterlacedPngRowsProduct", "png-interlaced-rows-product.png", LoadFailure::kTooLarge, nullptr},
        HostileCase{"TallPngOverFewBytes", "png-tall-short-data.png", LoadFailure::kDamaged, nullptr},
        HostileCase{"TallPngOverFewBytesCut", "png-tall-short-data-cut.png", LoadFailure::kTruncated, nullptr},
        // Qt reports the stream's 24 x 16 frame; the image inside declares 4 292 411 416 x 16.
        HostileCase{"MngImageLargerThanItsFrame", "mng-large-image.mng", LoadFailure::kTooLarge, nullptr},
        // Found by fuzzing: an image of 4 292 411 416 x 822 083 584 pixels, whose bytes overflowed the sum.
        HostileCase{"MngImageSizeBeyondAnySum", "mng-image-size-overflow.mng", LoadFailure::kTooLarge, nullptr},
        // 2^31 - 1 rows of 2^33 bytes: the product of the two does not fit in 64 bits.
        HostileCase{"BmpRowsTimesHeight", "bmp-row-product.bmp", LoadFailure::kTruncated, nullptr},
        // A kilobyte of run-length code that ends after 16 rows of 8.7 million, or of 524 312 pixels.
        HostileCase{"RunLengthBmpTall", "bmp-rle-tall.bmp", LoadFailure::kDamaged, nullptr},
        HostileCase{"RunLengthBmpWide", "bmp-rle-wide.bmp", LoadFailure::kDamaged, nullptr},
        // 22000 x 22000 declared, 480 scans that hold nothing: each would walk the whole frame.
        HostileCase{"ProgressiveJpegOfEmptyScans", "jpeg-empty-scans.jpg", LoadFailure::kDamaged, nullptr},
        // 16 x 16 tiles of 2048 x 2048 over the same eight bytes: a tile row at a time it would fit the memory
        // limit, but valid tiles would take minutes; refused as the whole decode would be.
        HostileCase{"GigapixelHeifGrid", "heif-grid-gigapixel.heic", LoadFailure::kTooLarge, nullptr},
        // Found by fuzzing: Qt's WBMP reader states sizes without rows (4 x 0, 0 x 0), which the resampler's
        // estimate divided by.
        HostileCase{"WbmpWithoutRows", "wbmp-no-rows.wbmp", LoadFailure::kDamaged, nullptr},
        HostileCase{"WbmpOfNoPixels", "wbmp-empty.wbmp", LoadFailure::kDamaged, nullptr},
        // A text chunk stating about 2 GB, which libpng allocated and cleared before finding the data cut short.
        HostileCase{"PngTextStatingTwoGigabytes", "png-text-states-2gb.png", LoadFailure::kTruncated, nullptr},
        // 4097 items, which libheif would read all of, in time growing with the square of their count.
        HostileCase{"HeifOfManyItems", "heif-4097-items.heic", LoadFailure::kTooLarge, nullptr},
        // Qt's reader refused it by its own count of 4 bytes a pixel, as unreadable.
        HostileCase{"XpmBeyondQtsLimit", "xpm-30000.xpm", LoadFailure::kTooLarge, nullptr},
        HostileCase{"SoundHeic", "heic-small-420.heic", std::nullopt, nullptr},
        HostileCase{"SoundHeicFullChroma", "heic-small-444.heic", std::nullopt, nullptr},
        HostileCase{"SoundRunLengthBmp", "small-rle.bmp", std::nullopt, nullptr},
        HostileCase{"SoundPng", "small.png", std::nullopt, nullptr},
        HostileCase{"SoundPngAsDenseAsDeflateCodes", "png-black-dense.png", std::nullopt, nullptr},
        HostileCase{"SoundProgressiveJpeg", "small-progressive.jpg", std::nullopt, nullptr},
        // JPEG: a frame of eight components after the first scan of a grey one, whose later scans the scan
        // filter indexed past its arrays by; flat arithmetic-coded pictures stated 65500 x 65500 over a few
        // bytes, which the decoder would fill in for 9 to 26 s; camera files whose JPEG previews state as
        // much, over empty scans and over arithmetic coding; and a camera file whose preview is shown.
        HostileCase{"JpegSecondFrameAfterAScan", "jpeg-second-frame.jpg", LoadFailure::kDamaged, nullptr},
        HostileCase{"ArithmeticJpegOverFewBytes", "jpeg-arith-huge.jpg", LoadFailure::kDamaged, nullptr},
        HostileCase{"ArithmeticProgressiveJpegOverFewBytes", "jpeg-arith-progressive-huge.jpg", LoadFailure::kDamaged,
                    nullptr},
        HostileCase{"DngPreviewOfEmptyScans", "dng-preview-empty-scans.dng", LoadFailure::kTooLarge, nullptr},
        HostileCase{"DngArithmeticPreviewOverFewBytes", "dng-preview-arith-huge.dng", LoadFailure::kDamaged, nullptr},
        HostileCase{"SoundDngWithPreview", "small-preview.dng", std::nullopt, nullptr},
        // TIFF: 100000 x 100000 pixels stated over a few bytes, uncompressed (the strip runs past the end) and
        // in LZW; tiles of 65536 x 65536, whose buffer alone passes the limit; 20000 strips of 1.2 GB of rows
        // in all, each pointing at the same 64 bytes of deflated zeros, which would decode for seconds; a
        // million strips listed by one offset.
        HostileCase{"TiffOfTenGigapixelsUncompressed", "tiff-huge-uncompressed.tif", LoadFailure::kTruncated, nullptr},
        HostileCase{"TiffOfTenGigapixelsInLzw", "tiff-huge-lzw.tif", LoadFailure::kDamaged, nullptr},
        HostileCase{"TiffTileBeyondTheLimit", "tiff-huge-tile.tif", LoadFailure::kTooLarge, nullptr},
        HostileCase{"TiffStripsSharingTheirBytes", "tiff-shared-strips.tif", LoadFailure::kDamaged, nullptr},
        HostileCase{"TiffStripsBeyondItsListing", "tiff-strips-beyond-listing.tif", LoadFailure::kDamaged, nullptr},
        HostileCase{"SoundTiffTiles", "tiff-small-tiled-rgba.tif", std::nullopt, nullptr},
        HostileCase{"SoundBigTiff", "tiff-small-bigtiff.tif", std::nullopt, nullptr},
        HostileCase{"SoundTiffThroughRgba", "tiff-small-cmyk.tif", std::nullopt, nullptr},
        // WebP headers of 16383 x 16383 over a few bytes: a lossless picture, which libwebp holds whole, and a
        // lossy one with an alpha plane are refused by the estimate; a lossy one without ends in its first rows.
        HostileCase{"LosslessWebpOfTheLargestSize", "webp-lossless-16383.webp", LoadFailure::kTooLarge, nullptr},
        HostileCase{"TranslucentLossyWebpOfTheLargestSize", "webp-lossy-alpha-16383.webp", LoadFailure::kTooLarge,
                    nullptr},
        HostileCase{"LossyWebpOfTheLargestSizeOverFewBytes", "webp-lossy-16383.webp", LoadFailure::kTruncated,
                    nullptr},
        // An animation's canvas beyond any picture's, and one of the largest picture's size, every pixel of which
        // goes through the resampler, around a first frame of 8 x 8.
        HostileCase{"WebpAnimationOfAHugeCanvas", "webp-animation-huge-canvas.webp", LoadFailure::kTooLarge, nullptr},
        HostileCase{"WebpAnimationOfTheLargestCanvas", "webp-animation-16383.webp", std::nullopt, nullptr},
        // Found by fuzzing: the same canvas around a damaged frame, which shrank every black row for 14 s in the
        // fuzzing build. And a frame of 2 x 16383 beside which every row of the canvas is shrunk whole.
        HostileCase{"WebpAnimationOfTheLargestCanvasFound", "webp-animation-16383-found.webp", LoadFailure::kDamaged,
                    nullptr},
        HostileCase{"WebpAnimationOfTheLargestCanvasThinFrame", "webp-animation-16383-thin-frame.webp",
                    std::nullopt, nullptr},
        // 16384 groups of Huffman codes in 74 KB, whose tables libwebp makes 95 MB of: more than the estimate
        // counts, which cannot know them, but loaded within the limit and the alarm.
        HostileCase{"LosslessWebpOfManyCodes", "webp-lossless-many-codes.webp", std::nullopt, nullptr},
        HostileCase{"SoundWebp", "small.webp", std::nullopt, nullptr},
        HostileCase{"SoundWebpAnimation", "small-animation.webp", std::nullopt, nullptr}),
    testing::CaseName());

// SVG drawings, drawn by a program of their own: each ends before the alarm, the drawing program's peak
// within the memory the process may take too; and a local file named inside drawings the drawing carries
// (secret.png, of a colour nothing else has) is never shown.
struct HostileSvgCase {
  const char* name;
  QByteArray (*make)();
  std::optional<LoadFailure> refusal;  // none: the drawing loads
};
SKYLOOM_PRINT_CASE_BY_NAME(HostileSvgCase)

class HostileSvgTest : public ::testing::TestWithParam<HostileSvgCase> {};

constexpr QRgb kLocalFileColor = 0xFFFF00FF;

TEST_P(HostileSvgTest, EndsWithinTheLimitsAndShowsNothingElse) {
  const HostileSvgCase& row = GetParam();
  FixtureFolder folder;
  QImage local(8, 8, QImage::Format_RGB32);
  local.fill(kLocalFileColor);
  folder.Write("secret.png", testing::Encode(local, "png"));
  const QString path = folder.Write("drawing.svg", row.make());
  const QString current = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.Root()));
  bool limited = false;
  const LoadResult result = LoadWithinBounds(path, limited);
  QDir::setCurrent(current);
  ASSERT_TRUE(limited);
  rusage children{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss, long{kHeadroom >> 10}) << "kilobytes at the drawing program's peak";
  if (row.refusal) {
    ASSERT_FALSE(result.IsLoaded());
    EXPECT_EQ(result.error->failure, *row.refusal) << Describe(result);
    return;
  }
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  const QImage picture = ImageOf(result.picture);
  for (int y = 0; y < picture.height(); y += 4) {
    for (int x = 0; x < picture.width(); x += 4) {
      ASSERT_GT(testing::ChannelDistance(picture.pixel(x, y), kLocalFileColor), 64) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, HostileSvgTest,
    ::testing::Values(
        HostileSvgCase{"NestedDrawingNamesALocalFile", [] { return testing::NestedDrawingNaming("secret.png", 1); },
                       std::nullopt},
        // 30 inline pictures of 5600 x 5600 in a few kilobytes: 3.6 GB in the drawing program, decoded.
        HostileSvgCase{"ThirtyLargeInlinePictures", [] { return testing::InlinePictures(30, 5600); },
                       LoadFailure::kTooLarge},
        // One path of 2000 segments across the area, stroked 40 wide with round joins, drawn by 100 <use>.
        HostileSvgCase{"StrokedPathCopiedHundredTimes", [] { return testing::StrokedPathCopied(2000, 40, 100); },
                       LoadFailure::kTooLarge},
        // 100 squares, each blurred ten times over the whole area: 11 s with librsvg's filters on every
        // processor, stopped at the processor time allowed.
        HostileSvgCase{"FiltersOverTheWholeArea", [] { return testing::BlurredOverTheArea(100, 10); },
                       LoadFailure::kTooLarge}),
    testing::CaseName());

// Refused from its chunks alone: sizing the rows of this 13 x 33 554 442 picture before finding its data
// missing took about 150 MB and a third of a second.
TEST(HostilePngTest, TallPictureOverFewBytesIsRefusedBeforeItsRowsAreSized) {
  constexpr rlim_t kLittleHeadroom = rlim_t{64} << 20;
  for (const char* file : {"png-tall-short-data.png", "png-tall-short-data-cut.png"}) {
    LoadResult result;
    {
      const AddressSpaceLimit limit(kLittleHeadroom);
      ASSERT_TRUE(limit.IsSet());
      result = LoadPicture(CorpusFile(file));
    }
    ASSERT_FALSE(result.IsLoaded()) << file;
    EXPECT_NE(result.error->failure, LoadFailure::kTooLarge) << file << ": " << Describe(result);
  }
}

// A run-length BMP of `width` x `height` pixels in runs of 255 of one colour: as dense as the coding
// allows, so it is a sound picture that Qt decodes whole, one byte a pixel.
QByteArray DenseRunLengthBmp(int width, int height) {
  QByteArray code;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) {
      code.append(char(std::min(left, 255)));
      code.append(char(y % 200 + 20));
    }
    code.append(2, '\0');
  }
  code.append('\0').append('\1');
  QByteArray palette;
  for (int k = 0; k < 256; ++k) palette.append(char(k)).append(char(k)).append(char(255 - k)).append('\0');
  const auto le32 = [](QByteArray& out, quint32 value) {
    for (int k = 0; k < 4; ++k) out.append(char((value >> (8 * k)) & 0xFF));
  };
  const auto le16 = [](QByteArray& out, quint16 value) { out.append(char(value & 0xFF)).append(char(value >> 8)); };
  QByteArray bmp("BM");
  const quint32 pixels_at = 14 + 40 + quint32(palette.size());
  le32(bmp, pixels_at + quint32(code.size()));
  le32(bmp, 0);
  le32(bmp, pixels_at);
  le32(bmp, 40);
  le32(bmp, quint32(width));
  le32(bmp, quint32(height));
  le16(bmp, 1);
  le16(bmp, 8);
  le32(bmp, 1);  // run-length coded, 8 bits a pixel
  le32(bmp, quint32(code.size()));
  le32(bmp, 2835);
  le32(bmp, 2835);
  le32(bmp, 256);
  le32(bmp, 0);
  return bmp + palette + code;
}

// Eight workers loading at once wait for one another's memory: each picture takes a quarter of the
// budget, so eight at a time would need twice the room the limit leaves, and one fits easily.
TEST(MemoryBudgetTest, EightLoadsAtOnceShareOneBudget) {
  constexpr int kSide = 16384;  // 268 million one-byte pixels, about 270 MB to decode
  constexpr int kWorkers = 8;
  ASSERT_GE(MemoryBudget::Process().Capacity(), qint64{1} << 30) << "the machine has less memory than this needs";
  FixtureFolder folder;
  const QString path = folder.Write("dense.bmp", DenseRunLengthBmp(kSide, kSide));
  std::vector<LoadResult> results(kWorkers);
  std::atomic<qint64> most_in_use{0};
  {
    const AddressSpaceLimit limit(kHeadroom);
    ASSERT_TRUE(limit.IsSet());
    std::vector<std::thread> workers;
    for (int k = 0; k < kWorkers; ++k) {
      workers.emplace_back([&, k] {
        results[std::size_t(k)] = LoadPicture(path);
        qint64 seen = most_in_use.load();
        const qint64 now = MemoryBudget::Process().InUse();
        while (now > seen && !most_in_use.compare_exchange_weak(seen, now)) {
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  for (const LoadResult& result : results) {
    ASSERT_TRUE(result.IsLoaded()) << Describe(result);
    // Row y of the source is colour y % 200 + 20, grey k shown as (k, k, 255 - k): the top rows average
    // to about the colour of their first rows.
    EXPECT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  }
  EXPECT_EQ(MemoryBudget::Process().InUse(), 0);
}

// The budget itself: a load that wants more than is free waits until another gives its share back.
TEST(MemoryBudgetTest, ATakeWaitsForMemoryGivenBack) {
  MemoryBudget budget(100);
  budget.Take(70);
  EXPECT_FALSE(budget.TryTake(40));
  std::atomic<bool> taken{false};
  std::thread second([&] {
    budget.Take(40);
    taken = true;
  });
  // The second cannot have its 40 while 70 of 100 are held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken.load());
  budget.Give(70);
  second.join();
  EXPECT_TRUE(taken.load());
  EXPECT_EQ(budget.InUse(), 40);
}

struct CapacityCase {
  const char* name;
  qint64 physical;
  qint64 capacity;
};
SKYLOOM_PRINT_CASE_BY_NAME(CapacityCase)

class BudgetCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(BudgetCapacityTest, IsTheLimitOrHalfThePhysicalMemory) {
  EXPECT_EQ(MemoryBudget::CapacityFor(GetParam().physical), GetParam().capacity);
}

INSTANTIATE_TEST_SUITE_P(Machines, BudgetCapacityTest,
                         ::testing::Values(CapacityCase{"Unknown", 0, qint64{1} << 30},
                                           CapacityCase{"OneGibibyte", qint64{1} << 30, qint64{1} << 29},
                                           CapacityCase{"TwoGibibytes", qint64{2} << 30, qint64{1} << 30},
                                           CapacityCase{"SixteenGibibytes", qint64{16} << 30, qint64{1} << 30}),
                         testing::CaseName());

// A picture another program shortens while it is loaded: a download or a camera import in progress.
QByteArray JpegBytes() { return testing::Encode(testing::SmoothPhoto(320, 240), "jpeg", 90); }

TEST(ChangingFileTest, ShortenedAfterOpeningIsReportedAsCutShort) {
  FixtureFolder folder;
  const QByteArray bytes = JpegBytes();
  const QString path = folder.Write("photo.jpg", bytes);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), bytes.size() / 2), 0);
  const LoadResult result = LoadPicture(file);
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, LoadFailure::kTruncated) << Describe(result);
}

// Shortened after it was mapped, the file's pages past the new end read as zeros instead of ending the
// process with SIGBUS, and the bytes say they were cut short.
TEST(ChangingFileTest, ShortenedAfterMappingReadsAsZerosAndIsCutShort) {
  FixtureFolder folder;
  const QByteArray bytes = JpegBytes();
  const QString path = folder.Write("photo.jpg", bytes);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  PictureBytes mapped;
  ASSERT_FALSE(mapped.Read(file, qint64{1} << 30).has_value());
  ASSERT_TRUE(mapped.IsMapped());
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
  const auto data = mapped.Data();
  ASSERT_EQ(qsizetype(data.size()), bytes.size());
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())),
            QByteArray(bytes.size(), '\0'));
  const std::optional<LoadError> changed = mapped.Changed();
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->failure, LoadFailure::kTruncated);
}

}  // namespace
}  // namespace skyloom::picture
