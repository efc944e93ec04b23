// Path to the displayed 640 x 480 picture, for camera-sized JPEGs and a PNG, beside the bare decoders.
//   bench_picture [benchmark options]   runs the benchmarks on pictures made in a temporary folder
//                                        (or in $SKYLOOM_BENCH_PICTURES, kept between runs)
//   bench_picture --write-fixtures DIR  writes the pictures to DIR and exits
//   bench_picture --load FILE           loads FILE once and prints the memory the loader added
//   bench_picture --decode-heif FILE loader|libheif   decodes the HEIF FILE once from memory to the area, by
//                                        the loader or whole by libheif and then shrunk, and prints the same
//   bench_picture --decode-hevc FILE N   decodes the HEVC picture of the HEIC FILE into its planes with N
//                                        libde265 worker threads, and prints the same
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "bench/picture/decode_floors.h"
#include "bench/picture/memory_meter.h"
#include "bench/picture/photo_fixtures.h"
#include "picture/formats/heif/heif_decoder.h"
#include "picture/formats/jpeg/jpeg_decoder.h"
#include "picture/formats/png/png_decoder.h"
#include "picture/formats/qimage_edge.h"
#include "picture/picture_loader.h"
#ifdef SKYLOOM_BENCH_FORMATS
#include "bench/picture/format_fixtures.h"
#include "bench/picture/library_floors.h"
#endif

