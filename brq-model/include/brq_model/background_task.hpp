// Work handed to the worker pool while the calling thread goes on with something else.
#pragma once

#include <functional>
#include <memory>

namespace brq_model {

class BackgroundTask {
 public:
  // Starts work() on the pool; the calling thread does not wait for it here.
  explicit BackgroundTask(std::function<void()> work);
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  // Waits; a failure not collected by wait() is dropped. Left while an exception unwinds the
  // calling thread (a stop, an error), it relays a stop to the work first.
  ~BackgroundTask();

  // Waits for the work to end and rethrows its exception on the calling thread; once only. Work
  // no thread has started yet runs on the calling thread. While the work runs on another thread,
  // the calling thread looks for Ctrl-C; a stop is relayed to the work (brq_model::RelayedStop),
  // its end awaited, and Interrupted thrown.
  void wait();

 private:
  struct Group;
  std::unique_ptr<Group> group_;
  int uncaught_ = 0;  // exceptions in flight when it was made
};

}  // namespace brq_model
