#include "picture/input/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace skyloom::picture {
namespace {

// One mapping the SIGBUS handler covers. The handler may run on any thread at any moment, so the registry
// is a fixed array of atomics: no lock, no allocation.
struct GuardedRange {
  enum State : int { kFree, kChanging, kGuarded };
  std::atomic<int> state{kFree};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};  // at a page boundary
  std::atomic<bool> cut_short{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "a signal handler may only read lock-free atomics");

std::array<GuardedRange, MappedFile::kCapacity> guarded_ranges;
// Written once, before the handler is installed.
std::uintptr_t page_size = 4096;
struct sigaction previous_bus_action = {};

// For a fault at `address` inside a guarded mapping: zero pages over the rest of it, from the faulting page
// on, so that the access repeats and reads zeros. The pages before it still hold the file's bytes. POSIX
// does not list mmap as safe in a signal handler, but on Linux it is a plain system call, taking no lock
// of the process's own.
bool CoverWithZeros(std::uintptr_t address) {
  for (GuardedRange& range : guarded_ranges) {
    if (range.state.load(std::memory_order_acquire) != GuardedRange::kGuarded) continue;
    const std::uintptr_t begin = range.begin.load(std::memory_order_relaxed);
    const std::uintptr_t end = range.end.load(std::memory_order_relaxed);
    if (address < begin || address >= end) continue;
    const std::uintptr_t page = address & ~(page_size - 1);
    void* zeros =
        ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) return false;
    range.cut_short.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

// What SIGBUS did before the guard was installed.
void PassOn(int signal_number, siginfo_t* info, void* context) {
  const struct sigaction& previous = previous_bus_action;
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal_number, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
    return;
  }
  // An ignored SIGBUS that another process sent stays ignored; a fault cannot be ignored.
  if (previous.sa_handler == SIG_IGN && info != nullptr && info->si_code <= 0) return;
  // The default action ends the process. The signal is blocked while this handler runs, so the raised one
  // arrives when it returns (a faulting access would also just fault again).
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGBUS, &default_action, nullptr);
  ::raise(signal_number);
}

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // BUS_ADRERR: a page of a mapped file past its end. Only the kernel sets it, with the address.
  const bool covered =
      info != nullptr && info->si_code == BUS_ADRERR && CoverWithZeros(reinterpret_cast<std::uintptr_t>(info->si_addr));
  errno = saved_errno;
  if (!covered) PassOn(signal_number, info, context);
}

// Installs the handler the first time a file is to be mapped; false when it cannot be, and no file is mapped.
bool GuardInstalled() {
  static const bool installed = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size <= 0) return false;
    page_size = static_cast<std::uintptr_t>(size);
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    // On the alternate stack where a thread has one, as a sanitizer's handler before it may expect.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    return ::sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  }();
  return installed;
}

int Guard(void* mapping, std::size_t mapped_length) {
  const auto begin = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t end = begin + ((mapped_length + page_size - 1) & ~(page_size - 1));
  for (int slot = 0; slot < MappedFile::kCapacity; ++slot) {
    GuardedRange& range = guarded_ranges[static_cast<std::size_t>(slot)];
    int expected = GuardedRange::kFree;
    if (!range.state.compare_exchange_strong(expected, GuardedRange::kChanging, std::memory_order_acquire)) continue;
    range.begin.store(begin, std::memory_order_relaxed);
    range.end.store(end, std::memory_order_relaxed);
    range.cut_short.store(false, std::memory_order_relaxed);
    range.state.store(GuardedRange::kGuarded, std::memory_order_release);
    return slot;
  }
  return -1;
}

}  // namespace

std::optional<MappedFile> MappedFile::Map(int descriptor, qint64 offset, qint64 length) {
  Q_ASSERT(offset >= 0 && length > 0);
  if (!GuardInstalled()) return std::nullopt;
  struct stat status = {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const auto lead = static_cast<std::size_t>(offset) & (page_size - 1);
  const std::size_t mapped_length = lead + static_cast<std::size_t>(length);
  void* mapping =
      ::mmap(nullptr, mapped_length, PROT_READ, MAP_PRIVATE, descriptor, static_cast<off_t>(offset) - off_t(lead));
  if (mapping == MAP_FAILED) return std::nullopt;
  const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  const int slot = copy < 0 ? -1 : Guard(mapping, mapped_length);
  if (slot < 0) {
    if (copy >= 0) ::close(copy);
    ::munmap(mapping, mapped_length);
    return std::nullopt;
  }
  return MappedFile(mapping, mapped_length, lead, static_cast<std::size_t>(length), copy, offset + length, slot);
}

MappedFile::MappedFile(void* mapping, std::size_t mapped_length, std::size_t lead, std::size_t length, int descriptor,
                       qint64 end, int slot)
    : mapping_(mapping),
      mapped_length_(mapped_length),
      lead_(lead),
      length_(length),
      descriptor_(descriptor),
      end_(end),
      slot_(slot) {}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_length_(std::exchange(other.mapped_length_, 0)),
      lead_(std::exchange(other.lead_, 0)),
      length_(std::exchange(other.length_, 0)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      end_(std::exchange(other.end_, 0)),
      slot_(std::exchange(other.slot_, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_length_ = std::exchange(other.mapped_length_, 0);
    lead_ = std::exchange(other.lead_, 0);
    length_ = std::exchange(other.length_, 0);
    descriptor_ = std::exchange(other.descriptor_, -1);
    end_ = std::exchange(other.end_, 0);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

MappedFile::~MappedFile() { Release(); }

void MappedFile::Release() {
  if (mapping_ == nullptr) return;
  // Out of the registry before the pages go, so that the handler never covers a range that is mapped
  // again for something else.
  GuardedRange& range = guarded_ranges[static_cast<std::size_t>(slot_)];
  range.state.store(GuardedRange::kChanging, std::memory_order_release);
  ::munmap(mapping_, mapped_length_);
  ::close(descriptor_);
  range.state.store(GuardedRange::kFree, std::memory_order_release);
  mapping_ = nullptr;
}

MappedFile::Change MappedFile::Changed() const {
  if (guarded_ranges[static_cast<std::size_t>(slot_)].cut_short.load(std::memory_order_relaxed))
    return Change::kCutShort;
  struct stat status = {};
  if (::fstat(descriptor_, &status) != 0) return Change::kNone;
  if (status.st_size < end_) return Change::kCutShort;
  if (status.st_size > end_) return Change::kGrown;
  return Change::kNone;
}

}  // namespace skyloom::picture