namespace skyloom::bench {
namespace {

// A double, so that dividing a byte count keeps its fraction: 1572864 bytes are shown as 1.5 MiB.
constexpr double kMebibyte = 1024.0 * 1024.0;

// Must run while the meter is alive and before the timed loop, so that the counters describe one
// decode and not the many of the loop.
void ReportMemory(benchmark::State& state, const MemoryMeter& meter) {
  state.counters["heap_peak_MiB"] = double(meter.AddedHeapPeak()) / kMebibyte;
  state.counters["resident_peak_MiB"] = double(meter.AddedResidentPeak()) / kMebibyte;
}

// SkipWithError marks the run as failed but does not leave the function, so the caller still has
// to test the result and return. The error is read only when nothing was loaded, which relies on a
// failed LoadResult carrying one.
picture::LoadResult LoadOrFail(benchmark::State& state, const QString& path) {
  picture::LoadResult result = picture::LoadPicture(path);
  if (!result.IsLoaded()) state.SkipWithError(qPrintable(result.error->reason));
  return result;
}

// Loads the picture once under a memory meter, untimed, and then again and again against the
// clock. The library enters this function anew for every repetition and while it looks for an
// iteration count, so the metered load is repeated as well.
void LoadPicture(benchmark::State& state, const QString& path) {
  {
    // The inner block ends the meter before the timed loop starts.
    const MemoryMeter meter;
    // The loaded picture is a temporary that is gone once the condition is evaluated, so what is
    // reported next is the peak of the load, not memory still held.
    if (!LoadOrFail(state, path).IsLoaded()) return;
    ReportMemory(state, meter);
  }
  for (auto _ : state) {
    // The result lives for one iteration, so the time includes freeing the picture.
    picture::LoadResult result = picture::LoadPicture(path);
    benchmark::DoNotOptimize(result.picture.Pixels());
  }
}

// TurboJPEG alone, at the fraction that ChooseJpegScale picks for this photo and the picture area
// instead of at full size. It is the time and memory to hold LoadPicture's figures for the same
// file against.
void DecodeJpegFloor(benchmark::State& state, const PhotoFixture& fixture) {
  const picture::JpegScale scale =
      picture::ChooseJpegScale(fixture.width, fixture.height, picture::PixelSize(picture::kAreaWidth, picture::kAreaHeight));
  // Shows the chosen fraction beside the result: numerator 1 and denominator 4 give the label
  // "1/4".
  state.SetLabel(std::to_string(scale.numerator) + "/" + std::to_string(scale.denominator));
  {
    const MemoryMeter meter;
    if (DecodeJpegAtScale(fixture.path, scale.numerator, scale.denominator) < 0) {
      state.SkipWithError("TurboJPEG cannot decode the picture");
      return;
    }
    ReportMemory(state, meter);
  }
  for (auto _ : state) benchmark::DoNotOptimize(DecodeJpegAtScale(fixture.path, scale.numerator, scale.denominator));
}

// The bare libpng decode in one of two forms, chosen by whole_image. Register gives each form its
// own benchmark name.
void DecodePngFloor(benchmark::State& state, const QString& path, bool whole_image) {
  {
    const MemoryMeter meter;
    if (DecodePng(path, whole_image) < 0) {
      state.SkipWithError("libpng cannot decode the picture");
      return;
    }
    ReportMemory(state, meter);
  }
  for (auto _ : state) benchmark::DoNotOptimize(DecodePng(path, whole_image));
}

// The PNG decoder on the bytes in memory, the streamed decoder taking what it can or libpng every row.
void DecodePngWith(benchmark::State& state, const QString& path, picture::PngDecoders decoders) {
  // The file is read before the meter starts and outside the loop, so neither the disk nor the
  // compressed bytes count in the results.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("cannot read the picture");
    return;
  }
  const QByteArray bytes = file.readAll();
  // A view into bytes, not a copy: bytes has to stay unchanged until the last decode below.
  const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                            std::size_t(bytes.size()));
  {
    const MemoryMeter meter;
    const picture::DecodeOutcome decoded = picture::DecodePng({data, 0, {}}, decoders);
    if (!std::holds_alternative<picture::DecodedPicture>(decoded)) {
      state.SkipWithError("the PNG decoder refuses the picture");
      return;
    }
    // Reported before the comparison decode, whose memory would otherwise raise the peak.
    ReportMemory(state, meter);
    // The photograph as well as the tests' small pictures: the same pixels as libpng's.
    const picture::DecodeOutcome by_libpng =
        picture::DecodePng({data, 0, {}}, picture::PngDecoders::kLibpngOnly);
    // The variant is tested first because std::get throws when it holds another alternative;
    // decoded has passed the same test above. With kLibpngOnly this compares two runs of the same
    // decoder.
    if (!std::holds_alternative<picture::DecodedPicture>(by_libpng) || std::get<picture::DecodedPicture>(by_libpng).area != std::get<picture::DecodedPicture>(decoded).area) {
      state.SkipWithError("the PNG decoders give different pixels");
      return;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(picture::DecodePng({data, 0, {}}, decoders));
}

// Registering only queues the benchmarks; they run later, in RunSpecifiedBenchmarks, when the
// fixtures vector is gone. That works because RegisterBenchmark keeps its own copies of the name
// and of the extra arguments.
void Register(const std::vector<PhotoFixture>& fixtures) {
  for (const PhotoFixture& fixture : fixtures) {
    const std::string name = fixture.name.toStdString();
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
      // Real time judges a decoder by the wall clock, which also covers work done on other threads
      // than the benchmark's. Of the nine repetitions only the aggregates, such as mean and
      // median, are printed.
      benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
    };
    configure(benchmark::RegisterBenchmark(("LoadPicture/" + name).c_str(), LoadPicture, fixture.path));
    // Whatever does not end in .jpg is taken for a PNG, so a fixture of a third format would be
    // handed to libpng here.
    if (fixture.name.endsWith(QLatin1String(".jpg"))) {
      configure(benchmark::RegisterBenchmark(("TurboJpegFloor/" + name).c_str(), DecodeJpegFloor, fixture));
    } else {
      configure(
          benchmark::RegisterBenchmark(("LibpngFloorWholeImage/" + name).c_str(), DecodePngFloor, fixture.path, true));
      configure(
          benchmark::RegisterBenchmark(("LibpngFloorRowByRow/" + name).c_str(), DecodePngFloor, fixture.path, false));
      configure(benchmark::RegisterBenchmark(("DecodePngStreamed/" + name).c_str(), DecodePngWith, fixture.path,
                                             picture::PngDecoders::kStreamedWhereItCan));
      configure(benchmark::RegisterBenchmark(("DecodePngLibpngOnly/" + name).c_str(), DecodePngWith, fixture.path,
                                             picture::PngDecoders::kLibpngOnly));
    }
  }
}

// A file that cannot be opened comes back as an empty array, the same as an empty file; the
// callers leave it to the decoder to refuse it.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The span borrows the array's memory, so the array must outlive it. The callers keep theirs in a
// local variable and do not pass a temporary.
std::span<const unsigned char> BytesOf(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())};
}

#ifdef SKYLOOM_BENCH_FORMATS
// A decode of the bytes of the file at `path` in memory, by `decode`, which gives -1 when it fails.
template <typename Decode>
void DecodeInMemory(benchmark::State& state, const QString& path, Decode decode) {
  // Read ahead of the meter and the loop, which leaves the decoding alone in the figures.
  const QByteArray bytes = ReadAll(path);
  {
    const MemoryMeter meter;
    if (decode(BytesOf(bytes)) < 0) {
      state.SkipWithError("the picture cannot be decoded");
      return;
    }
    ReportMemory(state, meter);
  }
  for (auto _ : state) benchmark::DoNotOptimize(decode(BytesOf(bytes)));
}

