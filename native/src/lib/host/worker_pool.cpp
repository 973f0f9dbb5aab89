#include "lib/host/worker_pool.hpp"

#include <thread>

namespace swk::host {

WorkerPool::WorkerPool(unsigned threads) : size_(threads ? threads : 1) {
  std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < size_; ++i) start_thread();
}

WorkerPool::~WorkerPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  ready_.notify_all();
  gone_.wait(lock, [this] { return threads_ == 0; });
}

void WorkerPool::start_thread() {
  ++threads_;
  // Detached: the pool counts its threads and its destructor waits until the last one has left
  // run(), which touches nothing of the pool after its final unlock.
  std::thread([this] { run(); }).detach();
}

void WorkerPool::lend_if_starved() {
  // Bounded, so a flood of waiting calls cannot start threads without end.
  if (!queue_.empty() && idle_ == 0 && threads_ - waiting_ < size_ && threads_ < size_ * kSpareFactor) start_thread();
}

void WorkerPool::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  if (idle_ > 0) ready_.notify_one();
  else lend_if_starved();
}

void WorkerPool::wait_begins() {
  std::lock_guard lock(mutex_);
  ++waiting_;
  lend_if_starved();
}

void WorkerPool::wait_ends() {
  std::lock_guard lock(mutex_);
  --waiting_;
  if (threads_ - waiting_ > size_) ready_.notify_all();  // an idle spare may end now
}

void WorkerPool::run() {
  observe_waits(this);
  std::unique_lock lock(mutex_);
  for (;;) {
    // A thread lent during a wait ends once the waiter is back and nothing is queued.
    if (queue_.empty() && (stopping_ || threads_ - waiting_ > size_)) break;
    if (queue_.empty()) {
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty() || threads_ - waiting_ > size_; });
      --idle_;
      continue;
    }
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // the task's captures go before the pool counts this thread free
    lock.lock();
  }
  observe_waits(nullptr);
  --threads_;
  gone_.notify_all();
}

}  // namespace swk::host
