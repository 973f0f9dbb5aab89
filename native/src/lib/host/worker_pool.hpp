// A small pool of worker threads for blocking commands (files, SQL, HTTP, installs).
//
// The pool keeps `threads` workers able to take queued calls. A worker that announces a long wait
// (lib/long_wait.hpp) stops counting: if calls are queued and no worker is free, a spare thread
// starts for them, and it ends again once the pool is back above its size and the queue is empty.
// At most `threads` times kSpareFactor threads run at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "lib/long_wait.hpp"

namespace swk::host {

class WorkerPool : private WaitObserver {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();  // finishes queued tasks, then waits for every thread to end
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);

 private:
  void run();
  void start_thread();  // with mutex_ held
  void lend_if_starved();  // with mutex_ held
  void wait_begins() override;
  void wait_ends() override;

  static constexpr unsigned kSpareFactor = 16;
  const unsigned size_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  unsigned threads_ = 0;  // alive
  unsigned idle_ = 0;     // waiting for a task
  unsigned waiting_ = 0;  // inside an announced wait
};

}  // namespace swk::host
