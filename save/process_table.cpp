#include "save/process_table.h"

#include <signal.h>

#include <cerrno>

namespace skyloom::save {
namespace {

class SystemTable final : public ProcessTable {
 public:
  bool Lives(pid_t process) const override {
    // 0 and below name groups of processes, never one that might have died: such a file is kept.
    if (process <= 0) return true;
    // Signal 0 is sent to no one; the call only says whether the process is there.
    return ::kill(process, 0) == 0 || errno != ESRCH;
  }
};

}  // namespace

const ProcessTable& SystemProcesses() {
  static const SystemTable table;
  return table;
}

}  // namespace skyloom::save
