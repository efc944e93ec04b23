#pragma once

namespace skyloom::picture {

// Some libraries print their own diagnostics to the C library's stderr with no way to turn them off: libjxl
// writes its trace of a failed decode, a line for each function it leaves, and Qt's image readers a line
// for what they refuse. The program's own sentence is the one the user reads, so while a thread holds a
// scope, whatever it writes through stderr is dropped. Other threads write through stderr to file
// descriptor 2 as before, unbuffered, in the order they write; writes straight to the descriptor (a
// sanitizer's report) are never touched. Scopes nest.
class QuietDiagnostics {
 public:
  QuietDiagnostics();
  ~QuietDiagnostics();
  QuietDiagnostics(const QuietDiagnostics&) = delete;
  QuietDiagnostics& operator=(const QuietDiagnostics&) = delete;
};

}  // namespace skyloom::picture
