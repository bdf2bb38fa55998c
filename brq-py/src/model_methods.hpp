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

// Foundations: Winkler beds of bars and the nonlinear soil registries.
extern const Signature kBarSoil;
extern const char* const kBarSoilDoc;
Ref bar_soil(ModelBox& self, const Args& a);

extern const Signature kBarSoilZones;
extern const char* const kBarSoilZonesDoc;
Ref bar_soil_zones(ModelBox& self, const Args& a);

extern const Signature kSoilSpring;
extern const char* const kSoilSpringDoc;
Ref soil_spring(ModelBox& self, const Args& a);

extern const Signature kBarSoilPlastic;
extern const char* const kBarSoilPlasticDoc;
Ref bar_soil_plastic(ModelBox& self, const Args& a);

// Catenary cable elements.
extern const Signature kAddCableElement;
extern const char* const kAddCableElementDoc;
Ref add_cable_element(ModelBox& self, const Args& a);

// Fibre-element promotions.
extern const Signature kAddFiberBar;
extern const char* const kAddFiberBarDoc;
Ref add_fiber_bar(ModelBox& self, const Args& a);

extern const Signature kAddFiberHinge;
extern const char* const kAddFiberHingeDoc;
Ref add_fiber_hinge(ModelBox& self, const Args& a);

// Carriageways (they read and change nothing of the model).
extern const Signature kAddCarriageway;
extern const char* const kAddCarriagewayDoc;
Ref add_carriageway(ModelBox& self, const Args& a);

}  // namespace brasquel::model_methods
