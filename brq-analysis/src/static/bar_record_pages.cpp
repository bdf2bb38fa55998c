// Bar records reserved and faulted in on the worker pool in the background.
#include "brq_analysis/static/bar_record_pages.hpp"

#include <utility>

#include "brq_model/ordered_parallel.hpp"
#include "brq_model/touched_pages.hpp"

namespace brq_analysis {

void BarRecordPages::start(std::size_t cases, std::size_t bars) {
  if (task_ || cases == 0 || bars == 0 || brq_model::worker_count() < 2) return;
  task_.emplace([this, cases, bars] {
    records_.resize(cases);
    for (std::vector<EndForces>& r : records_) {
      r.reserve(bars);
      brq_model::touch_pages(r.data(), bars * sizeof(EndForces));
    }
  });
}

std::vector<std::vector<EndForces>> BarRecordPages::take() {
  if (task_) {
    brq_model::BackgroundTask& task = *task_;
    task.wait();
    task_.reset();
  }
  return std::move(records_);
}

}  // namespace brq_analysis
