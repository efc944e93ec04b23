#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace skyloom::picture {

// A picture whose decoding, done the way this loader does it, would need more memory than this is refused
// before anything is decoded. Anything below it loads, however many pixels it has.
inline constexpr std::int64_t kDecodeMemoryLimit = std::int64_t{1} << 30;

// Memory that pictures being decoded may take at the same time. Several workers loading at once share
// one budget, so a batch of large pictures waits for memory instead of needing a budget per worker.
class MemoryBudget {
 public:
  explicit MemoryBudget(qint64 capacity) : capacity_(capacity) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // The process's budget: kDecodeMemoryLimit, or half the machine's physical memory where that is less.
  [[nodiscard]] static MemoryBudget& Process();
  // The budget a machine with `physical_bytes` of memory gets (0 when unknown: the full limit).
  [[nodiscard]] static qint64 CapacityFor(qint64 physical_bytes);

  [[nodiscard]] qint64 Capacity() const { return capacity_; }
  [[nodiscard]] qint64 InUse() const;

  // Takes `bytes` (at most Capacity()), waiting until that much is free.
  void Take(qint64 bytes);
  // Takes `bytes` only if they are free now.
  [[nodiscard]] bool TryTake(qint64 bytes);
  void Give(qint64 bytes);

 private:
  const qint64 capacity_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  qint64 in_use_ = 0;
};

// The share of the process budget that the picture being loaded on this thread holds, from the first
// estimate of its cost until the load ends. One scope is active per thread at a time; the loader opens it.
class BudgetScope {
 public:
  BudgetScope();
  ~BudgetScope();
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

  // The scope of the load running on this thread, or null outside a load.
  [[nodiscard]] static BudgetScope* Current();

  // Makes the share `bytes` in all (at most the capacity), waiting for memory when others hold it. A
  // share that must grow and cannot at once is given back while waiting, so that two loads never wait
  // for each other.
  void HoldInAll(qint64 bytes);
  [[nodiscard]] qint64 Held() const { return held_; }

 private:
  MemoryBudget& budget_;
  BudgetScope* outer_;
  qint64 held_ = 0;
};

}  // namespace skyloom::picture