// The HEIF decoder on the bytes in memory, to the area.
std::int64_t DecodeHeifToArea(std::span<const unsigned char> data) {
  const picture::DecodeOutcome decoded = picture::DecodeHeif({data, std::int64_t(data.size()), {}});
  const auto* picture = std::get_if<picture::DecodedPicture>(&decoded);
  // One pixel, column 300 of row 100 and so inside the 640 x 480 area, stands for the whole decode
  // as the value the benchmark keeps; -1 reports failure.
  return picture == nullptr ? -1 : std::int64_t{picture->area.Row(100)[300]};
}

// A library's own full-size decode of `path`, run by `decode`.
template <typename Decode>
void LibraryFloor(benchmark::State& state, const QString& path, Decode decode) {
  {
    // Unlike DecodeInMemory, this hands decode a path, so any reading of the file that decode does
    // counts in both the memory and the time.
    const MemoryMeter meter;
    if (decode(path) < 0) {
      state.SkipWithError("the library cannot decode the picture");
      return;
    }
    ReportMemory(state, meter);
  }
  for (auto _ : state) benchmark::DoNotOptimize(decode(path));
}

// Every fixture gets the LoadPicture benchmark; its name then decides which library decodes are
// set beside it. The tests are not all exclusive: photo12.heic gets the thread series and the
// general HEIF benchmarks too.
void RegisterFormats(const std::vector<PhotoFixture>& fixtures) {
  const auto configure = [](benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
  };
  const auto floor = [&](const std::string& name, const QString& path, auto decode) {
    // path and decode are captured by value because the benchmark runs after this function has
    // returned. The reference capture of floor itself is enough, as floor is called only in here.
    configure(benchmark::RegisterBenchmark(name.c_str(), [path, decode](benchmark::State& state) {
      LibraryFloor(state, path, decode);
    }));
  };
  for (const PhotoFixture& fixture : fixtures) {
    const std::string name = fixture.name.toStdString();
    configure(benchmark::RegisterBenchmark(("LoadPicture/" + name).c_str(), LoadPicture, fixture.path));
    if (fixture.name == QLatin1String("photo12.heic")) {
      // libde265's worker threads against the time and the memory they cost.
      for (const int threads : {0, 1, 2, 4}) {
        // The thread count is part of the name, as in DecodeHevcPlanesThreads/2/photo12.heic,
        // which keeps the four runs apart and lets a filter pick one.
        configure(
            benchmark::RegisterBenchmark(("DecodeHevcPlanesThreads/" + std::to_string(threads) + "/" + name).c_str(),
                                         [path = fixture.path, threads](benchmark::State& state) {
                                           DecodeInMemory(state, path, [threads](std::span<const unsigned char> data) {
                                             return DecodeHevcPlanesOf(data, threads);
                                           });
                                         }));
      }
    }
    if (fixture.name.endsWith(QLatin1String(".webp"))) {
      for (const bool threads : {false, true}) {
        // Goes straight after the size, so the names read like LibwebpFullSizeTwoThreads/ followed
        // by the file's name.
        const std::string suffix = std::string(threads ? "TwoThreads/" : "OneThread/") + name;
        floor("LibwebpAtAreaSize" + suffix, fixture.path,
              [threads](const QString& path) { return DecodeWebpWithLibwebp(path, WebpSize::kArea, threads); });
        floor("LibwebpFullSize" + suffix, fixture.path,
              [threads](const QString& path) { return DecodeWebpWithLibwebp(path, WebpSize::kFull, threads); });
      }
    }
    if (fixture.name.endsWith(QLatin1String(".heic")) || fixture.name.endsWith(QLatin1String(".avif"))) {
      configure(benchmark::RegisterBenchmark(
          ("DecodeHeif/" + name).c_str(),
          [path = fixture.path](benchmark::State& state) { DecodeInMemory(state, path, DecodeHeifToArea); }));
      // Starts from the bytes in memory and ends at the area, as DecodeHeif does, so these two can
      // be compared directly. The full-size decode below starts from the path and does not shrink.
      configure(benchmark::RegisterBenchmark(
          ("LibheifWholeToArea/" + name).c_str(),
          [path = fixture.path](benchmark::State& state) { DecodeInMemory(state, path, DecodeHeifWholeToArea); }));
      floor("LibheifFullSize/" + name, fixture.path, [](const QString& path) { return DecodeHeifFullSize(path); });
    } else if (fixture.name.endsWith(QLatin1String(".jxl"))) {
      floor("LibjxlFullSizeOneThread/" + name, fixture.path,
            [](const QString& path) { return DecodeJxlFullSize(path, 0); });
      floor("LibjxlFullSizeFourThreads/" + name, fixture.path,
            [](const QString& path) { return DecodeJxlFullSize(path, 4); });
    } else if (fixture.name == QLatin1String("photo12-sensor.dng")) {
      // Matched by its full name: another .dng fixture would get LoadPicture alone.
      floor("LibRawFullSize/" + name, fixture.path, [](const QString& path) { return DevelopRaw(path, RawSize::kFull); });
      floor("LibRawHalfSize/" + name, fixture.path, [](const QString& path) { return DevelopRaw(path, RawSize::kHalf); });
    }
  }
}
#endif

