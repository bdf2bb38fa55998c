// Conversion of engine errors to ValueError texts.
#include "brq_py/engine_errors.hpp"

#include "brq_model/number_text.hpp"

namespace brasquel {

namespace {
TextError display_text(const std::exception& error) { return TextError(error.what()); }
}  // namespace

TextError verr(const std::exception& error) { return display_text(error); }
TextError wind_err(const std::exception& error) { return display_text(error); }
TextError fiber_err(const std::exception& error) { return display_text(error); }
TextError rc_err(const brq_rc::RcError& error) { return display_text(error); }
TextError cable_err(const brq_cable::CableError& error) { return display_text(error); }

TextError fiber_err(const brq_fiber::steel_fire::SteelFireError& error) {
  using Kind = brq_fiber::steel_fire::SteelFireError::Kind;
  switch (error.kind) {
    case Kind::NotFinite:
      return TextError(brq_model::fmt("{} must be finite", error.input));
    case Kind::NotPositive:
      return TextError(brq_model::fmt("{} must be > 0", error.input));
    case Kind::PrestressingBeta:
      return TextError(brq_model::fmt("prestressing beta = {} must lie in (0, 1]", error.beta));
  }
  throw InternalFault("steel fire error of an unknown kind");
}

}  // namespace brasquel
