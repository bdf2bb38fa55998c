// `Phasage`: the result of a staging run. It owns copies of everything it shows; every method
// returns new objects, and every result set is built on its own copy of the analysed model.
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_io/io_error.hpp"
#include "brq_io/snapshot.hpp"
#include "brq_io/text_file.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/results.hpp"
#include "brq_py/staging.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace ph = brq_analysis::phasing;
using brq_analysis::CaseResult;
using brq_analysis::StaticResults;

// Stamped on every snapshot document the module writes.
constexpr const char* kGenerator = "brq-py 1.2.1";

// Each call builds a new `Results` on the stored copy of the analysed model, so result sets share
// no state with each other or with the phasage.
Ref results_of(const PyPhasage& self, std::vector<CaseResult> cases) {
  return make_results(StaticResults::from_snapshots(self.model, std::move(cases)));
}

std::string snapshot_text(const PyPhasage& self, const std::string& label) {
  // Scans in saved order and takes the first snapshot with that label; the JSON carries the
  // generator stamp and the label as provenance.
  for (const auto& [saved, snapshot] : self.snapshots)
    if (saved == label) return brq_io::snapshot_to_json(snapshot, brq_io::Provenance{kGenerator, label});
  // An unknown label raises before any JSON is produced.
  throw TextError(brq_model::fmt("no SAUVER snapshot labelled '{}'", label));
}

const CaseResult& etat_state(const PyPhasage& self, const std::string& label) {
  // Returns a reference into `etats`, taking the first match; it stays valid only while this
  // object lives, and the callers here copy it straight away.
  for (const auto& [saved, state] : self.etats)
    if (saved == label) return state;
  throw TextError(brq_model::fmt("no ETAT labelled '{}' in this phasage run", label));
}

Ref results(const PyPhasage& self) {
  std::vector<CaseResult> cases;
  // One slot per etat plus one for the final state: 3 etats give 4 cases, and case 3 is the final
  // state.
  cases.reserve(self.etats.size() + 1);
  for (const auto& [label, state] : self.etats) cases.push_back(state);
  // The final state goes last, after the etats in timeline order.
  cases.push_back(self.final_state);
  return results_of(self, std::move(cases));
}
constexpr Method kResults{Sig{"results"}, &results,
                          "The recorded states as a `Results`: case i is etat i, the last case the final state."};

Ref etat_labels(const PyPhasage& self) {
  return values::list_of(self.etats, [](const auto& etat) { return values::text(etat.first); });
}
constexpr Method kEtatLabels{Sig{"etat_labels"}, &etat_labels, "The etat labels in timeline order."};

Ref ledgers(const PyPhasage& self) {
  // The order S(G), S(Po), S(DeltaP) matches `ledger_labels`, so case i of this result carries
  // label i.
  return results_of(self, {self.ledgers.s_g, self.ledgers.s_po, self.ledgers.s_dp});
}
constexpr Method kLedgers{Sig{"ledgers"}, &ledgers,
                          "The origin ledgers as a `Results`: case 0 S(G), case 1 S(Po), case 2 S(DeltaP)."};

Ref ledger_labels(const PyPhasage&) {
  // A fixed list built on each call; `self` is not read.
  return values::list_of(std::vector<const char*>{"S(G)", "S(Po)", "S(DeltaP)"},
                         [](const char* label) { return values::text(label); });
}
constexpr Method kLedgerLabels{Sig{"ledger_labels"}, &ledger_labels, "[\"S(G)\", \"S(Po)\", \"S(DeltaP)\"]."};

// None when no event has invalidated the per-origin split.
Ref ledger_note(const PyPhasage& self) { return values::opt_text(self.ledgers.ledger_invalidated_by); }
constexpr Method kLedgerNote{Sig{"ledger_note"}, &ledger_note,
                             "None, or the event after which the per-origin split no longer holds."};

