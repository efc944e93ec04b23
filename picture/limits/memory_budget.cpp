/*
 * Keeps count of the bytes promised to running decodes; it allocates nothing itself. A scope
 * registers itself for its thread, grows its share through the budget, and returns the whole share
 * when destroyed.
 */
#include "picture/limits/memory_budget.h"

#include <unistd.h>

#include <algorithm>


namespace skyloom::picture {
namespace {

thread_local BudgetScope* current_scope = nullptr;

qint64 PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return qint64{pages} * page_size;
}

}  // namespace

qint64 MemoryBudget::CapacityFor(qint64 physical_bytes) {
  // The other half stays for the system, the program itself and the pictures' results.
  if (physical_bytes <= 0) return kDecodeMemoryLimit;
  // A machine with 1.5 GiB gets 768 MiB; from 2 GiB up the fixed limit applies.
  return std::min(qint64{kDecodeMemoryLimit}, physical_bytes / 2);
}

MemoryBudget& MemoryBudget::Process() {
  static MemoryBudget budget(CapacityFor(PhysicalMemory()));
  return budget;
}

qint64 MemoryBudget::InUse() const {
  const std::lock_guard lock(mutex_);
  return in_use_;
}

void MemoryBudget::Take(qint64 bytes) {
  Q_ASSERT(bytes >= 0 && bytes <= capacity_);
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return capacity_ - in_use_ >= bytes; });
  in_use_ += bytes;
}

bool MemoryBudget::TryTake(qint64 bytes) {
  const std::lock_guard lock(mutex_);
  if (capacity_ - in_use_ < bytes) return false;
  in_use_ += bytes;
  return true;
}

void MemoryBudget::Give(qint64 bytes) {
  {
    const std::lock_guard lock(mutex_);
    in_use_ -= bytes;
  }
  // Waiters want different amounts, so all are woken and each checks again whether its own fits.
  freed_.notify_all();
}

BudgetScope::BudgetScope() : budget_(MemoryBudget::Process()), outer_(current_scope) { current_scope = this; }

BudgetScope::~BudgetScope() {
  budget_.Give(held_);
  current_scope = outer_;
}

BudgetScope* BudgetScope::Current() { return current_scope; }

void BudgetScope::HoldInAll(qint64 bytes) {
  // Without this cap, Take would wait forever for more than the budget can hold.
  bytes = std::min(bytes, budget_.Capacity());
  if (bytes <= held_) return;
  if (budget_.TryTake(bytes - held_)) {
    held_ = bytes;
    return;
  }
  // With 1000 bytes in all, two loads holding 400 and wanting 700 would block each other; giving
  // back 400 lets one go on.
  budget_.Give(held_);
  held_ = 0;
  budget_.Take(bytes);
  held_ = bytes;
}

}  // namespace skyloom::picture
