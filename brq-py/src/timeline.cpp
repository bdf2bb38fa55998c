// `Timeline`: a construction-staging history, one event appended per builder call.
//
// Every builder binds, takes exclusive access, converts every argument, parses its words and
// appends one event: an error at any step appends nothing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_py/prestress.hpp"
#include "brq_py/staging.hpp"
#include "brq_py/words.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace ph = brq_analysis::phasing;
namespace ev = brq_analysis::phasing::event;
using brq_model::fmt;
using brq_model::WordError;
using Ids = std::vector<std::int64_t>;

// Every builder ends here, so all parsing and conversion happen before the push, and a failure
// leaves the event list as it was. The builders return None.
Ref append(PyTimeline& self, ph::PhaseEvent event) {
  self.events.push_back(std::move(event));
  return none();
}

// Narrows the index from dof_index to the single byte stored in jack events.
std::uint8_t dof_of(std::string_view word) { return static_cast<std::uint8_t>(brq_model::dof_index(word)); }

// --- parsers of the timeline's own words --------------------------------------------------------

ph::PlacementMode parse_placement_mode(const std::string& word) {
  // The match is exact and case-sensitive, so "Rel" is rejected.
  if (word == "rel") return ph::PlacementMode::Rel;
  if (word == "abs") return ph::PlacementMode::Abs;
  throw WordError(fmt("unknown placement mode '{}' (expected 'rel' or 'abs')", word));
}

// Only the two exact words are accepted. Anything else raises, naming both options.
ph::RepercussionRule parse_repercussion_rule(const std::string& word) {
  if (word == "rigid_lever") return ph::RepercussionRule::RigidLever;
  if (word == "pcp_compat") return ph::RepercussionRule::PcpCompat;
  throw WordError(fmt("unknown repercussion rule '{}' (expected 'rigid_lever' or 'pcp_compat')", word));
}

// The three regime words are matched exactly.
ph::AnalysisRegime parse_regime(const std::string& word) {
  if (word == "linear") return ph::AnalysisRegime::Linear;
  if (word == "second_order") return ph::AnalysisRegime::SecondOrder;
  if (word == "corotational") return ph::AnalysisRegime::Corotational;
  throw WordError(
      fmt("unknown analysis regime '{}' (expected 'linear', 'second_order' or 'corotational')", word));
}

// The mode words are matched exactly, so for example "ABSOLU" raises.
ph::JackMode parse_jack_mode(const std::string& word) {
  if (word == "absolu") return ph::JackMode::Absolu;
  if (word == "relatif") return ph::JackMode::Relatif;
  if (word == "fois") return ph::JackMode::Fois;
  throw WordError(fmt("unknown jack mode '{}' (expected absolu / relatif / fois)", word));
}

brq_model::prestress::BondLaw parse_bond_shape(const std::string& word, double lg1, double alpha) {
  using brq_model::prestress::BondLaw;
  // Unlike the other word parsers, this one is case-insensitive and accepts three spellings per
  // law. The error message shows the lower-cased word.
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "lin" || lower == "linear" || lower == "lineaire") return BondLaw{BondLaw::Lineaire{}};
  if (lower == "parabol" || lower == "parabole" || lower == "parabolic") return BondLaw{BondLaw::Parabol{}};
  if (lower == "bilin" || lower == "bilinear" || lower == "bilineaire") {
    // lg1 and alpha are used only by the bilinear law. The other two laws ignore them.
    return BondLaw{BondLaw::Bilineaire{lg1, alpha}};
  }
  throw WordError(fmt("unknown pretension bond law '{}' (expected lineaire / parabol / bilineaire)", lower));
}

// An order as converted, before its kind word is read.
struct RawOrder {
  // The cable number is taken as converted. Whether such a cable exists is not checked here.
  std::int64_t cable;
  // The kind stays text until tension_order maps it.
  std::string kind;
  double value;
};

