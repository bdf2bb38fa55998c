// The tendon events of a staging block: tensioning at constant force or with the loss chain of
// the CABLE's steel (with the bond ramp of a bench-pretensioned strand), and bench releases.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

// Returns the first CABLE block with this number, or nullptr when there is none.
const builder::CableDef* find_cable(const builder::Deck& deck, std::int64_t number) {
  const auto it = std::find_if(deck.cable_defs.begin(), deck.cable_defs.end(),
                               [number](const auto& c) { return c.number == number; });
  return it == deck.cable_defs.end() ? nullptr : &*it;
}

// Returns the first PREC whose number matches the cable's prec field, or nullptr.
const builder::PrecDef* find_prec(const builder::Deck& deck, const builder::CableDef& cable) {
  const auto it = std::find_if(deck.prec_defs.begin(), deck.prec_defs.end(),
                               [&cable](const auto& p) { return p.number == cable.prec; });
  return it == deck.prec_defs.end() ? nullptr : &*it;
}

// Only these three PRETENSION names yield a bond law; any other text gives nullopt.
std::optional<std::string> bond_law(const builder::PrecDef& p) {
  if (p.pretension && (*p.pretension == "parabol" || *p.pretension == "bilineaire" || *p.pretension == "lineaire"))
    return p.pretension;
  return std::nullopt;
}

double anchor_length(const builder::PrecDef& p) { return p.anchor_length.value_or(0.0); }

// The matching windows are 2.5±0.25 for "2", 4.0±0.25 for "3" and 8.0±0.5 for "1". For example,
// 2.6 gives "2" and 3.0 gives no class.
std::optional<const char*> relaxation_class(const std::optional<double>& r1000) {
  if (!r1000) return std::nullopt;
  const double r = *r1000;
  if (std::abs(r - 2.5) < 0.25) return "2";
  if (std::abs(r - 4.0) < 0.25) return "3";
  if (std::abs(r - 8.0) < 0.5) return "1";
  return std::nullopt;
}

// Requires a PREC, a recognized bond law and a positive anchor length.
bool bench_pretensioned(const builder::PrecDef* p) {
  return p && bond_law(*p) && p->anchor_length && *p->anchor_length > 0.0;
}

std::string id_list(const std::vector<std::int64_t>& ids) {
  std::string out = "[";
  for (std::size_t k = 0; k < ids.size(); ++k) out += (k ? ", " : "") + std::to_string(ids[k]);
  return out + "]";
}

// The x length of each of the CABLE's bars, in its bar order; none for a bar without a tendon in
// the script.
std::vector<std::optional<double>> bar_lengths(const brq_model::Model& m, const builder::CableDef& cable) {
  std::unordered_map<brq_model::Id, double> x_of;
  // Only node x is kept, so a bar's length is its span along global x: ends at x=2 and x=5 give
  // 3.0 whatever their y and z. A missing node counts as x=0.
  for (const auto& n : m.nodes) x_of.try_emplace(n.id, n.pos.x);
  std::unordered_map<brq_model::Id, const brq_model::Bar*> bar_at;
  for (const auto& b : m.bars) bar_at.try_emplace(b.id, &b);
  const auto x = [&](brq_model::Id id) {
    const auto it = x_of.find(id);
    return it == x_of.end() ? 0.0 : it->second;
  };
  // The returned tendons line up index for index with cable.bars.
  const auto tendons = TendonLayout(m).of(cable);
  std::vector<std::optional<double>> out;
  for (std::size_t k = 0; k < cable.bars.size(); ++k) {
    const auto it = bar_at.find(cable.bars[k]);
    // A bar the model lacks leaves e unset, so it->second is only read for bars that were found.
    if (!tendons[k].e) out.emplace_back();
    else out.emplace_back(std::abs(x(it->second->n2) - x(it->second->n1)));
  }
  return out;
}

void plain_form(std::string& out, std::int64_t cable, std::int64_t n) {
  // A subdivision count of 1 or less tensions once. Larger counts repeat every tendon of the cable
  // n times.
  if (n <= 1) {
    out += fmt("for _t in tendons[{}]:\n    tl.prestress(_t)\n", cable);
    return;
  }
  out += fmt("for _i in range({}):\n    for _t in tendons[{}]:\n        tl.prestress(_t)\n", n, cable);
}

