/*
 * Checks background files one after another and reports each as a text summary, a JSON line or a
 * file trace. RunInspect opens a file through FileSource, lets btg::ReadBackground check it, and
 * passes the result to FileSummary, FileJson or FileTrace. Reports go to standard output and
 * problems to standard error. A bad file lowers the exit status but does not stop the run, while a
 * failed write to standard output ends it at once. The summary and the JSON object also carry the
 * verdict of WhyNotMadeByCreateBackground, which is separate from validity.
 */
#include "cli/inspect_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "btg/field_table.h"
#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "cli/file_source.h"
#include "cli/mesh_origin.h"
#include "cli/terminal.h"
#include "mesh/mesh_store.h"
#include "trace/trace_log.h"

namespace skyloom::cli {
namespace {

// The two overloads let Range print coordinates and colours alike. A 32-bit integer would convert
// equally well to either and not compile, which is why callers widen such values to std::int64_t
// first.
std::string Number(double value) { return btg::RealText(value); }

std::string Number(std::int64_t value) { return std::to_string(value); }

// "0 to 630", or "255" when every value is the same.
template <typename Value, typename Field>
std::string Range(const std::vector<Value>& records, Field field) {
  // front() needs at least one record, so the empty case has to leave first.
  if (records.empty()) return "none";
  auto least = field(records.front());
  auto most = least;
  for (const Value& record : records) {
    least = std::min(least, field(record));
    most = std::max(most, field(record));
  }
  return least == most ? Number(least) : Number(least) + " to " + Number(most);
}

// The file trace that Save Background keeps when it writes the mesh of `file`, or nothing when
// the mesh store cannot hold that mesh.
std::optional<std::string> FileTrace(const btg::BackgroundFile& file) {
  // The store is held on the heap and released on either return.
  auto store = std::make_unique<mesh::MeshStore>();
  if (!btg::RebuildMesh(file, *store)) return std::nullopt;
  // The writer is run for the trace it fills; the bytes collected in the sink are dropped on
  // return.
  btg::MemorySink sink;
  trace::TraceLog trace;
  // A memory sink cannot fail.
  (void)btg::WriteBackground(*store, sink, trace);
  return trace.JoinedText();
}

// Returns false once the failure has been reported, and callers then give up, as later output
// would have nowhere to go. The empty first argument of PrintFailure says that no input file is to
// blame.
bool Print(const std::string& text) {
  QString reason;
  if (WriteStandardOutput(text, reason)) return true;
  PrintFailure({}, {save::Action::kWriteStandardOutput, {}, reason});
  return false;
}

}  // namespace

// Shared by the summary's result line and the message on standard error, so both word a problem
// alike.
std::string ProblemText(const btg::FileProblem& problem) {
  return "Offset " + Number(problem.offset) + ", " + problem.field + ": " + problem.reason;
}

// Needs a result that holds a file, and one that also holds a problem when it is not valid: both
// are dereferenced without a test. RunInspect calls it only after checking result.file.
std::string FileSummary(const std::string& name, const btg::ReadResult& result) {
  const btg::BackgroundFile& file = *result.file;
  const std::int64_t vertices = file.VertexCount();
  const std::int64_t polygons = file.PolygonCount();
  std::string text = name + (result.Valid() ? ": valid\n" : ": not valid\n");
  // Spells out the sum behind the length, so that 3 vertices and 1 polygon read as 276 bytes = 140
  // + 40 x 3 + 16 x 1.
  text += "  length    " + Number(file.length) + " bytes = 140 + 40 x " + Number(vertices) + " + 16 x " +
          Number(polygons) + "\n";
  text += "  vertices  " + Number(vertices);
  if (vertices > 0) {
    const auto& v = file.vertices;
    text += ": X " + Range(v, [](const btg::BtgVertex& r) { return r.X; }) +
            ", Y " + Range(v, [](const btg::BtgVertex& r) { return r.Y; }) +
            "; R " + Range(v, [](const btg::BtgVertex& r) { return std::int64_t{r.R}; }) +
            ", G " + Range(v, [](const btg::BtgVertex& r) { return std::int64_t{r.G}; }) +
            ", B " + Range(v, [](const btg::BtgVertex& r) { return std::int64_t{r.B}; }) +
            ", AL " + Range(v, [](const btg::BtgVertex& r) { return std::int64_t{r.AL}; }) +
            ", BR " + Range(v, [](const btg::BtgVertex& r) { return std::int64_t{r.BR}; });
  }
  text += "\n  polygons  " + Number(polygons);
  if (polygons > 0) {
    // Starting from the opposite extremes lets the first polygon set both ends. Corners (0, 1, 36)
    // and (1, 37, 36) give "0 to 37"; unlike Range, both ends are printed even when they are
    // equal.
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    std::int64_t most = std::numeric_limits<std::int64_t>::min();
    for (const btg::BtgPolygon& polygon : file.polygons) {
      least = std::min({least, std::int64_t{polygon.V0}, std::int64_t{polygon.V1}, std::int64_t{polygon.V2}});
      most = std::max({most, std::int64_t{polygon.V0}, std::int64_t{polygon.V1}, std::int64_t{polygon.V2}});
    }
    text += ": corners " + Number(least) + " to " + Number(most) + ", all of them vertices of the file";
  }
  text += "\n  header    ";
  std::string separator;
  for (const auto& field : btg::kHeaderFields) {
    if (field.kind == btg::FieldKind::kZeros) continue;
    // A header field without a name is labelled by its offset, as in "at 28: 635".
    const std::string label = field.name.empty() ? "at " + Number(field.offset) + ":" : std::string(field.name);
    text += separator + label + " " + btg::FieldText(file.header, field);
    separator = ", ";
  }
  text += "\n  trailer   ";
  // Cleared so that the trailer's first value does not start with the comma left over from the
  // header.
  separator.clear();
  for (const auto& field : btg::kTrailerFields) {
    if (field.kind == btg::FieldKind::kZeros) continue;
    text += separator + std::string(field.name) + " " + btg::FieldText(file.trailer, field);
    separator = ", ";
  }
  text += "\n";
  text += result.Valid() ? std::string("  result    every byte is as Skyloom writes it\n")
                         : "  result    " + ProblemText(*result.problem) + "\n";
  // Asked for files that are not valid too: the check looks at vertices and polygons only, so a
  // file with an odd header value can be "not valid" and still get a "yes" here.
  const std::optional<std::string> not_made = WhyNotMadeByCreateBackground(file);
  text += not_made ? "  made by Create Background: no (" + *not_made + ")\n"
                   : std::string("  made by Create Background: yes\n");
  return text;
}

// Unlike FileSummary, it accepts a result without a file and then returns just the name, the
// verdict and the problem.
QJsonObject FileJson(const QString& name, const btg::ReadResult& result) {
  QJsonObject object{{"file", name}, {"valid", result.Valid()}};
  if (result.problem) {
    const btg::FileProblem& problem = *result.problem;
    object.insert("problem", QJsonObject{{"offset", static_cast<double>(problem.offset)},
                                         {"field", QString::fromStdString(problem.field)},
                                         {"reason", QString::fromStdString(problem.reason)}});
  }
  if (!result.file) return object;
  const btg::BackgroundFile& file = *result.file;
  // A double holds whole numbers exactly up to 2^53. The longest sound file, with 100001 records
  // of each kind, has 140 + 56 x 100001 = 5600196 bytes.
  object.insert("length", static_cast<double>(file.length));
  const auto range = [&](auto field) {
    // With no vertices the range is a JSON null, so the key is still present for scripts.
    if (file.vertices.empty()) return QJsonValue();
    double least = field(file.vertices.front());
    double most = least;
    for (const btg::BtgVertex& vertex : file.vertices) {
      least = std::min(least, field(vertex));
      most = std::max(most, field(vertex));
    }
    // JSON has no infinity or NaN, so such an end turns the whole range into null. Equal ends
    // still give two numbers, such as [255,255].
    return std::isfinite(least) && std::isfinite(most) ? QJsonValue(QJsonArray{least, most}) : QJsonValue();
  };
  object.insert("vertices", QJsonObject{{"count", file.VertexCount()},
                                        {"x", range([](const btg::BtgVertex& v) { return v.X; })},
                                        {"y", range([](const btg::BtgVertex& v) { return v.Y; })},
                                        {"r", range([](const btg::BtgVertex& v) { return double(v.R); })},
                                        {"g", range([](const btg::BtgVertex& v) { return double(v.G); })},
                                        {"b", range([](const btg::BtgVertex& v) { return double(v.B); })},
                                        {"al", range([](const btg::BtgVertex& v) { return double(v.AL); })},
                                        {"br", range([](const btg::BtgVertex& v) { return double(v.BR); })}});
  QJsonObject polygons{{"count", file.PolygonCount()}};
  if (!file.polygons.empty()) {
    std::int32_t least = std::numeric_limits<std::int32_t>::max();
    std::int32_t most = std::numeric_limits<std::int32_t>::min();
    for (const btg::BtgPolygon& polygon : file.polygons) {
      least = std::min({least, polygon.V0, polygon.V1, polygon.V2});
      most = std::max({most, polygon.V0, polygon.V1, polygon.V2});
    }
    polygons.insert("corners", QJsonArray{least, most});
  }
  object.insert("polygons", polygons);
  // Every named field by its name, the header's unnamed Longs as "at 8"; a value JSON cannot hold
  // (infinite, not a number) as its text.
  const auto fields = [](const auto& record, const auto& table) {
    QJsonObject values;
    for (const auto& field : table) {
      if (field.kind == btg::FieldKind::kZeros) continue;
      const QString key = field.name.empty() ? QStringLiteral("at %1").arg(field.offset)
                                             : QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
      // The field's kind tells which member pointer applies, so the others are not followed. Longs
      // and Singles both fit a double without loss.
      double value = 0;
      if (field.kind == btg::FieldKind::kLong) value = record.*field.long_member;
      if (field.kind == btg::FieldKind::kSingle) value = double{record.*field.single_member};
      if (field.kind == btg::FieldKind::kDouble) value = record.*field.double_member;
      values.insert(key, std::isfinite(value) ? QJsonValue(value)
                                              : QJsonValue(QString::fromStdString(btg::FieldText(record, field))));
    }
    return values;
  };
  object.insert("header", fields(file.header, btg::kHeaderFields));
  object.insert("trailer", fields(file.trailer, btg::kTrailerFields));
  const std::optional<std::string> not_made = WhyNotMadeByCreateBackground(file);
  object.insert("made_by_create_background", !not_made.has_value());
  if (not_made) object.insert("not_made_by_create_background_because", QString::fromStdString(*not_made));
  return object;
}

// The compact form has no line breaks, which keeps one object on one line. QJsonObject sorts its
// keys, so they come out in alphabetical order, not in the order of insertion.
std::string JsonLine(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

ExitStatus RunInspect(const InspectOptions& options) {
  bool all_valid = true;
  for (const QString& given : options.files) {
    const QString path = ShownPath(given);
    // A new source for each file, so no held content or failure reason carries over from the one
    // before.
    FileSource source;
    if (auto reason = source.Open(given)) {
      PrintFailure(path, {save::Action::kRead, path, *reason});
      all_valid = false;
      // The failure is already on standard error; JSON readers get an object as well, so that each
      // file given has its line.
      if (options.output == InspectOutput::kJson &&
          !Print(JsonLine(QJsonObject{{"file", path}, {"valid", false}, {"error", *reason}}))) {
        return ExitStatus::kFailed;
      }
      continue;
    }
    // The result can hold a file and a problem together: the layout is sound but some value is
    // unusual. Such a file is both described and reported as bad.
    const btg::ReadResult result = btg::ReadBackground(source);
    if (options.output == InspectOutput::kJson) {
      QJsonObject object = FileJson(path, result);
      // The reader knows only that reading failed; the reason in words is kept by the source.
      if (result.problem && result.problem->kind == btg::ProblemKind::kCannotRead) {
        object.insert("error", source.FailureReason());
      }
      if (!Print(JsonLine(object))) return ExitStatus::kFailed;
    } else if (result.file) {
      const std::string name = path.toStdString();
      if (options.output == InspectOutput::kSummary) {
        if (!Print(FileSummary(name, result))) return ExitStatus::kFailed;
      } else if (auto trace = FileTrace(*result.file)) {
        if (!Print(*trace)) return ExitStatus::kFailed;
      } else {
        // The exit status is not touched here; it depends on result.problem below.
        PrintError(path + QStringLiteral(": No file trace: the mesh store holds whole X and Y only"));
      }
    }
    if (!result.problem) continue;
    all_valid = false;
    const btg::FileProblem& problem = *result.problem;
    if (problem.kind == btg::ProblemKind::kCannotRead) {
      PrintFailure(path, {save::Action::kRead, path, source.FailureReason()});
    } else {
      PrintError(path + QStringLiteral(": ") + QString::fromStdString(ProblemText(problem)));
    }
  }
  // Writes nothing new but flushes what earlier prints may have left buffered, so a full disk
  // still changes the exit status.
  if (auto failure = WriteAndFlushStandardOutput({})) {
    PrintFailure({}, *failure);
    return ExitStatus::kFailed;
  }
  return all_valid ? ExitStatus::kSuccess : ExitStatus::kFailed;
}

}  // namespace skyloom::cli
