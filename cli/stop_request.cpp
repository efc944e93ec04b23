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

void AskToStop(int signal_number) { g_stop_signal.store(signal_number); }

}  // namespace

StopRequest::StopRequest() {
  g_stop_signal.store(0);
  struct sigaction action {};
  action.sa_handler = AskToStop;
  sigemptyset(&action.sa_mask);
  // The handler gives way to the default after one signal, so a second one ends the program.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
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