int LoadOnce(const char* path) {
  // Started before the load, in a process that has run no benchmark, so the peaks belong to this
  // one picture.
  const MemoryMeter meter;
  const picture::LoadResult result = picture::LoadPicture(QFile::decodeName(path));
  if (!result.IsLoaded()) {
    std::fprintf(stderr, "bench_picture: %s: %s\n", path, qPrintable(result.error->reason));
    return 1;
  }
  std::printf("%s: heap peak +%.1f MiB, resident peak +%.1f MiB\n", path, double(meter.AddedHeapPeak()) / kMebibyte,
              double(meter.AddedResidentPeak()) / kMebibyte);
  return 0;
}

#ifdef SKYLOOM_BENCH_FORMATS
// Decodes the file at `path` once from memory with `decode` and prints the memory it added.
template <typename Decode>
int DecodeOnce(const char* path, const char* way, Decode decode) {
  // Must stay above the meter, or the compressed file would count as memory that the decoder
  // added.
  const QByteArray bytes = ReadAll(QFile::decodeName(path));
  const MemoryMeter meter;
  if (decode(BytesOf(bytes)) < 0) {
    std::fprintf(stderr, "bench_picture: %s: it cannot be decoded %s\n", path, way);
    return 1;
  }
  std::printf("%s (%s): heap peak +%.1f MiB, resident peak +%.1f MiB\n", path, way,
              double(meter.AddedHeapPeak()) / kMebibyte, double(meter.AddedResidentPeak()) / kMebibyte);
  return 0;
}
#endif

}  // namespace
}  // namespace skyloom::bench

// The one-shot modes are tried first, since the benchmark library would reject their arguments.
// Each needs its exact argument count; anything else falls through to the benchmarks. Failed
// decodes exit with 1.
int main(int argc, char** argv) {
  using namespace skyloom::bench;
  if (argc == 3 && std::strcmp(argv[1], "--write-fixtures") == 0) {
    for (const PhotoFixture& fixture : WritePhotoFixtures(QFile::decodeName(argv[2]))) {
      std::printf("%s %dx%d\n", qPrintable(fixture.path), fixture.width, fixture.height);
    }
#ifdef SKYLOOM_BENCH_FORMATS
    for (const PhotoFixture& fixture : WriteFormatFixtures(QFile::decodeName(argv[2]))) {
      std::printf("%s %dx%d\n", qPrintable(fixture.path), fixture.width, fixture.height);
    }
#endif
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return LoadOnce(argv[2]);
#ifdef SKYLOOM_BENCH_FORMATS
  if (argc == 4 && std::strcmp(argv[1], "--decode-heif") == 0) {
    if (std::strcmp(argv[3], "loader") == 0) return DecodeOnce(argv[2], "loader", DecodeHeifToArea);
    if (std::strcmp(argv[3], "libheif") == 0) return DecodeOnce(argv[2], "libheif whole", DecodeHeifWholeToArea);
    // An unknown way of decoding exits with 2, which sets it apart from a picture that could not
    // be decoded.
    return 2;
  }
  if (argc == 4 && std::strcmp(argv[1], "--decode-hevc") == 0) {
    // atoi turns text that is not a number into 0, so such an argument asks for zero threads.
    const int threads = std::atoi(argv[3]);
    return DecodeOnce(argv[2], "HEVC planes",
                      [threads](std::span<const unsigned char> data) { return DecodeHevcPlanesOf(data, threads); });
  }
#endif

  // Its destructor deletes the folder, so it has to live until the benchmarks have run: they open
  // the pictures by path.
  QTemporaryDir temporary;
  const char* kept = std::getenv("SKYLOOM_BENCH_PICTURES");
  // A variable that is set but empty counts as unset, and the pictures go to the temporary folder.
  const QString folder = kept != nullptr && *kept != '\0' ? QFile::decodeName(kept) : temporary.path();
  Register(WritePhotoFixtures(folder));
#ifdef SKYLOOM_BENCH_FORMATS
  RegisterFormats(WriteFormatFixtures(folder));
#endif
  // Takes the library's own options out of argv, so that the next line sees just what is left
  // over, such as a misspelt option.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
