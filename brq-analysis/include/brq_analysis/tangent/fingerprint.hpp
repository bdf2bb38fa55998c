// 64-bit fingerprints of what a saved staging state depends on: the structural part of a model
// (everything but its load cases and warping sections) and the time-dependent concrete law.
// Both hash a fixed debug text of the records with FNV-1a 64, so stored values stay comparable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brq_model/concrete.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::tangent {

// FNV-1a 64 of the option, nodes, bars, sections, materials, supports and cable elements, each
// text followed by the byte 0x1F. Pure.
std::uint64_t model_fingerprint(const brq_model::Model& model);

// FNV-1a 64 of the law's record text. Pure.
std::uint64_t concrete_fingerprint(const brq_model::creep::TimeDependentConcrete& law);

// The debug texts hashed above, exposed for checking them part by part.
namespace debug_text {
// Shortest round-trip digits; positional with at least one decimal when the magnitude is 0 or in
// [1e-4, 1e16), else exponent form: "1.0", "-0.0", "0.001", "1e-5", "1.5e-7", "1e16".
std::string real(double value);
// Between double quotes; \" \\ \n \r \t \0, \u{h} for other control characters and DEL.
std::string quoted(std::string_view text);
// The seven model parts in hashing order.
std::string option(const brq_model::Model& model);
std::string nodes(const brq_model::Model& model);
std::string bars(const brq_model::Model& model);
std::string sections(const brq_model::Model& model);
std::string materials(const brq_model::Model& model);
std::string supports(const brq_model::Model& model);
std::string cables(const brq_model::Model& model);
std::string concrete(const brq_model::creep::TimeDependentConcrete& law);
}  // namespace debug_text

}  // namespace brq_analysis::tangent