Ref weighted(const PyPhasage& self, double w_g, double w_po, double w_dp) {
  // The weighting is done by the ledgers on the final state and the model; an `AnalysisError` is
  // re-raised with the prefix. With w_g = 1.35 and the other two weights 1, the result is final +
  // 0.35 S(G).
  CaseResult state = engine_call<brq_analysis::AnalysisError>(
      "weighted state failed: ", [&] { return self.ledgers.weighted(self.final_state, self.model, w_g, w_po, w_dp); });
  return results_of(self, {std::move(state)});
}
constexpr Method kWeighted{
    Sig{"weighted", f64("w_g"), f64("w_po"), f64("w_dp")}, &weighted,
    "The final state with its origins weighted, final + (w_g - 1) S(G) + (w_po - 1) S(Po) +\n"
    "(w_dp - 1) S(DeltaP), as a one-case `Results`."};

Ref envelope(const PyPhasage& self, const std::vector<std::string>& labels, bool comb) {
  std::vector<CaseResult> selected;
  // An empty label list selects every etat in timeline order.
  if (labels.empty()) {
    for (const auto& [label, state] : self.etats) selected.push_back(state);
  } else {
    // Labels are taken in the order given and may repeat; an unknown label raises in `etat_state`
    // before any envelope is computed.
    for (const std::string& label : labels) selected.push_back(etat_state(self, label));
  }
  // Without `comb`, non-superposable states are accepted and enveloped pointwise.
  if (comb) {
    for (const CaseResult& state : selected) {
      // The first non-superposable state among the selected ones stops the call.
      if (!state.non_superposable) continue;
      throw TextError(
          "ENV COMB over phasing states is rejected: a non-superposable (nonlinear staged) state cannot be "
          "linearly summed (docs/21 s.5.4 A1.1 charter) \u2014 use a pointwise ENV envelope (comb=False), which "
          "reads each staged state as-is");
    }
  }
  // The engine returns a (minimum, maximum) pair, which become case 0 and case 1 of the returned
  // `Results`.
  std::pair<CaseResult, CaseResult> bounds = engine_call<brq_analysis::AnalysisError>(
      "phasage envelope failed: ", [&] { return ph::envelope_states(selected); });
  return results_of(self, {std::move(bounds.first), std::move(bounds.second)});
}
constexpr Method kEnvelope{
    Sig{"envelope", list_or_empty("labels", convert::str_list), flag("comb", false)}, &envelope,
    "Component-wise minimum (case 0) and maximum (case 1) over the etats named by `labels` (all\n"
    "when empty); `comb=True` also refuses non-superposable states."};

Ref placements(const PyPhasage& self) {
  return values::list_of(self.placements, [](const ph::PlacementRecord& p) {
    // Any mode other than `Rel` is written as "abs" and any rule other than `RigidLever` as
    // "pcp_compat"; a missing carrier becomes None.
    return values::tuple(values::i64(p.node), values::text(p.mode == ph::PlacementMode::Rel ? "rel" : "abs"),
                         values::text(p.rule == ph::RepercussionRule::RigidLever ? "rigid_lever" : "pcp_compat"),
                         values::f64_list(p.offset), p.carrier ? values::i64(*p.carrier) : none());
  });
}
constexpr Method kPlacements{Sig{"placements"}, &placements,
                             "(node, mode, rule, offset, carrier) per placed node, ascending by node."};

Ref section_stages(const PyPhasage& self) {
  return values::list_of(self.section_stages, [](const ph::SectionStage& s) {
    // Tuple fields are in the order the docstring lists them; the locked local forces and
    // displacements are returned as float lists.
    return values::tuple(values::i64(s.bar), values::i64(s.old_section), values::i64(s.new_section),
                         values::f64(s.date), values::f64_list(s.locked_f_local), values::f64_list(s.locked_d_local));
  });
}
constexpr Method kSectionStages{
    Sig{"section_stages"}, &section_stages,
    "(bar, old_section, new_section, date, locked_f_local, locked_d_local) per swap, in swap order."};

