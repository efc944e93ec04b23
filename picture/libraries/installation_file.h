#pragma once

#include <string>

namespace skyloom::picture {

// A file of the installation's own that the program opens or starts as it runs (the SVG drawing program,
// the module of Qt's readers), for the running program: `from_programs` relative to the folder of the
// program's own file, as installed, so that an installation moved to another prefix finds its own; and for
// a program in the build tree, `built`, the file built there, unless an installation staged inside the tree
// has its own.
[[nodiscard]] std::string InstallationFile(const std::string& from_programs, const std::string& built);

}  // namespace skyloom::picture