// Each order must be a tuple of exactly three items: cable, kind and value.
RawOrder raw_order(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 3);
  return RawOrder{convert::i64(items[0]), convert::str(items[1]), convert::f64(items[2])};
}
std::vector<RawOrder> raw_orders(PyObject* object) { return convert::list(object, raw_order); }

// "t1" and "t2" name the cable's first and second node; the run indexes them 0 and 1.
ph::TensionOrder tension_order(const RawOrder& raw) {
  // Both "h" and "l0" carry end index 0. Only "t1" and "t2" select an end.
  if (raw.kind == "h") return {raw.cable, ph::TensionOrderKind::H, 0, raw.value};
  if (raw.kind == "t1") return {raw.cable, ph::TensionOrderKind::T, 0, raw.value};
  if (raw.kind == "t2") return {raw.cable, ph::TensionOrderKind::T, 1, raw.value};
  if (raw.kind == "l0") return {raw.cable, ph::TensionOrderKind::L0, 0, raw.value};
  throw WordError(fmt("unknown tension order kind '{}' (expected 'l0', 'h', 't1' or 't2')", raw.kind));
}

// --- the builders --------------------------------------------------------------------------------

Ref splice(PyTimeline& self, const Borrowed<PyTimeline>& group) {
  // Capacity is grown once, then each event of group is appended as a copy, in its original order.
  self.events.reserve(self.events.size() + group->events.size());
  for (const ph::PhaseEvent& event : group->events) self.events.push_back(event);
  return none();
}
constexpr Method kSplice{Sig{"splice", instance<PyTimeline, timeline_class>("group")}, &splice,
                         "Append a copy of every event of `group`, in order."};

// Counts the events appended so far, including those added by splice.
Ref event_count(const PyTimeline& self) { return values::u64(self.events.size()); }
constexpr Method kEventCount{Sig{"event_count"}, &event_count, "The number of events."};

// Bars and supports default to empty lists. Both are moved into the event.
Ref activate(PyTimeline& self, Ids& bars, Ids& supports) {
  return append(self, ev::Activate{std::move(bars), std::move(supports)});
}
constexpr Method kActivate{
    Sig{"activate", list_or_empty("bars", convert::i64_list), list_or_empty("supports", convert::i64_list)},
    &activate, "Cast bars stress-free in the current geometry and switch on the supports at the given nodes."};

// Takes the same two lists as activate, moved into a Deactivate event.
Ref deactivate(PyTimeline& self, Ids& bars, Ids& supports) {
  return append(self, ev::Deactivate{std::move(bars), std::move(supports)});
}
constexpr Method kDeactivate{
    Sig{"deactivate", list_or_empty("bars", convert::i64_list), list_or_empty("supports", convert::i64_list)},
    &deactivate, "Remove bars and supports; what they carried springs back onto the rest."};

// The mode is parsed before the rule, so when both words are bad the mode error is the one
// reported. Either error appends nothing.
Ref activate_placed(PyTimeline& self, Ids& bars, Ids& supports, const std::string& mode, const std::string& rule,
                    std::optional<std::int64_t> carrier) {
  const ph::PlacementMode parsed_mode = parse_placement_mode(mode);
  const ph::RepercussionRule parsed_rule = parse_repercussion_rule(rule);
  return append(self, ev::ActivatePlaced{std::move(bars), std::move(supports), parsed_mode, parsed_rule, carrier});
}
constexpr Method kActivatePlaced{
    Sig{"activate_placed", list_or_empty("bars", convert::i64_list), list_or_empty("supports", convert::i64_list),
        str("mode", "rel"), str("rule", "rigid_lever"), opt_i64("carrier")},
    &activate_placed,
    "Activate, and record where each fresh node is placed: `mode` \"rel\" continues the deformed\n"
    "structure, \"abs\" catches the theoretical geometry; `rule` \"rigid_lever\" or \"pcp_compat\";\n"
    "`carrier` the node every fresh node levers from (None: its nearest placed neighbour)."};