Ref regime_stamps(const PyPhasage& self) {
  return values::list_of(self.regime_stamps, [](const ph::RegimeStamp& s) {
    // The regime is written through `regime_name`; stamps are listed in stored order.
    return values::tuple(values::text(s.increment_class), values::text(ph::regime_name(s.regime)));
  });
}
constexpr Method kRegimeStamps{Sig{"regime_stamps"}, &regime_stamps,
                               "(increment class, regime) per solved increment, in application order."};

Ref resumed_from(const PyPhasage& self) {
  // A run that did not resume from a snapshot returns None.
  if (!self.resumed_from) return none();
  return values::tuple(values::text(self.resumed_from->label), values::f64(self.resumed_from->date));
}
constexpr Method kResumedFrom{Sig{"resumed_from"}, &resumed_from,
                              "None, or (label, date) of the snapshot a resumed run started from."};

Ref snapshot_json(const PyPhasage& self, const std::string& label) {
  return values::text(snapshot_text(self, label));
}
constexpr Method kSnapshotJson{Sig{"snapshot_json", str("label")}, &snapshot_json,
                               "The JSON text of the first snapshot saved under `label`."};

Ref write_snapshot(const PyPhasage& self, const std::string& label, const std::string& path) {
  // The text is built first, so an unknown label raises before any file is opened.
  const std::string text = snapshot_text(self, label);
  // An `IoError` from the write is re-raised with the target path in its message.
  engine_call<brq_io::IoError>(brq_model::fmt("write_snapshot failed for {}: ", path),
                               [&] { brq_io::write_text_file(path, text); });
  return none();
}
constexpr Method kWriteSnapshot{Sig{"write_snapshot", str("label"), str("path")}, &write_snapshot,
                                "Write the JSON of the snapshot saved under `label` to the file at `path`."};

ClassSpec phasage_spec() {
  // Every method is a reader: none of them changes the stored run.
  return {.name = "Phasage",
          .doc = "The result of a staging run (`brasquel.Phasage`): the recorded states, the saved\n"
                 "snapshots, the prestress origin ledgers and the run's bookkeeping.",
          .methods = {reader<PyPhasage, kResults>(), reader<PyPhasage, kEtatLabels>(),
                      reader<PyPhasage, kLedgers>(), reader<PyPhasage, kLedgerLabels>(),
                      reader<PyPhasage, kLedgerNote>(), reader<PyPhasage, kWeighted>(),
                      reader<PyPhasage, kEnvelope>(), reader<PyPhasage, kPlacements>(),
                      reader<PyPhasage, kSectionStages>(), reader<PyPhasage, kRegimeStamps>(),
                      reader<PyPhasage, kResumedFrom>(), reader<PyPhasage, kSnapshotJson>(),
                      reader<PyPhasage, kWriteSnapshot>()}};
}

}  // namespace

ClassDef& phasage_class() { return class_def<PyPhasage, phasage_spec>(); }

Ref phasage_to_py(const brq_model::Model& model, ph::PhasageResult result) {
  PyPhasage out;
  out.etats = std::move(result.etats);
  // Checked now, written on request: every snapshot the run saved can be written.
  engine_call<brq_io::IoError>("snapshot serialization failed: ",
                               [&] { brq_io::check_snapshots_writable(result.snapshots); });
  out.snapshots = std::move(result.snapshots);
  // The model comes in as a const reference and is assigned here, so the phasage keeps its own
  // copy for building results.
  out.model = model;
  out.ledgers = std::move(result.ledgers);
  // The run's accumulated state becomes the final state that `results` places last and `weighted`
  // starts from.
  out.final_state = std::move(result.acc);
  out.placements = std::move(result.placements);
  out.section_stages = std::move(result.section_stages);
  out.regime_stamps = std::move(result.regime_stamps);
  out.resumed_from = std::move(result.resumed_from);
  return make_instance(phasage_class(), std::move(out));
}

}  // namespace brasquel
