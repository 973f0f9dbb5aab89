// Waits that can last as long as someone else's work (an install holding a database, another
// install of the same language) announce themselves, so the worker pool that runs the thread can
// lend a spare thread to queued calls meanwhile: a window's query never queues behind a worker
// that is only waiting. On a thread that no pool runs, an announcement does nothing.
#pragma once

#include <mutex>

namespace swk {

class WaitObserver {
 public:
  virtual void wait_begins() = 0;
  virtual void wait_ends() = 0;

 protected:
  ~WaitObserver() = default;
};

// Sets the observer of the calling thread (nullptr: none).
void observe_waits(WaitObserver* observer);

// While it lives, the calling thread counts as waiting.
class LongWait {
 public:
  LongWait();
  ~LongWait();
  LongWait(const LongWait&) = delete;
  LongWait& operator=(const LongWait&) = delete;

 private:
  WaitObserver* observer_;
};

// Locks `mutex`, announcing the wait only when someone else holds it.
template <typename Mutex>
std::unique_lock<Mutex> lock_announced(Mutex& mutex) {
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock) {
    LongWait wait;
    lock.lock();
  }
  return lock;
}

}  // namespace swk
