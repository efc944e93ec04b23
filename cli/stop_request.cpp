#include "cli/stop_request.h"

#include <signal.h>

#include <atomic>

namespace skyloom::cli {
namespace {

// A signal handler may only touch a lock-free atomic.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction g_previous_interrupt {};
struct sigaction g_previous_terminate {};

void AskToStop(int signal_number) {
  g_stop_signal.store(signal_number);
  // Both signals give way to the default, so that a second one of either kind ends the program.
  // sigaction may be called in a handler; the other signal is held back until this one returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGINT, &default_action, nullptr);
  sigaction(SIGTERM, &default_action, nullptr);
}

}  // namespace

StopRequest::StopRequest() {
  g_stop_signal.store(0);
  struct sigaction action {};
  action.sa_handler = AskToStop;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_previous_interrupt);
  sigaction(SIGTERM, &action, &g_previous_terminate);
}

StopRequest::~StopRequest() {
  sigaction(SIGINT, &g_previous_interrupt, nullptr);
  sigaction(SIGTERM, &g_previous_terminate, nullptr);
}

bool StopRequest::Asked() const { return g_stop_signal.load() != 0; }

int StopRequest::Signal() const { return g_stop_signal.load(); }

}  // namespace skyloom::cli