// Copies the loads held by the PhaseLoads instance into the event, so later changes to that
// instance do not alter this event.
Ref charg(PyTimeline& self, const Borrowed<PyPhaseLoads>& loads) {
  return append(self, ev::Charg{loads->loads});
}
constexpr Method kCharg{Sig{"charg", instance<PyPhaseLoads, phase_loads_class>("loads")}, &charg,
                        "Apply a copy of the loads as one sustained-load increment."};

// The tendon comes from instance_copy and is moved into the event.
Ref prestress(PyTimeline& self, PyTendon& tendon) {
  return append(self, ev::Prestress{{std::move(tendon)}});
}
constexpr Method kPrestress{Sig{"prestress", instance_copy<PyTendon, tendon_class>("tendon")}, &prestress,
                            "Tension the tendon at constant force, without loss chain."};

// Builds the loss chain from flat arguments. l_bt, the bond parameters, on_bench, the transfer
// flags and the offsets are read only when a pretension word is given.
Ref prestress_losses(PyTimeline& self, PyTendon& tendon, double p0, double mu, double alpha, double k, double s,
                     double delta, double ep, double ap, const std::optional<std::string>& relaxation,
                     double sigma_pi, double fpk, bool bonded, const std::optional<std::string>& pretension,
                     double l_bt, double bond_lg1, double bond_alpha, bool on_bench, bool origin_transfer,
                     double origin_offset, bool extremity_transfer, double extremity_offset) {
  // Relaxation and pretension both start empty and are filled below only when their words are
  // present.
  ph::TendonLosses losses{p0, mu, alpha, k, s, delta, ep, ap, std::nullopt, sigma_pi, fpk, bonded, std::nullopt};
  // A bad relaxation word raises before anything is appended.
  if (relaxation) losses.relaxation = parse_relax_class(*relaxation);
  if (pretension) {
    using brq_model::prestress::BenchState;
    // on_bench selects OnBench, and otherwise the strand counts as already transferred.
    losses.pretension = brq_model::prestress::PretensionBond{
        .law = parse_bond_shape(*pretension, bond_lg1, bond_alpha),
        .l_bt = l_bt,
        .origin_offset = origin_offset,
        .extremity_offset = extremity_offset,
        .state = on_bench ? BenchState::OnBench : BenchState::Transferred,
        .origin_transfer = origin_transfer,
        .extremity_transfer = extremity_transfer};
  }
  // Wraps one tendon with its losses, the same event shape that prestress_with_losses produces.
  return append(self, ev::PrestressLosses{{ph::TendonWithLosses{std::move(tendon), std::move(losses)}}});
}
constexpr Method kPrestressLosses{
    Sig{"prestress_losses", instance_copy<PyTendon, tendon_class>("tendon"), f64("p0", 0.0), f64("mu", 0.0),
        f64("alpha", 0.0), f64("k", 0.0), f64("s", 0.0), f64("delta", 0.0), f64("ep", 0.0), f64("ap", 0.0),
        opt_str("relaxation"), f64("sigma_pi", 0.0), f64("fpk", 0.0), flag("bonded", true), opt_str("pretension"),
        f64("l_bt", 0.0), f64("bond_lg1", 0.0), f64("bond_alpha", 0.0), flag("on_bench", false),
        flag("origin_transfer", false), f64("origin_offset", 0.0), flag("extremity_transfer", false),
        f64("extremity_offset", 0.0)},
    &prestress_losses,
    "Tension the tendon through its instantaneous loss chain; later dates accrue its deferred\n"
    "losses. `relaxation`: class 1, 2 or 3 (None: no relaxation loss); `pretension`: the bond law\n"
    "of a pretensioned strand, lineaire / parabol / bilineaire (None: post-tensioned)."};

