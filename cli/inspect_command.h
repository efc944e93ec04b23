#pragma once

#include <QJsonObject>
#include <QString>

#include <string>

#include "btg/reader.h"
#include "cli/options.h"

namespace skyloom::cli {

// `skyloom-cli inspect`: reads and checks every file, prints its summary (or its file trace) on
// standard output and every problem on standard error, then goes on with the next file.
[[nodiscard]] ExitStatus RunInspect(const InspectOptions& options);

// The summary of a file whose layout is sound, a few lines each starting with two spaces after
// a first line "<name>: valid" or "<name>: not valid".
// The last line says whether Create Background can have made the mesh (see mesh_origin.h).
[[nodiscard]] std::string FileSummary(const std::string& name, const btg::ReadResult& result);

// The same as one JSON object, for scripts: "file", "valid", and "problem" (offset, field, reason)
// when there is one; with a sound layout also "length", "vertices" and "polygons" (counts and
// ranges), "header" and "trailer" (every field by name), "made_by_create_background" and, when
// not, "not_made_by_create_background_because".
[[nodiscard]] QJsonObject FileJson(const QString& name, const btg::ReadResult& result);

// "Offset 28, header Long at 28: holds 640; Skyloom writes 635"
[[nodiscard]] std::string ProblemText(const btg::FileProblem& problem);

}  // namespace skyloom::cli
