// The worker-pool side of a background task.
#include "brq_model/background_task.hpp"

#include <tbb/task_group.h>

#include <utility>

namespace brq_model {

struct BackgroundTask::Group {
  tbb::task_group group;
};

BackgroundTask::BackgroundTask(std::function<void()> work) : group_(std::make_unique<Group>()) {
  group_->group.run(std::move(work));
}

BackgroundTask::~BackgroundTask() {
  if (!group_) return;
  try {
    group_->group.wait();
  } catch (...) {
    // Nobody asked for the outcome; the work has ended either way.
  }
}

void BackgroundTask::wait() {
  const std::unique_ptr<Group> group = std::move(group_);
  if (group) group->group.wait();
}

}  // namespace brq_model