// Both arguments arrive as copies of their instances and are moved into the event, so the Python
// objects stay unchanged.
Ref prestress_with_losses(PyTimeline& self, PyTendon& tendon, PyTendonLosses& losses) {
  return append(self, ev::PrestressLosses{{ph::TendonWithLosses{std::move(tendon), std::move(losses)}}});
}
constexpr Method kPrestressWithLosses{
    Sig{"prestress_with_losses", instance_copy<PyTendon, tendon_class>("tendon"),
        instance_copy<PyTendonLosses, tendon_losses_class>("losses")},
    &prestress_with_losses, "Tension the tendon through the loss chain of a `TendonLosses`."};

// The bar list is required here and has no empty default.
Ref grout(PyTimeline& self, Ids& bars) { return append(self, ev::Grout{std::move(bars)}); }
constexpr Method kGrout{Sig{"grout", arg("bars", convert::i64_list)}, &grout,
                        "Bond the live unbonded tendons of the bars."};

// Moves the required bar list into a Detension event.
Ref detension(PyTimeline& self, Ids& bars) { return append(self, ev::Detension{std::move(bars)}); }
constexpr Method kDetension{Sig{"detension", arg("bars", convert::i64_list)}, &detension,
                            "Release the live tendons of the bars."};

// The ratio is stored as given, with no range check.
Ref prestress_loss_ratio(PyTimeline& self, Ids& bars, double ratio) {
  return append(self, ev::PrestressLossRatio{std::move(bars), ratio});
}
constexpr Method kPrestressLossRatio{
    Sig{"prestress_loss_ratio", arg("bars", convert::i64_list), f64("ratio")}, &prestress_loss_ratio,
    "Apply now `ratio` of the full deferred loss of the loss-bearing tendons of the bars."};

// Moves the required bar list into a ReleaseBench event.
Ref release_bench(PyTimeline& self, Ids& bars) { return append(self, ev::ReleaseBench{std::move(bars)}); }
constexpr Method kReleaseBench{Sig{"release_bench", arg("bars", convert::i64_list)}, &release_bench,
                               "Transfer the on-bench pretensioned strands of the bars."};

// The time is stored as given. Nothing here requires it to increase over earlier dates.
Ref date(PyTimeline& self, double t) { return append(self, ev::Date{t}); }
constexpr Method kDate{Sig{"date", f64("t")}, &date,
                       "Advance the clock to `t` days: creep, shrinkage, then deferred tendon losses."};

// The label is moved into the event, and nothing here checks for duplicate labels.
Ref etat(PyTimeline& self, std::string& label) { return append(self, ev::Etat{std::move(label)}); }
constexpr Method kEtat{Sig{"etat", str("label")}, &etat, "Record the accumulated state under `label`."};

// As with etat, the label is moved in unchecked.
Ref sauver(PyTimeline& self, std::string& label) { return append(self, ev::Sauver{std::move(label)}); }
constexpr Method kSauver{Sig{"sauver", str("label")}, &sauver,
                         "Save the resumable state under `label` (a snapshot)."};

// Parses the word before appending, so an unknown regime adds nothing.
Ref set_regime(PyTimeline& self, const std::string& regime) {
  return append(self, ev::SetRegime{parse_regime(regime)});
}
constexpr Method kSetRegime{Sig{"set_regime", str("regime")}, &set_regime,
                            "Solve the following increments \"linear\", \"second_order\" or \"corotational\"."};

// The DOF word is converted before the mode, so a bad DOF is reported first. The mode defaults to
// "relatif".
Ref jack(PyTimeline& self, std::int64_t node, const std::string& dof, double value, const std::string& mode) {
  const std::uint8_t index = dof_of(dof);
  const ph::JackMode parsed = parse_jack_mode(mode);
  return append(self, ev::Jack{parsed, value, node, index});
}
constexpr Method kJack{
    Sig{"jack", i64("node"), str("dof"), f64("value"), str("mode", "relatif")}, &jack,
    "Impose a displacement at a blocked DOF of the support at `node`: \"absolu\" drives the total to\n"
    "`value`, \"relatif\" adds `value`, \"fois\" scales the current displacement."};

