#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace skyloom::testing {

// Reads a named pipe on a thread of its own while the code under test writes to it. The pipe is
// opened before the writer comes, so the writer never waits for a reader; once the writer is done
// (WriterDone), the reader takes what is left and stops. A writer that never opens the pipe, such
// as one that replaced it with a file, leaves Received() empty instead of hanging the test.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
    if (fd_ >= 0) thread_ = std::thread([this] { Read(); });
  }
  ~FifoReader() { Join(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

  // Everything written, once the writer is done.
  const std::string& Received() {
    Join();
    return received_;
  }

  void WriterDone() { writer_done_ = true; }

 private:
  void Read() {
    char buffer[65536];
    while (true) {
      const ssize_t count = ::read(fd_, buffer, sizeof buffer);
      if (count > 0) {
        received_.append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 && writer_done_) {
        return;
      } else {
        // Nothing yet, or no writer yet: wait a little for either.
        pollfd waiting{fd_, POLLIN, 0};
        (void)::poll(&waiting, 1, 10);
      }
    }
  }

  void Join() {
    writer_done_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_;
  std::atomic<bool> writer_done_{false};
  std::string received_;
  std::thread thread_;
};

}  // namespace skyloom::testing
