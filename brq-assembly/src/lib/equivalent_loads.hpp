// Consistent (work-equivalent) nodal loads of the element, local frame.
//
// Element order per end [u, v, w, θx, θy, θz]; plane x–y on (1, 5, 7, 11), plane x–z on
// (2, 4, 8, 10) where the rotations take −H2 and −H4 (θy = −w′).
#pragma once

#include <array>

#include "brq_assembly/load_vectors.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_model/load_segment.hpp"

namespace brq_assembly::detail {

using brq_elements::Vec12;

// 3-point Gauss–Legendre on [0, 1].
inline constexpr std::array<double, 3> kGauss3Xi{0.1127016653792583, 0.5, 0.8872983346207417};
inline constexpr std::array<double, 3> kGauss3W{5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
// 2-point Gauss–Legendre on [0, 1], equal weights 1/2.
inline constexpr std::array<double, 2> kGauss2Xi{0.21132486540518708, 0.7886751345948129};

// Generalized strain (εx, κx, κy, κz): κy is conjugate to w″ and κz to v″.
using Strain = std::array<double, 4>;
// Rigidities (E·A, G·J, E·Iy, E·Iz).
using Rigidity = std::array<double, 4>;

// Adds weight·Nᵀ(ξ)·q: one quadrature point of a distributed load, or a point load with weight 1.
void add_force_at(Vec12& f, double xi, double length, const Load3& q, double weight);

// Adds weight·Bᵀ(ξ)·D·ε: one quadrature point of an imposed strain (weight = integration weight
// times the length), or a concentrated jump with weight 1.
void add_strain_at(Vec12& f, double xi, double length, const Rigidity& d, const Strain& e, double weight);

Vec12 uniform_load(const Load3& q, double length);
// Linear density from a (ξ = 0) to b (ξ = 1) over the whole bar.
Vec12 linear_load(const Load3& a, const Load3& b, double length);
// Linear density a at x1 to b at x2 over the segment between them (clamped to the bar).
Vec12 partial_linear_load(const Load3& a, const Load3& b, double x1, double x2, double length);
Vec12 concentrated_load(const Load3& p, double at, double length);

// Ends of the loaded segment of [x1, x2] clamped to [0, 1], and the relative position of ξ
// between x1 and x2 (0 when they coincide or are not numbers).
struct Segment {
  double lo = 0.0;
  double hi = 0.0;
  bool empty(double length) const { return !((hi - lo) * length > 0.0) || brq_model::loads_nothing(lo, hi); }
};
Segment loaded_segment(double x1, double x2);
double segment_t(double xi, double x1, double x2);

}  // namespace brq_assembly::detail
