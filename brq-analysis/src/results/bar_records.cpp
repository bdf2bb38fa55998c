// The bar records of one case in their compact or full form.
#include "brq_analysis/results/bar_records.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace brq_analysis {

BarRecords::BarRecords(std::vector<BarForces> records) : full_(std::move(records)) {}

BarRecords::BarRecords(std::initializer_list<BarForces> records) : full_(records) {}

BarRecords::BarRecords(std::shared_ptr<const BarTable> table, std::vector<BarEnds> ends,
                       std::vector<BarLoading> loading)
    : table_(std::move(table)), ends_(std::move(ends)), loading_(std::move(loading)) {
  // The loading list may be shorter than the table, since only loaded bars have an entry; the
  // table and the end states must match one to one.
  if (table_ == nullptr || table_->size() != ends_.size())
    throw std::invalid_argument("BarRecords: one table entry and one end state per bar");
}

BarRecords::BarRecords(std::shared_ptr<const BarTable> table, std::vector<EndForces> forces,
                       std::shared_ptr<const BarPlacements> placements, std::span<const double> u_full,
                       KeptEndDisplacements kept, std::vector<BarLoading> loading)
    : table_(std::move(table)),
      loading_(std::move(loading)),
      forces_(std::move(forces)),
      placements_(std::move(placements)),
      u_full_(u_full),
      kept_(std::move(kept)) {
  if (table_ == nullptr || placements_ == nullptr || table_->size() != forces_.size() ||
      placements_->size() != forces_.size())
    throw std::invalid_argument("BarRecords: one table entry, one placement and one end state per bar");
  // A bar's higher node needs its six entries in the case's displacements: a bar reaching node 3
  // needs at least 6·3+6 = 24 of them.
  for (const BarPlacement& bar : *placements_)
    if (6 * std::max(bar.node_or, bar.node_ex) + 6 > u_full_.size())
      throw std::invalid_argument("BarRecords: a bar's nodes lie beyond the case's displacements");
}

// The copy never takes forces_, placements_, the span or kept_: a placed original's end forces and
// end displacements are written into ends_, so the copy stands on its own table and ends.
BarRecords::BarRecords(const BarRecords& other)
    : full_(other.full_), table_(other.table_), ends_(other.ends_), loading_(other.loading_) {
  // A copy may outlive the displacements the original reads, or see its own ones change.
  if (other.placed()) {
    ends_.resize(other.size());
    for (std::size_t i = 0; i < ends_.size(); ++i) ends_[i] = {other.forces_[i], other.d_local(i)};
  }
}

BarRecords& BarRecords::operator=(const BarRecords& other) {
  // Assigning from a fresh copy reuses the copy constructor's conversion; self-assignment is
  // skipped.
  if (this != &other) *this = BarRecords(other);
  return *this;
}

std::int64_t BarRecords::bar_id(std::size_t i) const { return compact() ? (*table_)[i].bar : full_[i].bar; }

const std::array<double, 12>& BarRecords::f_local(std::size_t i) const {
  // The placed form is tested first, because its forces live in forces_ and not in ends_.
  return placed() ? forces_[i] : compact() ? ends_[i].f_local : full_[i].f_local;
}

// Returned by value, since in the placed form the displacements are computed from the shared
// vector on every call.
std::array<double, 12> BarRecords::d_local(std::size_t i) const {
  if (!placed()) return compact() ? ends_[i].d_local : full_[i].d_local;
  const BarPlacement& bar = (*placements_)[i];
  if (bar.from_nodes) return local_end_displacements(bar, u_full_);
  // kept_ must be sorted by position for this search; only bars not marked from_nodes are expected
  // there.
  const auto it = std::lower_bound(kept_.begin(), kept_.end(), i,
                                   [](const auto& entry, std::size_t p) { return entry.first < p; });
  if (it == kept_.end() || it->first != i)
    throw std::logic_error("BarRecords: the end displacements of a released bar were not kept");
  return it->second;
}

