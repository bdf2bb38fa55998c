// The worker-pool side of a background task.
#include "brq_model/background_task.hpp"

#include <tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "brq_model/interrupt.hpp"

namespace brq_model {

struct BackgroundTask::Group {
  enum State { Queued, Taken, Done };

  std::function<void()> work;
  std::atomic<int> state{Queued};  // the thread that moves it from Queued runs the work
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable done;
  tbb::task_group group;

  bool take() {
    int queued = Queued;
    return state.compare_exchange_strong(queued, Taken);
  }
  void finish() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      state.store(Done);
    }
    done.notify_all();
  }
  // Runs the work on this thread and marks it done on every way out.
  void run() {
    struct Finish {
      Group& group;
      ~Finish() { group.finish(); }
    } finish{*this};
    const RelayedStop relay(stop);
    work();
  }
  // Waits for the work another thread runs, looking for Ctrl-C in between; a stop is relayed.
  void await_looking() {
    std::unique_lock<std::mutex> lock(mutex);
    while (state.load() != Done) {
      lock.unlock();
      try {
        check_interrupt();
      } catch (const Interrupted&) {
        stop.store(true);
        try {
          group.wait();
        } catch (...) {
          // The work ended on the relayed stop, or failed first: the stop is the outcome.
        }
        throw;
      }
      lock.lock();
      done.wait_for(lock, std::chrono::milliseconds(5), [&] { return state.load() == Done; });
    }
  }
};

BackgroundTask::BackgroundTask(std::function<void()> work)
    : group_(std::make_unique<Group>()), uncaught_(std::uncaught_exceptions()) {
  group_->work = std::move(work);
  Group* group = group_.get();
  group_->group.run([group] {
    if (group->take()) group->run();
  });
}

BackgroundTask::~BackgroundTask() {
  if (!group_) return;
  if (std::uncaught_exceptions() > uncaught_) group_->stop.store(true);
  try {
    group_->group.wait();
  } catch (...) {
    // Nobody asked for the outcome; the work has ended either way.
  }
}

void BackgroundTask::wait() {
  const std::unique_ptr<Group> group = std::move(group_);
  if (!group) return;
  if (group->take()) {
    try {
      group->run();
    } catch (...) {
      group->group.wait();  // the queued task finds the work taken and returns
      throw;
    }
  } else {
    group->await_looking();
  }
  group->group.wait();
}

}  // namespace brq_model
