#pragma once

#include <sys/types.h>

namespace skyloom::save {

// Which processes live, asked before a file that another writer may still be using is removed.
class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // False only when the system knows no process with that id.
  [[nodiscard]] virtual bool Lives(pid_t process) const = 0;
};

// The system's answer: a process that belongs to another user, or to no one this process may
// signal, lives too.
[[nodiscard]] const ProcessTable& SystemProcesses();

}  // namespace skyloom::save
