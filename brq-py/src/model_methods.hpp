// Bodies of the `Model` methods defined outside model.cpp, with their signatures and docstrings;
// model.cpp lists them in the class's method table.
#pragma once

#include "brq_py/args.hpp"
#include "brq_py/model.hpp"
#include "brq_py/ref.hpp"
#include "brq_py/signature.hpp"

namespace brasquel::model_methods {

// Load cases and the linear solve.
extern const Signature kLoadCase;
extern const char* const kLoadCaseDoc;
Ref load_case(ModelBox& self, const Args& a);

extern const Signature kSolve;
extern const char* const kSolveDoc;
Ref solve(ModelBox& self, const Args& a);

}  // namespace brasquel::model_methods
