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
  // Waits; a failure not collected by wait() is dropped.
  ~BackgroundTask();

  // Waits for the work to end and rethrows its exception on the calling thread; once only.
  void wait();

 private:
  struct Group;
  std::unique_ptr<Group> group_;
};

}  // namespace brq_model
