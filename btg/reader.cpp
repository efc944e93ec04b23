#include "btg/reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <system_error>
#include <utility>

namespace skyloom::btg {
namespace {

using Bytes = std::span<const std::byte>;

// Every field is read byte by byte, low byte first, the mirror of how the encoder stores it.
std::uint32_t GetWord(Bytes bytes, std::int64_t offset) {
  std::uint32_t value = 0;
  for (std::int64_t k = 3; k >= 0; --k) {
    value = (value << 8U) | std::to_integer<std::uint32_t>(bytes[static_cast<std::size_t>(offset + k)]);
  }
  return value;
}

std::int32_t GetLong(Bytes bytes, std::int64_t offset) { return static_cast<std::int32_t>(GetWord(bytes, offset)); }

std::uint64_t GetDoubleBits(Bytes bytes, std::int64_t offset) {
  return std::uint64_t{GetWord(bytes, offset)} | (std::uint64_t{GetWord(bytes, offset + 4)} << 32U);
}

double GetDouble(Bytes bytes, std::int64_t offset) { return std::bit_cast<double>(GetDoubleBits(bytes, offset)); }

std::string Text(std::int64_t value) { return std::to_string(value); }

std::string Text(std::int32_t value) { return std::to_string(value); }

std::string Text(double value) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc{}) return "?";
  return std::string(buffer.data(), end);
}

std::string HexByte(std::byte value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto bits = std::to_integer<unsigned>(value);
  return std::string("0x") + kDigits[bits >> 4U] + kDigits[bits & 0xFU];
}

std::string Records(std::int64_t count, const char* one, const char* many) {
  return Text(count) + " " + (count == 1 ? one : many);
}

FileProblem Problem(ProblemKind kind, std::int64_t offset, std::int64_t vertices, std::int64_t polygons,
                    std::string reason) {
  return FileProblem{kind, offset, FieldName(offset, vertices, polygons), std::move(reason)};
}

// The checks of the second stage. Each returns the problem at the lowest offset it covers; they
// run in the order of the offsets they cover, so the first problem found is the first in the file.
class ValueChecks {
 public:
  ValueChecks(Bytes bytes, std::int64_t vertices, std::int64_t polygons)
      : bytes_(bytes), vertices_(vertices), polygons_(polygons) {}

  std::optional<FileProblem> Run() const {
    if (auto problem = Header()) return problem;
    if (auto problem = Zeros(kHeaderSize, kFirstVertexOffset)) return problem;
    for (std::int64_t i = 0; i < vertices_; ++i) {
      if (auto problem = Vertex(i)) return problem;
    }
    for (std::int64_t j = 0; j < polygons_; ++j) {
      const std::int64_t start = PolygonOffset(vertices_, j);
      if (auto problem = Zeros(start + 12, start + 16)) return problem;
    }
    return Trailer();
  }

 private:
  struct FixedLong {
    std::int64_t offset;
    std::int32_t value;
  };

  std::optional<FileProblem> Header() const {
    static constexpr std::array<FixedLong, 4> kBeforeZoom = {{{0, kHeaderAt0}, {8, 0}, {16, kHeaderAt16}, {20, kHeaderAt20}}};
    static constexpr std::array<FixedLong, 2> kAfterZoom = {{{28, kHeaderAt28}, {32, kHeaderAt32}}};
    static constexpr std::array<FixedLong, 4> kLast = {{{48, 0}, {52, 0}, {56, 0}, {60, kHeaderAt60}}};
    // Vertices and Polygons (4 and 12) have passed the layout checks already.
    for (const FixedLong& fixed : kBeforeZoom) {
      if (auto problem = Long(fixed)) return problem;
    }
    const float zoom = BtgHeader{}.Zoom;
    if (GetWord(bytes_, 24) != std::bit_cast<std::uint32_t>(zoom)) {
      return Differs(24, Text(double{std::bit_cast<float>(GetWord(bytes_, 24))}), Text(double{zoom}));
    }
    for (const FixedLong& fixed : kAfterZoom) {
      if (auto problem = Long(fixed)) return problem;
    }
    if (auto problem = Zeros(36, 48)) return problem;
    for (const FixedLong& fixed : kLast) {
      if (auto problem = Long(fixed)) return problem;
    }
    return std::nullopt;
  }

