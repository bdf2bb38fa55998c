// Engine errors as Python ValueError whose message is exactly the error's display text: no
// prefix, no suffix, no chaining. Wrappers throw what these return; the exception object is made
// when the error reaches the interpreter. A wrapper that wants a prefix ("analysis failed: {}")
// runs its engine call through `engine_call`.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "brq_cable/cable_error.hpp"
#include "brq_fiber/steel_fire/steel_fire_error.hpp"
#include "brq_py/errors.hpp"
#include "brq_rc/rc_error.hpp"

namespace brasquel {

// Any engine error with a display text: analysis, fibre engine, section, hysteretic law,
// hereditary, input-output and wind errors.
TextError verr(const std::exception& error);
// Wind errors of the wind records' constructors and validations.
TextError wind_err(const std::exception& error);
// Fibre mesh, ambient law, fire curve and thermal errors.
TextError fiber_err(const std::exception& error);
// The steel fire-material constructors' refusals, rendered here.
TextError fiber_err(const brq_fiber::steel_fire::SteelFireError& error);
TextError rc_err(const brq_rc::RcError& error);
TextError cable_err(const brq_cable::CableError& error);

// The result of `call`; an error of one of the listed types becomes a ValueError whose text is
// `prefix` followed by the error's text. Other exceptions pass through unchanged.
template <typename Error, typename... More, typename Call>
auto engine_call(std::string_view prefix, Call&& call) -> decltype(call()) {
  try {
    if constexpr (sizeof...(More) == 0) {
      return call();
    } else {
      return engine_call<More...>(prefix, call);
    }
  } catch (const Error& error) {
    throw TextError(std::string(prefix) + error.what());
  }
}

}  // namespace brasquel