// An empty DOF marks this as the displacement form, covering the support's blocked DOFs.
Ref jack_to_zero(PyTimeline& self, std::int64_t node) { return append(self, ev::JackToZero{std::nullopt, node}); }
constexpr Method kJackToZero{Sig{"jack_to_zero", i64("node")}, &jack_to_zero,
                             "Drive the blocked-DOF displacements of the support at `node` back to zero."};

// The same JackToZero event with a DOF set becomes the reaction-to-zero form.
Ref jack_reaction_to_zero(PyTimeline& self, std::int64_t node, const std::string& dof) {
  return append(self, ev::JackToZero{dof_of(dof), node});
}
constexpr Method kJackReactionToZero{
    Sig{"jack_reaction_to_zero", i64("node"), str("dof")}, &jack_reaction_to_zero,
    "Jack the blocked DOF of the support at `node` until its reaction is zero."};

// Both releases default to false, so a call without ry or rz records a hinge that releases neither
// rotation.
Ref place_hinge(PyTimeline& self, std::int64_t bar, const std::string& end, bool ry, bool rz) {
  return append(self, ev::PlaceHinge{bar, ry, rz, parse_bar_end(end)});
}
constexpr Method kPlaceHinge{
    Sig{"place_hinge", i64("bar"), str("end"), flag("ry", false), flag("rz", false)}, &place_hinge,
    "Open a hinge at the \"origin\" or \"extremity\" of the bar, releasing local ry and/or rz."};

Ref replace_support(PyTimeline& self, std::int64_t node, const std::string& dofs) {
  // dof_flags parses the space-separated DOF words. The new support is always rigid, with its
  // optional last field left empty.
  return append(self, ev::ReplaceSupport{brq_model::Support{node, brq_model::dof_flags(dofs),
                                                             brq_model::SupportRigid{}, std::nullopt}});
}
constexpr Method kReplaceSupport{
    Sig{"replace_support", i64("node"), str("dofs")}, &replace_support,
    "Redefine the rigid support at `node` on the deformed structure to block the white-space\n"
    "separated DOF words of `dofs`."};

// Only the bar and end are recorded. Whether that end has an open hinge is not checked here.
Ref close_hinge(PyTimeline& self, std::int64_t bar, const std::string& end) {
  return append(self, ev::CloseHinge{bar, parse_bar_end(end)});
}
constexpr Method kCloseHinge{Sig{"close_hinge", i64("bar"), str("end")}, &close_hinge,
                             "Close the open hinge at that end, locking in its rotation."};

// Uses the same arguments and defaults as place_hinge, recorded as a ReplaceHinge event.
Ref replace_hinge(PyTimeline& self, std::int64_t bar, const std::string& end, bool ry, bool rz) {
  return append(self, ev::ReplaceHinge{bar, ry, rz, parse_bar_end(end)});
}
constexpr Method kReplaceHinge{
    Sig{"replace_hinge", i64("bar"), str("end"), flag("ry", false), flag("rz", false)}, &replace_hinge,
    "Replace the released set of the open hinge at that end."};

// Records the bar and section numbers without checking either.
Ref modify_section(PyTimeline& self, std::int64_t bar, std::int64_t section) {
  return append(self, ev::ModifySection{bar, section});
}
constexpr Method kModifySection{Sig{"modify_section", i64("bar"), i64("section")}, &modify_section,
                                "Swap the bar's section for later increments."};

// Moves the cable list into an ActivateCables event.
Ref activate_cables(PyTimeline& self, Ids& cables) { return append(self, ev::ActivateCables{std::move(cables)}); }
constexpr Method kActivateCables{Sig{"activate_cables", arg("cables", convert::i64_list)}, &activate_cables,
                                 "Activate cable elements at their unstrained length."};

