// The bar end forces of a batch of cases, reserved and their pages faulted on the idle cores while
// the calling thread factorises: the recovery then writes its end states into mapped pages instead
// of taking one page fault per page under the process's memory-map lock.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_model/background_task.hpp"

namespace brq_analysis {

class BarRecordPages {
 public:
  // Starts reserving `cases` arrays of `bars` records on the pool when it has more than one
  // worker; with one worker nothing is started (no gain, only an earlier peak). Once only.
  void start(std::size_t cases, std::size_t bars);
  // Waits for the reservation and hands over its arrays, one per case with room for every bar
  // (none when nothing was started); its failure is rethrown here.
  std::vector<std::vector<EndForces>> take();

 private:
  std::vector<std::vector<EndForces>> records_;
  std::optional<brq_model::BackgroundTask> task_;  // declared last: waited for before records_ go
};

}  // namespace brq_analysis
