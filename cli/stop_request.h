#pragma once

namespace skyloom::cli {

// Ctrl-C (SIGINT) and SIGTERM, caught while a batch runs, so that it can stop between pictures,
// abandon the ones in flight without leaving a partial output and say what was done. A second
// signal of either kind ends the program at once, as it would without this.
class StopRequest {
 public:
  // Catches both signals until destroyed, when the handlers before it come back.
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Whether a stop was asked for; safe to call from every worker at once.
  [[nodiscard]] bool Asked() const;

  // The signal that asked for the stop, or 0.
  [[nodiscard]] int Signal() const;
};

}  // namespace skyloom::cli