  std::optional<FileProblem> Vertex(std::int64_t i) const {
    const std::int64_t start = VertexOffset(i);
    if (auto problem = Whole(start)) return problem;
    if (auto problem = Whole(start + 8)) return problem;
    for (std::int64_t field = start + 16; field < start + 36; field += 4) {
      const std::int32_t value = GetLong(bytes_, field);
      if (value < 0 || value > 255) return Bad(field, "holds " + Text(value) + ", outside 0 to 255");
    }
    return Zeros(start + 36, start + 40);
  }

  std::optional<FileProblem> Trailer() const {
    const std::int64_t start = TrailerOffset(vertices_, polygons_);
    const BtgTrailer fixed;
    if (auto problem = Zeros(start, start + 8)) return problem;
    for (const auto& [offset, value] : {std::pair{start + 8, fixed.LightX}, std::pair{start + 16, fixed.LightY}}) {
      if (GetDoubleBits(bytes_, offset) != std::bit_cast<std::uint64_t>(value)) {
        return Differs(offset, Text(GetDouble(bytes_, offset)), Text(value));
      }
    }
    const std::array<std::int32_t, 8> longs = {fixed.LightR, fixed.LightG, fixed.LightB, fixed.LightAL,
                                               fixed.BackR,  fixed.BackG,  fixed.BackB,  fixed.BackAL};
    for (std::size_t k = 0; k < longs.size(); ++k) {
      if (auto problem = Long({start + 24 + 4 * static_cast<std::int64_t>(k), longs[k]})) return problem;
    }
    return std::nullopt;
  }

  std::optional<FileProblem> Long(FixedLong fixed) const {
    const std::int32_t value = GetLong(bytes_, fixed.offset);
    if (value == fixed.value) return std::nullopt;
    return Differs(fixed.offset, Text(value), Text(fixed.value));
  }

  // X and Y are written from the whole pixels of the mesh store.
  std::optional<FileProblem> Whole(std::int64_t offset) const {
    const double value = GetDouble(bytes_, offset);
    if (!std::isfinite(value) || value != std::trunc(value)) {
      return Bad(offset, "holds " + Text(value) + ", not a whole number of pixels");
    }
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      return Bad(offset, "holds " + Text(value) + ", beyond the range of a Long");
    }
    if (std::signbit(value) && value == 0.0) return Bad(offset, "holds -0, which is never written for 0");
    return std::nullopt;
  }

  std::optional<FileProblem> Zeros(std::int64_t begin, std::int64_t end) const {
    for (std::int64_t offset = begin; offset < end; ++offset) {
      const std::byte value = bytes_[static_cast<std::size_t>(offset)];
      if (value != std::byte{0}) return Bad(offset, "holds " + HexByte(value) + " where every byte is zero");
    }
    return std::nullopt;
  }

  FileProblem Differs(std::int64_t offset, const std::string& found, const std::string& written) const {
    return Bad(offset, "holds " + found + "; Skyloom writes " + written);
  }

  FileProblem Bad(std::int64_t offset, std::string reason) const {
    return Problem(ProblemKind::kValue, offset, vertices_, polygons_, std::move(reason));
  }

  Bytes bytes_;
  std::int64_t vertices_;
  std::int64_t polygons_;
};

std::optional<FileProblem> CheckCount(std::int64_t offset, std::int32_t count, const char* records) {
  if (count >= 0 && count <= kMostRecords) return std::nullopt;
  std::string reason = "holds " + Text(count) + ", ";
  reason += count < 0 ? std::string("not a number of records")
                      : "more than the " + Text(kMostRecords) + " " + records + " a background file can hold";
  return FileProblem{ProblemKind::kLayout, offset, FieldName(offset, 0, 0), std::move(reason)};
}

