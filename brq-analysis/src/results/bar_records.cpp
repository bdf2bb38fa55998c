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
  if (table_ == nullptr || table_->size() != ends_.size())
    throw std::invalid_argument("BarRecords: one table entry and one end state per bar");
}

std::int64_t BarRecords::bar_id(std::size_t i) const { return compact() ? (*table_)[i].bar : full_[i].bar; }

const std::array<double, 12>& BarRecords::f_local(std::size_t i) const {
  return compact() ? ends_[i].f_local : full_[i].f_local;
}

const std::array<double, 12>& BarRecords::d_local(std::size_t i) const {
  return compact() ? ends_[i].d_local : full_[i].d_local;
}

std::array<double, 12>& BarRecords::edit_f_local(std::size_t i) {
  return compact() ? ends_[i].f_local : full_[i].f_local;
}

std::array<double, 12>& BarRecords::edit_d_local(std::size_t i) {
  return compact() ? ends_[i].d_local : full_[i].d_local;
}

const BarForces BarRecords::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("BarRecords::at: no record at this position");
  return record(i);
}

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
  return compact() ? bar_forces_of((*table_)[i], ends_[i], loading_of(i)) : full_[i];
}

std::vector<BarForces>& BarRecords::records() {
  if (compact()) {
    std::vector<BarForces> full;
    full.reserve(ends_.size());
    for (std::size_t i = 0; i < ends_.size(); ++i) full.push_back(record(i));
    full_ = std::move(full);
    table_.reset();
    std::vector<BarEnds>().swap(ends_);
    std::vector<BarLoading>().swap(loading_);
  }
  return full_;
}

void BarRecords::clear() {
  full_.clear();
  table_.reset();
  ends_.clear();
  loading_.clear();
}

bool operator==(const BarRecords& a, const BarRecords& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

bool same_bar_ids(const BarRecords& a, const BarRecords& b) {
  if (a.size() != b.size()) return false;
  if (a.table() != nullptr && a.table() == b.table()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.bar_id(i) != b.bar_id(i)) return false;
  return true;
}

}  // namespace brq_analysis