// Every order is parsed before appending, so one bad kind word rejects the whole batch.
Ref tension_cables(PyTimeline& self, const std::vector<RawOrder>& orders) {
  std::vector<ph::TensionOrder> parsed;
  parsed.reserve(orders.size());
  for (const RawOrder& raw : orders) parsed.push_back(tension_order(raw));
  return append(self, ev::TensionCables{std::move(parsed)});
}
constexpr Method kTensionCables{
    Sig{"tension_cables", arg("orders", raw_orders)}, &tension_cables,
    "Re-tension active cables together; each order is a tuple (cable, kind, value) with kind \"l0\"\n"
    "(unstrained length), \"h\" (horizontal tension), \"t1\" or \"t2\" (tension at end 1 or 2)."};

// For example, alpha = 1.2e-5 and dt = 30 scale each unstrained length by 1.00036, per the
// docstring.
Ref cable_thermal(PyTimeline& self, Ids& cables, double dt, double alpha) {
  return append(self, ev::CableThermal{std::move(cables), dt, alpha});
}
constexpr Method kCableThermal{
    Sig{"cable_thermal", arg("cables", convert::i64_list), f64("dt"), f64("alpha")}, &cable_thermal,
    "Scale the unstrained length of the cables by 1 + alpha dt, then re-equilibrate."};

// A new timeline has no events.
PyTimeline make_timeline() { return PyTimeline{}; }
constexpr Method kTimelineNew{Sig{"Timeline"}, &make_timeline};

// splice and every event builder are registered as builders, while event_count is the only reader.
ClassSpec timeline_spec() {
  return {.name = "Timeline",
          .doc = "An ordered construction-staging history (`brasquel.Timeline`): each builder appends\n"
                 "one event; run it with `Model.solve_phasage`.",
          .init = constructor<PyTimeline, kTimelineNew>(),
          .methods = {builder<PyTimeline, kSplice>(), reader<PyTimeline, kEventCount>(),
                      builder<PyTimeline, kActivate>(), builder<PyTimeline, kDeactivate>(),
                      builder<PyTimeline, kActivatePlaced>(), builder<PyTimeline, kCharg>(),
                      builder<PyTimeline, kPrestress>(), builder<PyTimeline, kPrestressLosses>(),
                      builder<PyTimeline, kPrestressWithLosses>(), builder<PyTimeline, kGrout>(),
                      builder<PyTimeline, kDetension>(), builder<PyTimeline, kPrestressLossRatio>(),
                      builder<PyTimeline, kReleaseBench>(), builder<PyTimeline, kDate>(),
                      builder<PyTimeline, kEtat>(), builder<PyTimeline, kSauver>(),
                      builder<PyTimeline, kSetRegime>(), builder<PyTimeline, kJack>(),
                      builder<PyTimeline, kJackToZero>(), builder<PyTimeline, kJackReactionToZero>(),
                      builder<PyTimeline, kPlaceHinge>(), builder<PyTimeline, kReplaceSupport>(),
                      builder<PyTimeline, kCloseHinge>(), builder<PyTimeline, kReplaceHinge>(),
                      builder<PyTimeline, kModifySection>(), builder<PyTimeline, kActivateCables>(),
                      builder<PyTimeline, kTensionCables>(), builder<PyTimeline, kCableThermal>()}};
}

}  // namespace

// Defined outside the unnamed namespace, so other files can use it. The match is exact and
// case-sensitive.
brq_analysis::BarEnd parse_bar_end(std::string_view text) {
  if (text == "origin") return brq_analysis::BarEnd::Origin;
  if (text == "extremity") return brq_analysis::BarEnd::Extremity;
  throw WordError(fmt("unknown bar end '{}' (expected 'origin' or 'extremity')", text));
}

// Returns the ClassDef that splice also requires for its group argument.
ClassDef& timeline_class() { return class_def<PyTimeline, timeline_spec>(); }

}  // namespace brasquel