std::optional<FileProblem> CheckCorners(const BackgroundFile& file) {
  const std::int64_t vertices = file.VertexCount();
  for (std::size_t j = 0; j < file.polygons.size(); ++j) {
    const BtgPolygon& polygon = file.polygons[j];
    const std::array<std::int32_t, 3> corners = {polygon.V0, polygon.V1, polygon.V2};
    for (std::size_t k = 0; k < corners.size(); ++k) {
      if (corners[k] >= 0 && corners[k] < vertices) continue;
      const std::int64_t offset =
          PolygonOffset(vertices, static_cast<std::int64_t>(j)) + 4 * static_cast<std::int64_t>(k);
      std::string reason = "holds " + Text(corners[k]) + ", ";
      reason += vertices == 0 ? std::string("but the file has no vertices")
                              : "not one of the file's vertices 0 to " + Text(vertices - 1);
      return Problem(ProblemKind::kLayout, offset, vertices, file.PolygonCount(), std::move(reason));
    }
  }
  return std::nullopt;
}

BackgroundFile Decode(Bytes bytes, std::int32_t vertices, std::int32_t polygons) {
  BackgroundFile file;
  file.length = static_cast<std::int64_t>(bytes.size());
  for (std::size_t k = 0; k < file.header_longs.size(); ++k) {
    file.header_longs[k] = GetLong(bytes, 4 * static_cast<std::int64_t>(k));
  }
  file.zoom = std::bit_cast<float>(GetWord(bytes, 24));
  file.vertices.resize(static_cast<std::size_t>(vertices));
  for (std::int64_t i = 0; i < vertices; ++i) {
    const std::int64_t at = VertexOffset(i);
    file.vertices[static_cast<std::size_t>(i)] =
        BtgVertex{GetDouble(bytes, at),      GetDouble(bytes, at + 8),  GetLong(bytes, at + 16), GetLong(bytes, at + 20),
                  GetLong(bytes, at + 24), GetLong(bytes, at + 28), GetLong(bytes, at + 32)};
  }
  file.polygons.resize(static_cast<std::size_t>(polygons));
  for (std::int64_t j = 0; j < polygons; ++j) {
    const std::int64_t at = PolygonOffset(vertices, j);
    file.polygons[static_cast<std::size_t>(j)] = BtgPolygon{GetLong(bytes, at), GetLong(bytes, at + 4), GetLong(bytes, at + 8)};
  }
  const std::int64_t at = TrailerOffset(vertices, polygons);
  file.trailer = BtgTrailer{GetDouble(bytes, at + 8),  GetDouble(bytes, at + 16), GetLong(bytes, at + 24),
                            GetLong(bytes, at + 28),   GetLong(bytes, at + 32),   GetLong(bytes, at + 36),
                            GetLong(bytes, at + 40),   GetLong(bytes, at + 44),   GetLong(bytes, at + 48),
                            GetLong(bytes, at + 52)};
  return file;
}

ReadResult LayoutProblem(FileProblem problem) { return ReadResult{std::nullopt, std::move(problem)}; }

ReadResult CannotRead(std::int64_t offset) {
  return LayoutProblem(FileProblem{ProblemKind::kCannotRead, offset, FieldName(offset, 0, 0), "cannot be read"});
}

