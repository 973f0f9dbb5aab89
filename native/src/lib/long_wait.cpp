/*
 * Keeps one observer pointer per thread; a LongWait remembers the one it found, so begin and end
 * reach the same observer.
 */
#include "lib/long_wait.hpp"

namespace swk {

namespace {
thread_local WaitObserver* current_observer = nullptr;
}  // namespace

void observe_waits(WaitObserver* observer) { current_observer = observer; }

LongWait::LongWait() : observer_(current_observer) {
  if (observer_) observer_->wait_begins();
}

LongWait::~LongWait() {
  if (observer_) observer_->wait_ends();
}

}  // namespace swk
