#include "picture/formats/svg/svg_renderer.h"

#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "picture/limits/decode_limit.h"
#include "picture/libraries/installation_file.h"
#include "picture/libraries/shared_library.h"

extern char** environ;

namespace skyloom::picture {
namespace {

using Clock = std::chrono::steady_clock;

// The longest reason the drawing program gives for not drawing, in bytes.
constexpr std::size_t kMostReason = 1024;

std::string DrawingProgramPath() {
  return FileToOpen(InstallationFile(SKYLOOM_SVG_DRAW_FROM_PROGRAMS, SKYLOOM_BUILT_SVG_DRAW));
}

LoadError Missing(const std::string& program, int error) {
  return {LoadFailure::kMissingLibrary,
          QStringLiteral("SVG pictures cannot be drawn: the SVG drawing program of this installation is missing "
                         "(%1: %2)")
              .arg(QString::fromStdString(program), QString::fromLocal8Bit(std::strerror(error)))};
}

LoadError Stopped(const QString& how) {
  return {LoadFailure::kDamaged, QStringLiteral("The SVG drawing could not be drawn: librsvg %1").arg(how)};
}

LoadError TooSlow(std::chrono::milliseconds time_limit) {
  return {LoadFailure::kTooLarge,
          QStringLiteral("The drawing takes too long to draw: librsvg was stopped after %1 s")
              .arg(double(time_limit.count()) / 1000.0)};
}

LoadError TooMuchProcessorTime(std::chrono::seconds time_limit) {
  return {LoadFailure::kTooLarge,
          QStringLiteral("The drawing takes too long to draw: librsvg was stopped after %1 s of processor time")
              .arg(time_limit.count())};
}

// The operating system's limits on the drawing program, set before it is sent the drawing. Past the
// processor time it is sent SIGXCPU, and SIGKILL a second later should it go on.
bool SetLimits(pid_t process, const DrawingLimits& limits) {
  const rlim_t seconds = rlim_t(std::max<long long>(1, limits.processor_time.count()));
  const rlimit processor{seconds, seconds + 1};
  if (prlimit(process, RLIMIT_CPU, &processor, nullptr) != 0) return false;
  if (limits.address_space <= 0 || !LimitsAddressSpace()) return true;
  const rlimit address_space{rlim_t(limits.address_space), rlim_t(limits.address_space)};
  return prlimit(process, RLIMIT_AS, &address_space, nullptr) == 0;
}

// Closes the socket and, unless it has been waited for, stops the drawing program and waits for it, however
// the drawing ends.
struct Drawing {
  int socket = -1;
  pid_t process = -1;
  ~Drawing() {
    if (socket >= 0) close(socket);
    if (process > 0) {
      kill(process, SIGKILL);
      while (waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

bool LimitsAddressSpace() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

std::variant<PixelSize, LoadError> DrawSvg(const QByteArray& text, const DrawingLimits& limits, Raster* canvas) {
  const std::chrono::milliseconds time_limit = limits.wall_time;
  const Clock::time_point deadline = Clock::now() + time_limit;
  const std::string program = DrawingProgramPath();
  int sockets[2];
  // A socket rather than pipes, so that writing to a program that has ended fails rather than raising
  // SIGPIPE in this one.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return OutOfMemory();
  Drawing drawing;
  drawing.socket = sockets[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
  // What librsvg and the libraries under it say there (about elements or properties they skip) is not this
  // program's to pass on; what matters comes back in the answer.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string width = std::to_string(canvas->Width());
  std::string height = std::to_string(canvas->Height());
  std::string name = program;
  char* arguments[] = {name.data(), width.data(), height.data(), nullptr};
  pid_t process = -1;
  const int spawned = posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(sockets[1]);
  if (spawned != 0) {
    if (spawned == ENOMEM || spawned == EAGAIN) return OutOfMemory();
    return Missing(program, spawned);
  }
  drawing.process = process;
  // The program waits for the drawing on its standard input: nothing of it is read before the limits hold.
  if (!SetLimits(process, limits)) return Stopped(QStringLiteral("could not be limited"));
  fcntl(drawing.socket, F_SETFL, fcntl(drawing.socket, F_GETFL) | O_NONBLOCK);

  // The answer: a byte saying whether it was drawn, and the stated size and every pixel, or librsvg's
  // reason; anything past that is not the drawing program's.
  const std::size_t pixel_bytes = std::size_t(canvas->Width()) * std::size_t(canvas->Height()) * 4;
  const std::size_t most_answer = 1 + 2 * sizeof(std::int32_t) + pixel_bytes;
  std::vector<char> answer(most_answer + 1);
  std::size_t answered = 0;
  qsizetype sent = 0;
  bool sending = true;
  for (;;) {
    pollfd wait{drawing.socket, short(POLLIN | (sending ? POLLOUT : 0)), 0};
    const int ready = poll(&wait, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return TooSlow(time_limit);
    if (ready < 0) return Stopped(QStringLiteral("could not be reached"));
    if (sending && (wait.revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t wrote = send(drawing.socket, text.constData() + sent, std::size_t(text.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
      if (wrote > 0) sent += wrote;
      if ((wrote < 0 && errno != EAGAIN && errno != EINTR) || sent == text.size()) {
        shutdown(drawing.socket, SHUT_WR);
        sending = false;
      }
    }
    if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t got = recv(drawing.socket, answer.data() + answered, answer.size() - answered, MSG_DONTWAIT);
      if (got == 0) break;
      if (got > 0) answered += std::size_t(got);
      if (got < 0 && errno != EAGAIN && errno != EINTR) break;
      if (answered > most_answer) return Stopped(QStringLiteral("answered with more than a drawing"));
    }
  }

  // The program has closed its end; it ends too, unless the time is up first.
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t ended = wait4(process, &status, WNOHANG, &usage);
    if (ended == process) break;
    if (ended < 0 && errno != EINTR) return Stopped(QStringLiteral("could not be waited for"));
    if (MillisecondsLeft(deadline) == 0) return TooSlow(time_limit);
    usleep(1000);
  }
  drawing.process = -1;
  const auto used = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  if (WIFSIGNALED(status) &&
      (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && used >= limits.processor_time))) {
    return TooMuchProcessorTime(limits.processor_time);
  }
  if (WIFSIGNALED(status)) return Stopped(QStringLiteral("stopped on signal %1").arg(WTERMSIG(status)));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Stopped(QStringLiteral("stopped with exit status %1").arg(WEXITSTATUS(status)));
  }
  if (answered >= 1 && answered <= 1 + kMostReason && (answer[0] == 'U' || answer[0] == 'R')) {
    const QString reason = QString::fromUtf8(answer.data() + 1, qsizetype(answered - 1)).trimmed();
    const QString because = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    if (answer[0] == 'U') {
      return LoadError{LoadFailure::kDamaged,
                       QStringLiteral("The SVG drawing is damaged: librsvg cannot read it") + because};
    }
    // librsvg stops at its limits (of elements drawn through references) and when memory runs out.
    return LoadError{LoadFailure::kTooLarge,
                     QStringLiteral("The SVG drawing could not be drawn: librsvg stopped") + because};
  }
  if (answered != most_answer || answer[0] != 'D') return Stopped(QStringLiteral("gave an incomplete drawing"));
  std::int32_t stated[2];
  std::memcpy(stated, answer.data() + 1, sizeof stated);
  const char* pixels = answer.data() + 1 + sizeof stated;
  std::memcpy(canvas->Pixels(), pixels, pixel_bytes);
  return PixelSize(stated[0], stated[1]);
}

}  // namespace skyloom::picture