std::optional<std::int64_t> AsWholeLong(double value) {
  if (!(value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  if (value != std::trunc(value)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

ReadResult ReadBackground(ByteSource& source) {
  const std::int64_t length = source.Length();
  if (length < static_cast<std::int64_t>(kHeaderSize)) {
    return LayoutProblem(FileProblem{ProblemKind::kLayout, length, FieldName(length, 0, 0),
                                     length == 0 ? std::string("the file is empty")
                                                 : "the file ends inside the header, after " +
                                                       Records(length, "byte", "bytes") +
                                                       "; a background file has at least 140"});
  }
  std::array<std::byte, kHeaderSize> header{};
  if (source.ReadAt(0, header) == SourceStatus::kFailed) return CannotRead(0);
  const std::int32_t vertices = GetLong(header, 4);
  const std::int32_t polygons = GetLong(header, 12);
  if (auto problem = CheckCount(4, vertices, "vertex records")) return LayoutProblem(std::move(*problem));
  if (auto problem = CheckCount(12, polygons, "polygon records")) return LayoutProblem(std::move(*problem));

  const std::int64_t needed = FileLength(vertices, polygons);
  const std::string counts = Records(vertices, "vertex", "vertices") + " and " +
                             Records(polygons, "polygon", "polygons") + " need " + Text(needed) + " bytes";
  if (length < needed) {
    return LayoutProblem(Problem(ProblemKind::kLayout, length, vertices, polygons,
                                 "the file ends here, after " + Text(length) + " bytes, but its " + counts));
  }
  if (length > needed) {
    return LayoutProblem(Problem(ProblemKind::kLayout, needed, vertices, polygons,
                                 "the file goes on to " + Text(length) + " bytes, but its " + counts));
  }

  std::vector<std::byte> bytes(static_cast<std::size_t>(length));
  if (source.ReadAt(0, bytes) == SourceStatus::kFailed) return CannotRead(0);
  ReadResult result;
  result.file = Decode(bytes, vertices, polygons);
  if (auto problem = CheckCorners(*result.file)) return LayoutProblem(std::move(*problem));
  result.problem = ValueChecks(bytes, vertices, polygons).Run();
  return result;
}

std::string FieldName(std::int64_t offset, std::int64_t vertices, std::int64_t polygons) {
  static constexpr std::array<const char*, 16> kHeader = {
      "header Long at 0", "Vertices",         "header Long at 8",  "Polygons",
      "header Long at 16", "header Long at 20", "Zoom",             "header Long at 28",
      "header Long at 32", "unassigned header bytes 36 to 47", "unassigned header bytes 36 to 47",
      "unassigned header bytes 36 to 47", "header Long at 48", "header Long at 52",
      "header Long at 56", "header Long at 60"};
  static constexpr std::array<const char*, 10> kVertexFields = {"X", "X", "Y", "Y", "R", "G", "B", "AL", "BR", ""};
  static constexpr std::array<const char*, 4> kPolygonFields = {"V0", "V1", "V2", ""};
  static constexpr std::array<const char*, 14> kTrailerFields = {
      "unassigned trailer bytes 0 to 7", "unassigned trailer bytes 0 to 7", "LightX", "LightX", "LightY", "LightY",
      "LightR", "LightG", "LightB", "LightAL", "BackR", "BackG", "BackB", "BackAL"};

  if (offset < 0) return "no field";
  if (offset < static_cast<std::int64_t>(kHeaderSize)) return kHeader[static_cast<std::size_t>(offset / 4)];
  const std::int64_t trailer = TrailerOffset(vertices, polygons);
  if (offset >= FileLength(vertices, polygons)) return "bytes after the trailer";
  if (offset >= trailer) return kTrailerFields[static_cast<std::size_t>((offset - trailer) / 4)];
  if (offset < kFirstVertexOffset) return "unassigned bytes 64 to 87";
  const std::int64_t first_polygon = PolygonOffset(vertices, 0);
  if (offset < first_polygon) {
    const std::int64_t i = (offset - kFirstVertexOffset) / 40;
    const char* field = kVertexFields[static_cast<std::size_t>((offset - VertexOffset(i)) / 4)];
    return *field == '\0' ? "unassigned bytes of vertex " + Text(i) : std::string(field) + " of vertex " + Text(i);
  }
  const std::int64_t j = (offset - first_polygon) / 16;
  const char* field = kPolygonFields[static_cast<std::size_t>((offset - PolygonOffset(vertices, j)) / 4)];
  return *field == '\0' ? "unassigned bytes of polygon " + Text(j) : std::string(field) + " of polygon " + Text(j);
}

bool RebuildMesh(const BackgroundFile& file, mesh::MeshStore& store) {
  std::vector<mesh::VertexRow> rows;
  rows.reserve(file.vertices.size());
  for (const BtgVertex& vertex : file.vertices) {
    const auto x = AsWholeLong(vertex.X);
    const auto y = AsWholeLong(vertex.Y);
    if (!x || !y) return false;
    rows.push_back(mesh::VertexRow{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y), vertex.R, vertex.G,
                                   vertex.B, vertex.AL, vertex.BR});
  }
  for (std::size_t i = 0; i < rows.size(); ++i) store.VertexTable[static_cast<std::int32_t>(i)] = rows[i];
  for (std::size_t j = 0; j < file.polygons.size(); ++j) {
    const BtgPolygon& polygon = file.polygons[j];
    store.PolygonTable[static_cast<std::int32_t>(j)] = mesh::PolygonRow{polygon.V0, polygon.V1, polygon.V2};
  }
  store.VertexCount = file.VertexCount();
  store.PolygonCount = file.PolygonCount();
  return true;
}

}  // namespace skyloom::btg
