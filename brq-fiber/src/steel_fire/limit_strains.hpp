// The prestressing limit strains of EN 1992-1-2 Table 3.3, read on the temperature grid.
#pragma once

namespace brq_fiber::steel_fire {

struct LimitStrains {
  double eps_t = 0.0, eps_u = 0.0;
};

LimitStrains tabulated_limit_strains(double theta);

}  // namespace brq_fiber::steel_fire
