// Bounds on everything a deck can make the converter read or allocate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brq_st1 {

struct Limits {
  // Text of the deck after LIRE expansion, and of every file read on the way.
  std::size_t max_deck_bytes = std::size_t{64} << 20;
  // LIRE includes expanded in one conversion.
  std::size_t max_includes = 10'000;
  // Bytes of st1.par that are read; the rest of the file is ignored.
  std::size_t max_config_bytes = std::size_t{1} << 20;
  // Largest DIM array.
  std::uint64_t max_dim = 10'000'000;
  // Largest numeric list (one full 0 A 10000000 range).
  std::size_t max_list_values = 10'000'001;
  // Passes of one FAIRE loop.
  std::uint64_t max_faire_count = 10'000'000;
  // FAIRE, POUR and SI blocks open inside one another.
  std::size_t max_block_depth = 200;
  // Interpreter work units of one conversion: one per command dispatched, control structure met,
  // loop pass, list value, GENER record, DIM element and copied load.
  std::uint64_t work_budget = 50'000'000;
  // Nodes, bars, supports and load records, each.
  std::size_t max_records = 5'000'000;
};

}  // namespace brq_st1
