// The bar records of one case. A solved or combined case keeps them compact: per bar only what
// varies with the case (end forces, end displacements), the bars' constants in one table shared
// by every case of a result, and the loads of the loaded bars alone. A solved case may keep less:
// the end displacements of a bar without releases are its nodes' displacements turned into its
// frame, read from the case's full displacements when asked for. Reading a record assembles it
// from these; changing one (or adding, removing) first gives every bar a full record, the form
// records built one by one have from the start. Every form reads the same values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/results/bar_forces.hpp"
#include "brq_analysis/results/bar_placement.hpp"

namespace brq_analysis {

// What a bar's record holds whatever the case (fields as in BarForces).
struct BarConstants {
  std::int64_t bar = 0;
  double length = 0.0;
  double eiy = 0.0;
  double eiz = 0.0;
  double gasy = 0.0;
  double gasz = 0.0;
  VaryingSection varying;
};
using BarTable = std::vector<BarConstants>;

// What a bar's record holds for one case, whatever its loads.
struct BarEnds {
  std::array<double, 12> f_local{};
  std::array<double, 12> d_local{};
};

// The end forces of a bar in one case (BarForces::f_local).
using EndForces = std::array<double, 12>;

// The end displacements a case keeps of the bars whose displacements its nodes do not give:
// (bar position, end displacements), by ascending position.
using KeptEndDisplacements = std::vector<std::pair<std::size_t, std::array<double, 12>>>;

// A bar's loads in one case, kept only for a bar that has any (fields as in BarForces).
struct BarLoading {
  std::size_t position = 0;  // the bar's position in the records
  std::array<std::array<double, 3>, 3> span_load{};
  std::vector<BarLocalLoad> local_loads;
  std::optional<double> ea;
  std::optional<double> gj;
  std::vector<BarImposed> imposed;
};

// The full record of a bar made of its parts; `loading` null for a bar without loads.
BarForces bar_forces_of(const BarConstants& k, const BarEnds& ends, const BarLoading* loading);

class BarRecords {
 public:
  class const_iterator;
  using value_type = BarForces;
  using size_type = std::size_t;
  using iterator = std::vector<BarForces>::iterator;

  BarRecords() = default;
  BarRecords(std::vector<BarForces> records);  // NOLINT(google-explicit-constructor): a list of records
  BarRecords(std::initializer_list<BarForces> records);
  // The compact form: `table` and `ends` one entry per bar, `loading` by ascending position.
  BarRecords(std::shared_ptr<const BarTable> table, std::vector<BarEnds> ends, std::vector<BarLoading> loading);
  // The compact form that reads end displacements from `u_full`, the full displacements of the
  // case that holds these records (six per node, covering every bar's nodes): `placements` one
  // per bar, `kept` those of the bars not placed `from_nodes`. Its data must outlive the records
  // and stay unchanged; a move keeps reading it, a copy keeps the end displacements themselves.
  BarRecords(std::shared_ptr<const BarTable> table, std::vector<EndForces> forces,
             std::shared_ptr<const BarPlacements> placements, std::span<const double> u_full,
             KeptEndDisplacements kept, std::vector<BarLoading> loading);

  BarRecords(const BarRecords& other);
  BarRecords(BarRecords&& other) noexcept = default;
  BarRecords& operator=(const BarRecords& other);
  BarRecords& operator=(BarRecords&& other) noexcept = default;

  std::size_t size() const { return placed() ? forces_.size() : compact() ? ends_.size() : full_.size(); }
  bool empty() const { return size() == 0; }
  bool compact() const { return table_ != nullptr; }
  // True in the compact form that reads end displacements from the case's displacements.
  bool placed() const { return placements_ != nullptr; }

  // Reads of one field, without assembling the record.
  std::int64_t bar_id(std::size_t i) const;
  const std::array<double, 12>& f_local(std::size_t i) const;
  std::array<double, 12> d_local(std::size_t i) const;
  // The end state changed in place, in any form (the end displacements are kept first).
  std::array<double, 12>& edit_f_local(std::size_t i);
  std::array<double, 12>& edit_d_local(std::size_t i);

  // The record at position i, assembled.
  const BarForces operator[](std::size_t i) const { return record(i); }
  // The stored record at position i in the full form; null in the compact form.
  const BarForces* stored(std::size_t i) const { return compact() ? nullptr : &full_[i]; }
  const BarForces at(std::size_t i) const;
  const BarForces front() const { return record(0); }
  const BarForces back() const { return record(size() - 1); }
  const_iterator begin() const;
  const_iterator end() const;

  // Access that may change records: full records first.
  BarForces& operator[](std::size_t i) { return records()[i]; }
  BarForces& at(std::size_t i) { return records().at(i); }
  BarForces& front() { return records().front(); }
  BarForces& back() { return records().back(); }
  iterator begin() { return records().begin(); }
  iterator end() { return records().end(); }
  void push_back(const BarForces& record) { records().push_back(record); }
  void push_back(BarForces&& record) { records().push_back(std::move(record)); }
  BarForces& emplace_back() { return records().emplace_back(); }
  void pop_back() { records().pop_back(); }
  void resize(std::size_t n) { records().resize(n); }
  void reserve(std::size_t n) { records().reserve(n); }
  void clear();
  // The full records (made from the compact form, which goes).
  std::vector<BarForces>& records();

  // The compact form's parts: null table, empty lists in the full form.
  const std::shared_ptr<const BarTable>& table() const { return table_; }
  const std::vector<BarLoading>& loading() const { return loading_; }
  // The loading changed in place (its positions and the kinds and places of its loads kept).
  std::vector<BarLoading>& edit_loading() { return loading_; }

  friend bool operator==(const BarRecords& a, const BarRecords& b);

 private:
  BarForces record(std::size_t i) const;
  const BarLoading* loading_of(std::size_t i) const;
  // The placed form turned into the compact form that keeps every end displacement.
  void keep_end_displacements();

  std::vector<BarForces> full_;
  std::shared_ptr<const BarTable> table_;
  std::vector<BarEnds> ends_;
  std::vector<BarLoading> loading_;
  // The placed form: end forces alone, and where the end displacements are read.
  std::vector<EndForces> forces_;
  std::shared_ptr<const BarPlacements> placements_;
  std::span<const double> u_full_;
  KeptEndDisplacements kept_;
};

// The same bar ids at the same positions (one table of constants: the same at once).
bool same_bar_ids(const BarRecords& a, const BarRecords& b);

// Walks the records in order, each assembled as it is read.
class BarRecords::const_iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = BarForces;
  using difference_type = std::ptrdiff_t;
  using reference = const BarForces;
  struct pointer {
    BarForces record;
    const BarForces* operator->() const { return &record; }
  };

  const_iterator() = default;
  const_iterator(const BarRecords* records, std::size_t i) : records_(records), i_(i) {}
  const BarForces operator*() const { return (*records_)[i_]; }
  pointer operator->() const { return pointer{(*records_)[i_]}; }
  const_iterator& operator++() {
    ++i_;
    return *this;
  }
  const_iterator operator++(int) {
    const_iterator before = *this;
    ++i_;
    return before;
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

 private:
  const BarRecords* records_ = nullptr;
  std::size_t i_ = 0;
};

inline BarRecords::const_iterator BarRecords::begin() const { return {this, 0}; }
inline BarRecords::const_iterator BarRecords::end() const { return {this, size()}; }

}  // namespace brq_analysis
