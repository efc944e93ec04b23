#include "cli/inspect_command.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "btg/field_table.h"
#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "cli/file_source.h"
#include "cli/terminal.h"
#include "mesh/mesh_store.h"
#include "trace/trace_log.h"

namespace skyloom::cli {
namespace {

std::string Number(double value) { return btg::RealText(value); }

std::string Number(std::int64_t value) { return std::to_string(value); }

// "0 to 630", or "255" when every value is the same.
template <typename Value, typename Field>
std::string Range(const std::vector<Value>& records, Field field) {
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
  auto store = std::make_unique<mesh::MeshStore>();
  if (!btg::RebuildMesh(file, *store)) return std::nullopt;
  btg::MemorySink sink;
  trace::TraceLog trace;
  // A memory sink cannot fail.
  (void)btg::WriteBackground(*store, sink, trace);
  return trace.JoinedText();
}

bool Print(const std::string& text) {
  QString reason;
  if (WriteStandardOutput(text, reason)) return true;
  PrintFailure({}, {save::Action::kWriteStandardOutput, {}, reason});
  return false;
}

}  // namespace

std::string ProblemText(const btg::FileProblem& problem) {
  return "Offset " + Number(problem.offset) + ", " + problem.field + ": " + problem.reason;
}

std::string FileSummary(const std::string& name, const btg::ReadResult& result) {
  const btg::BackgroundFile& file = *result.file;
  const std::int64_t vertices = file.VertexCount();
  const std::int64_t polygons = file.PolygonCount();
  std::string text = name + (result.Valid() ? ": valid\n" : ": not valid\n");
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
    const std::string label = field.name.empty() ? "at " + Number(field.offset) + ":" : std::string(field.name);
    text += separator + label + " " + btg::FieldText(file.header, field);
    separator = ", ";
  }
  text += "\n  trailer   ";
  separator.clear();
  for (const auto& field : btg::kTrailerFields) {
    if (field.kind == btg::FieldKind::kZeros) continue;
    text += separator + std::string(field.name) + " " + btg::FieldText(file.trailer, field);
    separator = ", ";
  }
  text += "\n";
  text += result.Valid() ? std::string("  result    every byte is as Skyloom writes it\n")
                         : "  result    " + ProblemText(*result.problem) + "\n";
  return text;
}

ExitStatus RunInspect(const InspectOptions& options) {
  bool all_valid = true;
  for (const QString& given : options.files) {
    const QString path = ShownPath(given);
    FileSource source;
    if (auto reason = source.Open(given)) {
      PrintFailure(path, {save::Action::kRead, path, *reason});
      all_valid = false;
      continue;
    }
    const btg::ReadResult result = btg::ReadBackground(source);
    if (result.file) {
      const std::string name = path.toStdString();
      if (options.output == InspectOutput::kSummary) {
        if (!Print(FileSummary(name, result))) return ExitStatus::kFailed;
      } else if (auto trace = FileTrace(*result.file)) {
        if (!Print(*trace)) return ExitStatus::kFailed;
      } else {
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
  if (auto failure = WriteAndFlushStandardOutput({})) {
    PrintFailure({}, *failure);
    return ExitStatus::kFailed;
  }
  return all_valid ? ExitStatus::kSuccess : ExitStatus::kFailed;
}

}  // namespace skyloom::cli
