// Column and row builders shared by the static and the analysis tables.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "brq_output/render.hpp"

namespace brq_output::detail {

inline render::Column id_column(std::string header, std::size_t width = 6) {
  return render::Column{render::NumberFormat::integer(), std::move(header), width};
}

inline render::Column value_column(std::string header) {
  return render::Column{render::NumberFormat::sci(4), std::move(header), 11};
}

inline constexpr std::array<std::string_view, 6> kDispNames{"DX", "DY", "DZ", "RX", "RY", "RZ"};

// One value column per shown component, named from `names`.
inline void add_value_columns(std::vector<render::Column>& columns, const std::vector<std::size_t>& shown,
                              const std::array<std::string_view, 6>& names) {
  for (const auto k : shown) columns.push_back(value_column(std::string(names[k])));
}

}  // namespace brq_output::detail