std::array<double, 12>& BarRecords::edit_f_local(std::size_t i) {
  return placed() ? forces_[i] : compact() ? ends_[i].f_local : full_[i].f_local;
}

std::array<double, 12>& BarRecords::edit_d_local(std::size_t i) {
  // Writable end displacements need stored ones, so the placed form is converted first.
  keep_end_displacements();
  return compact() ? ends_[i].d_local : full_[i].d_local;
}

void BarRecords::keep_end_displacements() {
  if (!placed()) return;
  // All end states are built before the placed storage is released, as d_local still reads
  // placements_, u_full_ and kept_.
  std::vector<BarEnds> ends(forces_.size());
  for (std::size_t i = 0; i < ends.size(); ++i) ends[i] = {forces_[i], d_local(i)};
  ends_ = std::move(ends);
  // Swapping with an empty container frees the capacity as well as the contents.
  std::vector<EndForces>().swap(forces_);
  placements_.reset();
  u_full_ = {};
  KeptEndDisplacements().swap(kept_);
}

const BarForces BarRecords::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("BarRecords::at: no record at this position");
  return record(i);
}

// loading_ is sorted by position; a bar with no entry yields nullptr.
const BarLoading* BarRecords::loading_of(std::size_t i) const {
  const auto it = std::lower_bound(loading_.begin(), loading_.end(), i,
                                   [](const BarLoading& l, std::size_t p) { return l.position < p; });
  return it != loading_.end() && it->position == i ? &*it : nullptr;
}

BarForces bar_forces_of(const BarConstants& k, const BarEnds& ends, const BarLoading* loading) {
  BarForces out;
  out.bar = k.bar;
  out.length = k.length;
  out.f_local = ends.f_local;
  out.d_local = ends.d_local;
  out.eiy = k.eiy;
  out.eiz = k.eiz;
  out.gasy = k.gasy;
  out.gasz = k.gasz;
  out.varying = k.varying;
  // Without loading the span, local loads, stiffness and imposed fields keep their default values.
  if (loading != nullptr) {
    out.span_load = loading->span_load;
    out.local_loads = loading->local_loads;
    out.ea = loading->ea;
    out.gj = loading->gj;
    out.imposed = loading->imposed;
  }
  return out;
}

BarForces BarRecords::record(std::size_t i) const {
  // A placed record is rebuilt on every call, its end displacements read again from the shared
  // vector.
  if (placed()) return bar_forces_of((*table_)[i], BarEnds{forces_[i], d_local(i)}, loading_of(i));
  return compact() ? bar_forces_of((*table_)[i], ends_[i], loading_of(i)) : full_[i];
}

std::vector<BarForces>& BarRecords::records() {
  // Any stored form other than the full one is expanded into full records and its storage dropped,
  // so the returned reference may be edited freely.
  if (compact()) {
    std::vector<BarForces> full;
    full.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) full.push_back(record(i));
    full_ = std::move(full);
    table_.reset();
    std::vector<BarEnds>().swap(ends_);
    std::vector<BarLoading>().swap(loading_);
    std::vector<EndForces>().swap(forces_);
    placements_.reset();
    u_full_ = {};
    KeptEndDisplacements().swap(kept_);
  }
  return full_;
}

void BarRecords::clear() {
  full_.clear();
  table_.reset();
  ends_.clear();
  loading_.clear();
  forces_.clear();
  placements_.reset();
  u_full_ = {};
  kept_.clear();
}

// Records are compared one by one as built records, whatever form each side is stored in.
bool operator==(const BarRecords& a, const BarRecords& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

bool same_bar_ids(const BarRecords& a, const BarRecords& b) {
  if (a.size() != b.size()) return false;
  // Two sides sharing one table have the same bars by construction, so the id-by-id scan is
  // skipped.
  if (a.table() != nullptr && a.table() == b.table()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.bar_id(i) != b.bar_id(i)) return false;
  return true;
}

}  // namespace brq_analysis