void loss_chain(std::string& out, const builder::Deck& deck, const builder::CableDef& cable, const builder::PrecDef& p,
                bool banc) {
  const auto cls = relaxation_class(p.r1000);
  // The note is written only when R1000 is given but matches no class.
  if (p.r1000 && !cls)
    out += fmt("# NOTE: PREC {} R1000 {} is not a recognized EC2 relaxation class (2.5/4.0/8.0 -> class 2/3/1) -- "
               "relaxation not lowered for this tendon.\n",
               p.number, py_num(*p.r1000));
  const double lg = anchor_length(p);
  const auto law = bond_law(p);
  const bool ramp = law && lg > 0.0;
  // A PRETENSION without a recognized law or a positive LG_SCEL falls back to a post-tension
  // chain. The note adds the missing-length remark when lg is 0.
  if (p.pretension && !ramp)
    out += fmt("# NOTE: PREC {} PRETENSION '{}'{} not lowered as a bond ramp -- tensioned as a constant-section "
               "(post-tension) strand with losses.\n",
               p.number, comment_safe(*p.pretension), lg <= 0.0 ? " (no LG_SCEL transmission length)" : "");
  std::string base;
  if (p.e) base += ", ep=" + py_num(*p.e);
  if (p.area) base += ", ap=" + py_num(*p.area);
  if (cls) base += fmt(", relaxation=\"{}\"", *cls);
  if (p.tension) base += ", sigma_pi=" + py_num(*p.tension);
  if (p.rg) base += ", fpk=" + py_num(*p.rg);
  // The subdivision count is clamped to at least 1.
  const std::int64_t n = std::max<std::int64_t>(cable.subdivisions, 1);
  out += fmt("# CABLE {} (PREC {}): {} loss-chain prestress{}{}\n", cable.number, p.number,
             ramp ? "PRETENSION bond-ramp" : "post-tension", ramp ? fmt(", {} l_bt={}", *law, py_num(lg)) : "",
             n >= 2 ? fmt(", SIMUL x{}", n) : "");
  const auto lengths = bar_lengths(deck.model, cable);
  std::string indent;
  // A loop over no tendon would have no body.
  if (n >= 2 && std::any_of(lengths.begin(), lengths.end(), [](const auto& l) { return l.has_value(); })) {
    out += fmt("for _i in range({}):\n", n);
    indent = "    ";
  }
  // before accumulates the x lengths of earlier tendon bars. tendon indexes tendons[cable], which
  // skips the same bars that lengths leaves empty.
  double before = 0.0;
  std::size_t tendon = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (!lengths[i]) continue;
    std::string kw = base;
    if (ramp) {
      kw += fmt(", pretension=\"{}\", l_bt={}", *law, py_num(lg));
      if (*law == "bilineaire") {
        if (p.anchor_length_first) kw += ", bond_lg1=" + py_num(*p.anchor_length_first);
        if (p.coef) kw += ", bond_alpha=" + py_num(*p.coef);
      }
      if (banc) kw += ", on_bench=True";
      double after = 0.0;
      for (std::size_t j = i + 1; j < lengths.size(); ++j) after += lengths[j].value_or(0.0);
      // Example with lg 1.5 and bar lengths 1, 1, 1: bar 0 gets origin_transfer; bar 1 gets
      // origin_offset=1 and extremity_offset=1; bar 2 gets extremity_transfer with no offset.
      if (before < lg) {
        kw += ", origin_transfer=True";
        if (before != 0.0) kw += ", origin_offset=" + py_num(before);
      }
      if (after < lg) {
        kw += ", extremity_transfer=True";
        if (after != 0.0) kw += ", extremity_offset=" + py_num(after);
      }
    }
    out += fmt("{}tl.prestress_losses(tendons[{}][{}]{})\n", indent, cable.number, tendon++, kw);
    before += *lengths[i];
  }
}

}  // namespace

void emit_tendre(std::string& out, const builder::Deck& deck, std::int64_t block, const builder::phase::Tendre& event) {
  for (const auto c : event.cables) {
    const auto* cable = find_cable(deck, c);
    if (!cable) {
      out += fmt("# NOTE: PHASAGE {} TENDRE names CABLE {}, which no CABLE block defines -- not tensioned.\n", block, c);
      continue;
    }
    const std::int64_t n = std::max<std::int64_t>(cable->subdivisions, 1);
    const auto* p = find_prec(deck, *cable);
    // A loss chain needs a PREC carrying a PRETENSION, a recognized relaxation class, or both E
    // and area; otherwise the plain repeated prestress is used.
    const bool chain = p && (p->pretension || relaxation_class(p->r1000) || (p->e && p->area));
    if (chain)
      loss_chain(out, deck, *cable, *p, event.banc);
    else
      plain_form(out, c, n);
  }
}

void emit_relacher(std::string& out, const builder::Deck& deck, const builder::phase::Relacher& event) {
  // The set removes duplicate bars across cables and orders them ascending.
  std::set<std::int64_t> bench;
  std::vector<std::int64_t> others;
  for (const auto c : event.cables) {
    const auto* cable = find_cable(deck, c);
    if (cable && bench_pretensioned(find_prec(deck, *cable))) {
      // A bar the model lacks has no tendon to release.
      for (const auto b : cable->bars)
        if (std::any_of(deck.model.bars.begin(), deck.model.bars.end(), [b](const auto& bar) { return bar.id == b; }))
          bench.insert(b);
    }
    else
      others.push_back(c);
  }
  // Cables that are unknown or not bench-pretensioned are listed together in this single note.
  if (!others.empty())
    out += fmt("# NOTE: RELACHER_BANC cables {} -- not PRE-tensioned on a bench (no PRETENSION/LG_SCEL bond); nothing "
               "to release for these.\n",
               id_list(others));
  // The note lists every cable of the event, not only the rejected ones.
  if (bench.empty()) {
    out += fmt("# NOTE: RELACHER_BANC cables {} -- no on-bench bars resolved; nothing to release.\n", id_list(event.cables));
    return;
  }
  std::string bars;
  for (const auto b : bench) bars += fmt("{}bars[{}]", bars.empty() ? "" : ", ", b);
  out += fmt("tl.release_bench([{}])\n", bars);
}

}  // namespace brq_st1::emit
