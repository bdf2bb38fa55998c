// Test companion of `brasquel`: reads the record of a Model object and drives the parts of the
// binding layer (conversions, access flags, the call boundary, word readers) directly.
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "brq_model/interrupt.hpp"
#include "brq_py/access_flag.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/functions.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/model.hpp"
#include "brq_py/registration.hpp"
#include "brq_py/words.hpp"
#include "brq_st1/driver.hpp"
#include "probe_bench.hpp"
#include "probe_extras.hpp"
#include "probe_loads.hpp"
#include "probe_staging.hpp"

namespace {

using namespace brasquel;

// Same scalar helpers as the loads file. `b` borrows the True/False singletons instead of creating
// objects, `s` passes the length so embedded nul bytes survive, and `of`/`os` turn an absent
// optional into None.
Ref f(double v) { return checked(PyFloat_FromDouble(v)); }
Ref i(long long v) { return checked(PyLong_FromLongLong(v)); }
Ref b(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
Ref s(const std::string& v) { return checked(PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size()))); }
Ref of(const std::optional<double>& v) { return v ? f(*v) : none(); }
Ref os(const std::optional<std::string>& v) { return v ? s(*v) : none(); }

// Chaining dict builder: a failed insertion throws PyErrorSet, and `take` hands the dict over.
class Dict {
 public:
  Dict() : dict_(checked(PyDict_New())) {}
  Dict& set(const char* key, Ref value) {
    if (PyDict_SetItemString(dict_.get(), key, value.get()) < 0) throw PyErrorSet{};
    return *this;
  }
  Ref take() { return std::move(dict_); }

 private:
  Ref dict_;
};

// List builder with the same failure rule as Dict.
class List {
 public:
  List() : list_(checked(PyList_New(0))) {}
  void add(Ref item) {
    if (PyList_Append(list_.get(), item.get()) < 0) throw PyErrorSet{};
  }
  Ref take() { return std::move(list_); }

 private:
  Ref list_;
};

// Applies `each` to every element in range order and collects the returned Refs, so `each` must
// produce a Ref per element.
template <typename Range, typename Each>
Ref list_of(const Range& range, Each each) {
  List out;
  for (const auto& item : range) out.add(each(item));
  return out.take();
}

// Required properties become floats and optional ones become None when absent, so every key is
// always present.
Ref props(const brq_model::Props& p) {
  return Dict()
      .set("sx", f(p.sx)).set("sy", of(p.sy)).set("sz", of(p.sz)).set("ix", f(p.ix))
      .set("iy", f(p.iy)).set("iz", f(p.iz)).set("ipol", of(p.ipol)).set("vy", of(p.vy))
      .set("wy", of(p.wy)).set("vz", of(p.vz)).set("wz", of(p.wz)).set("exty", of(p.exty))
      .set("extz", of(p.extz)).take();
}

// An absent vector becomes None; a present one becomes [x, y, z].
Ref vec3(const std::optional<brq_model::Vec3>& v) {
  if (!v) return none();
  return list_of(std::array<double, 3>{v->x, v->y, v->z}, f);
}

// The "kind" key and its property dicts depend on the variant alternative. For VarLin the
// one-character axis becomes a one-character string. An alternative outside the three leaves only
// "id" and "name".
Ref section(const brq_model::Section& sec) {
  Dict d;
  d.set("id", i(sec.id)).set("name", os(sec.name));
  if (const auto* c = std::get_if<brq_model::SectionConstant>(&sec.kind)) {
    d.set("kind", s("Constant")).set("props", props(c->props));
  } else if (const auto* lin = std::get_if<brq_model::SectionVarLin>(&sec.kind)) {
    d.set("kind", s("VarLin")).set("or", props(lin->or_)).set("ex", props(lin->ex))
        .set("axis", s(std::string(1, lin->axis)));
  } else if (const auto* para = std::get_if<brq_model::SectionVarPara>(&sec.kind)) {
    d.set("kind", s("VarPara")).set("or", props(para->or_)).set("mi", props(para->mi))
        .set("ex", props(para->ex));
  }
  return d.take();
}

// "node", "blocked" and "rot_alpha" are written for every support. The kind-specific key
// ("stiffness", "signs" or "packed") is added only for its own alternative; Rigid adds just its
// "kind".
Ref support(const brq_model::Support& sup) {
  Dict d;
  d.set("node", i(sup.node)).set("blocked", list_of(sup.blocked, b)).set("rot_alpha", of(sup.rot_alpha));
  if (std::holds_alternative<brq_model::SupportRigid>(sup.kind)) {
    d.set("kind", s("Rigid"));
  } else if (const auto* diag = std::get_if<brq_model::SupportElasticDiag>(&sup.kind)) {
    d.set("kind", s("ElasticDiag")).set("stiffness", list_of(diag->stiffness, of));
  } else if (const auto* uni = std::get_if<brq_model::SupportUnilateral>(&sup.kind)) {
    d.set("kind", s("Unilateral")).set("signs", list_of(uni->signs, of));
  } else if (const auto* full = std::get_if<brq_model::SupportElasticFull>(&sup.kind)) {
    d.set("kind", s("ElasticFull")).set("packed", list_of(full->packed, f));
  }
  return d.take();
}

// The Model class object belongs to the public module, so an instance is recognised by its type
// name and by a basic size equal to ModelBox. Any other object goes to `convert::type_error`.
PyModel& model_of(PyObject* object) {
  if (std::strcmp(Py_TYPE(object)->tp_name, "Model") != 0 ||
      Py_TYPE(object)->tp_basicsize != static_cast<Py_ssize_t>(sizeof(ModelBox))) {
    convert::type_error(object, "Model");
  }
  return unbox<PyModel>(object).value;
}

// With `in_full` false the zones collapse to their count. Otherwise each zone becomes the five
// floats [kfx, kfy, kfz, kmx, x_end].
Ref soil_zones(const brq_model::Bar& bar, bool in_full) {
  if (!in_full) return i(static_cast<long long>(bar.soil_zones.size()));
  return list_of(bar.soil_zones, [](const brq_model::SoilZone& z) {
    return list_of(std::array<double, 5>{z.soil.kfx, z.soil.kfy, z.soil.kfz, z.soil.kmx, z.x_end}, f);
  });
}

// The record of a model; soil zones as their count, or in full as [kfx, kfy, kfz, kmx, x_end].
Dict model_dict(const brq_model::Model& m, bool zones_in_full) {
  // Every collection of the model becomes a list of dicts, in the model's own order. Load cases
  // are delegated to `probe::load_cases_record`.
  Dict out;
  out
      .set("option", s(brq_model::option_name(m.option)))
      .set("nodes", list_of(m.nodes, [](const brq_model::Node& n) {
             return Dict().set("id", i(n.id)).set("pos", list_of(std::array<double, 3>{n.pos.x, n.pos.y, n.pos.z}, f)).take();
           }))
      .set("materials", list_of(m.materials, [](const brq_model::Material& mat) {
             return Dict().set("id", i(mat.id)).set("name", os(mat.name)).set("e", f(mat.e))
                 .set("nu", f(mat.nu)).set("rho", of(mat.rho)).set("g_dyn", f(mat.g_dyn))
                 .set("alpha_temp", of(mat.alpha_temp)).take();
           }))
      .set("sections", list_of(m.sections, section))
      .set("bars", list_of(m.bars, [zones_in_full](const brq_model::Bar& bar) {
             // The four release flags are listed as [ry_or, rz_or, ry_ex, rz_ex].
             const auto& r = bar.releases;
             // "soil" only says whether the bar has a soil; the zones themselves go under
             // "soil_zones".
             return Dict().set("id", i(bar.id)).set("n1", i(bar.n1)).set("n2", i(bar.n2))
                 .set("section", i(bar.section)).set("material", i(bar.material))
                 .set("beta", f(bar.beta))
                 .set("releases", list_of(std::array<bool, 4>{r.ry_or, r.rz_or, r.ry_ex, r.rz_ex}, b))
                 .set("ecc_or", vec3(bar.ecc_or)).set("ecc_ex", vec3(bar.ecc_ex))
                 .set("soil", b(bar.soil.has_value()))
                 .set("soil_zones", soil_zones(bar, zones_in_full)).take();
           }))
      .set("supports", list_of(m.supports, support))
      .set("warping_sections", list_of(m.warping_sections, [](const brq_model::WarpingSection& w) {
             return Dict().set("section", i(w.section)).set("iw", f(w.iw)).set("beta_x", f(w.beta_x)).take();
           }))
      .set("load_cases", probe::load_cases_record(m))
      .set("cable_elements", list_of(m.cable_elements, [](const brq_model::CableElement& c) {
             return Dict().set("id", i(c.id)).set("n1", i(c.n1)).set("n2", i(c.n2))
                 .set("l0", f(c.l0)).set("ea", f(c.ea)).set("w", f(c.w)).take();
           }))
      ;
  // The Dict is returned unfinished so a caller can add keys before `take`, as `model_record` does
  // with "access".
  return out;
}

// Soil zones are given as counts here. The extra "access" key is the current state of the
// instance's access flag, read through the same layout as the payload.
Ref model_record(PyObject* object) {
  const PyModel& payload = model_of(object);
  return model_dict(payload.model, false)
      .set("access", i(static_cast<long long>(unbox<PyModel>(object).flag.state())))
      .take();
}
// The argument is taken as a raw object, so `model_of` does the type check itself.
constexpr Method kModelRecord{Sig{"model_record", object("model")}, &model_record,
                              "The record of a Model object as plain Python data."};

// The model a legacy deck converts to, before any script runs: `mode` "strict" or "lenient".
Ref st1_model(const std::string& text, const std::string& base_dir, const std::string& mode) {
  // The mode is checked before any conversion runs; any text other than the two words raises
  // TextError.
  if (mode != "strict" && mode != "lenient") throw TextError("mode must be \"strict\" or \"lenient\"");
  const bool lenient = mode == "lenient";
  // The parameters are always the strict defaults; only the lenient switch follows `mode`.
  brq_st1::driver::St1Par par = brq_st1::driver::strict_par();
  const auto deck = brq_st1::driver::run_st1_str_inner(text, base_dir, par, lenient);
  // Soil zones are written in full here, unlike `model_record`.
  return model_dict(deck.model, true).take();
}
constexpr Method kSt1Model{Sig{"st1_model", str("text"), str("base_dir", "."), str("mode", "strict")}, &st1_model,
                           "The model record of a converted legacy deck, soil zones in full."};

// Copies 64-bit ids into a list of Python ints.
Ref ids(const std::vector<std::int64_t>& values) {
  return list_of(values, [](std::int64_t v) { return i(v); });
}

// A Noeud row gives its node and six components. Any other row is read as a Barre, with three
// force components and the bar ids.
Ref phase_load_record(const brq_st1::builder::PhaseLoadDef& row) {
  namespace pl = brq_st1::builder::phase_load;
  if (const auto* n = std::get_if<pl::Noeud>(&row))
    return Dict().set("kind", s("Noeud")).set("node", i(n->node)).set("fx", f(n->fx)).set("fy", f(n->fy))
        .set("fz", f(n->fz)).set("mx", f(n->mx)).set("my", f(n->my)).set("mz", f(n->mz)).take();
  const auto& bar = std::get<pl::Barre>(row);
  return Dict().set("kind", s("Barre")).set("fx", f(bar.fx)).set("fy", f(bar.fy)).set("fz", f(bar.fz))
      .set("bars", ids(bar.bars)).take();
}

Ref phase_event_record(const brq_st1::builder::PhaseEvt& event) {
  namespace ph = brq_st1::builder::phase;
  // Each staging event becomes a dict keyed by its kind. The last branch labels every alternative
  // not matched above as "Charg".
  return std::visit(
      [](const auto& e) -> Ref {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ph::ActiverBarres>) return Dict().set("kind", s("ActiverBarres")).set("bars", ids(e.bars)).take();
        else if constexpr (std::is_same_v<T, ph::ActiverAppuis>) return Dict().set("kind", s("ActiverAppuis")).take();
        else if constexpr (std::is_same_v<T, ph::Date>) return Dict().set("kind", s("Date")).set("t", f(e.t)).take();
        else if constexpr (std::is_same_v<T, ph::Tendre>)
          return Dict().set("kind", s("Tendre")).set("cables", ids(e.cables)).set("banc", b(e.banc)).take();
        else if constexpr (std::is_same_v<T, ph::Relacher>) return Dict().set("kind", s("Relacher")).set("cables", ids(e.cables)).take();
        else if constexpr (std::is_same_v<T, ph::Etat>) return Dict().set("kind", s("Etat")).set("label", s(e.label)).take();
        else return Dict().set("kind", s("Charg")).set("loads", list_of(e.loads, phase_load_record)).take();
      },
      event);
}

// The deck record's analysis requests, output, staging and notes, for a converted legacy deck.
Ref st1_deck(const std::string& text, const std::string& base_dir, const std::string& mode) {
  if (mode != "strict" && mode != "lenient") throw TextError("mode must be \"strict\" or \"lenient\"");
  const auto deck = brq_st1::driver::run_st1_str_inner(text, base_dir, brq_st1::driver::strict_par(), mode == "lenient");
  // Optional positions become an int, or None when absent.
  const auto position = [](const std::optional<std::size_t>& p) { return p ? i(static_cast<long long>(*p)) : none(); };
  // A request absent from the deck stays None under its key rather than being omitted.
  Ref flambement = none();
  if (const auto& r = deck.flambement_request)
    flambement = Dict().set("modes", i(static_cast<long long>(r->modes))).set("cte_case", position(r->cte_case))
                     .set("var_case", i(static_cast<long long>(r->var_case))).take();
  Ref modal = none();
  // An absent count is given as None inside the "mode_request" dict.
  if (const auto& r = deck.mode_request)
    modal = Dict().set("count", r->count ? i(static_cast<long long>(*r->count)) : none()).take();
  // "historique_accels" is None when the deck has no such list, which tells it apart from an empty
  // list.
  return Dict()
      .set("flambement_request", std::move(flambement))
      .set("mode_request", std::move(modal))
      .set("output", s(deck.output))
      .set("active_bars", ids(deck.active_bars))
      .set("active_supports", ids(deck.active_supports))
      .set("notes", list_of(deck.notes, [](const std::string& n) { return s(n); }))
      .set("spectre_responses", ids(deck.spectre_responses))
      .set("historique_accels", deck.historique_accels ? ids(*deck.historique_accels) : none())
      .set("phasage_defs", list_of(deck.phasage_defs, [](const brq_st1::builder::PhasageDef& d) {
             return Dict().set("events", list_of(d.events, phase_event_record)).set("title", os(d.title))
                 .set("id", i(d.id)).take();
           }))
      .take();
}
constexpr Method kSt1Deck{Sig{"st1_deck", str("text"), str("base_dir", "."), str("mode", "strict")}, &st1_deck,
                          "The analysis requests, output, staging and notes of a converted legacy deck."};

// --- word readers ------------------------------------------------------------------------------

Ref dof_index_probe(const std::string& word) { return i(static_cast<long long>(brq_model::dof_index(word))); }
// Word readers give their integer results unchanged, so tests can compare indices directly.
constexpr Method kDofIndex{Sig{"dof_index", str("word")}, &dof_index_probe};

Ref parse_component_probe(const std::string& word) {
  return i(static_cast<long long>(brq_model::component_index(word)));
}
constexpr Method kParseComponent{Sig{"parse_component", str("word")}, &parse_component_probe};

Ref parse_end_probe(const std::string& word) { return i(static_cast<long long>(parse_end(word))); }
constexpr Method kParseEnd{Sig{"parse_end", str("word")}, &parse_end_probe};

Ref parse_result_ref_probe(const std::string& word, std::int64_t id) {
  const brq_analysis::ResultRef ref = parse_result_ref(word, id);
  // The result reference comes back as a tuple (kind as a C int, id as long long).
  return checked(Py_BuildValue("(iL)", static_cast<int>(ref.kind), static_cast<long long>(ref.id)));
}
constexpr Method kParseResultRef{Sig{"parse_result_ref", str("word"), i64("id")},
                                 &parse_result_ref_probe};

Ref split_words_probe(const std::string& text) {
  // `split_whitespace` yields views; each is copied into a std::string before becoming a str.
  return list_of(brq_model::split_whitespace(text), [](std::string_view w) { return s(std::string(w)); });
}
constexpr Method kSplitWords{Sig{"split_words", str("text")}, &split_words_probe};

// --- conversions, access flags and the call boundary -------------------------------------------

// Converts `value` by the conversion named `kind`, with the note naming "value" on failure.
Ref convert_probe(const std::string& kind, PyObject* value) {
  // Every conversion runs through `noted` with the name "value", so a failure carries a note
  // naming that argument.
  const auto as = [value](auto convert) { return noted("value", value, convert); };
  if (kind == "i64") return i(as(convert::i64));
  // Unsigned results use the unsigned constructor, since values above the signed 64-bit range
  // would not fit `i`.
  if (kind == "u64") return checked(PyLong_FromUnsignedLongLong(as(convert::u64)));
  if (kind == "u8") return i(as(convert::u8));
  if (kind == "i8") return i(as(convert::i8));
  if (kind == "bool") return b(as(convert::strict_bool));
  if (kind == "f64") return f(as(convert::f64));
  // A one-character conversion is returned as the character's integer code.
  if (kind == "char") return i(static_cast<long long>(as(convert::one_char)));
  if (kind == "list") return list_of(as(convert::f64_list), f);
  if (kind == "array3") return list_of(as(convert::f64_array<3>), f);
  // Each list element is converted with the same i64 rule as the scalar case.
  if (kind == "int_list") return list_of(as([](PyObject* o) { return convert::list(o, convert::i64); }), i);
  if (kind == "pair") {
    const auto pair = as([](PyObject* o) {
      // The value is split into exactly two items: an integer and a string. They are rebuilt as
      // (int, str), with the string passed with its length.
      const std::vector<PyObject*> items = convert::tuple_items(o, 2);
      return std::make_pair(convert::i64(items[0]), convert::str(items[1]));
    });
    return checked(Py_BuildValue("(Ls#)", static_cast<long long>(pair.first), pair.second.data(),
                                 static_cast<Py_ssize_t>(pair.second.size())));
  }
  if (kind == "dict") {
    // The dict's entries come back as a list of (str, float) tuples, in the order `str_f64_dict`
    // yields them.
    return list_of(as(convert::str_f64_dict), [](const std::pair<std::string, double>& kv) {
      return checked(Py_BuildValue("(s#d)", kv.first.data(), static_cast<Py_ssize_t>(kv.first.size()), kv.second));
    });
  }
  // Any kind not named above raises a C++ invalid_argument out of the call.
  throw std::invalid_argument("unknown conversion kind");
}
constexpr Method kConvert{Sig{"convert", str("kind"), object("value")}, &convert_probe};

// `b` arrives unconverted (null when omitted) so that the result can tell omitted from given.
constexpr Defaulted<PyObject*, PyObject*> kMaybeB{"b", raw_object, nullptr, "2.5"};
// Returns (a, b or 2.5, c or None, True when b was omitted): `optional(1.0)` gives (1.0, 2.5,
// None, True). The "N" format steals references, hence the `release()` calls.
Ref optional_probe(double first, PyObject* b_raw, std::optional<double> third) {
  // `b` is converted here, under its own name, only when it was given.
  const double second = b_raw == nullptr ? 2.5 : noted("b", b_raw, convert::f64);
  return checked(Py_BuildValue("(ddNN)", first, second, of(third).release(),
                               checked(PyBool_FromLong(b_raw == nullptr)).release()));
}
constexpr Method kOptional{Sig{"optional", f64("a"), kMaybeB, opt_f64("c")}, &optional_probe};

// Two classes without a Python constructor, one with the module in its type name.
Ref value_get(const double& v) { return f(v); }
// The repr wraps `num_repr` of the payload, e.g. "ProbeValue(" + num_repr(1.5) + ")".
Ref value_repr(const double& v) { return s("ProbeValue(" + brq_model::num_repr(v) + ")"); }

// Declared ahead because the method constant needs its address before `value_class` is defined.
Ref value_of(double x);
constexpr Method kValueOf{Sig{"of", f64("x")}, &value_of, "A value from a float."};

// Both value classes share this spec; only the name and `qualified` differ. The "direct" getter
// reads with Reads::Direct instead of the plain access the "value" getter uses.
ClassSpec value_spec(const char* name, bool qualified) {
  return {.name = name,
          .doc = "A boxed float without a constructor.",
          .methods = {static_method<kValueOf>()},
          .getters = {property<double, value_get>("value", "The boxed float."),
                      property<double, value_get, Reads::Direct>(
                          "direct", "The boxed float, read without access.")},
          .slots = {repr_slot<double, value_repr>()},
          .qualified = qualified};
}
ClassSpec plain_value_spec() { return value_spec("ProbeValue", false); }
ClassSpec qualified_value_spec() { return value_spec("QualifiedValue", true); }
// Each class comes from `class_def`, chosen by its payload type and spec function.
ClassDef& value_class() { return class_def<double, plain_value_spec>(); }
ClassDef& qualified_value_class() { return class_def<double, qualified_value_spec>(); }

// A class whose creation fails: the interpreter refuses the slot id.
ClassSpec broken_spec() {
  // The slot id is one the interpreter does not accept, so building this class fails when
  // `make_broken` first asks for it.
  return {.name = "Broken", .doc = "Never created.", .slots = {{9999, nullptr}}};
}
ClassDef& broken_class() { return class_def<double, broken_spec>(); }

Ref make_broken() { return make_instance(broken_class(), 0.0); }
constexpr Method kMakeBroken{Sig{"make_broken"}, &make_broken};

Ref value_of(double x) { return make_instance(value_class(), x); }

// Reads an instance argument under shared access; the second argument converts while it is held.
Ref read_value(const Borrowed<double>& v, std::optional<double> then) {
  // An omitted `then` adds 0.0, so `read_value(v)` returns the boxed float itself.
  return f(*v + then.value_or(0.0));
}
constexpr Method kReadValue{
    Sig{"read_value", instance<double, value_class>("v"), opt_f64("then")}, &read_value};

// `qualified` picks which of the two value classes the instance belongs to.
Ref make_value(double x, bool qualified) {
  return make_instance(qualified ? qualified_value_class() : value_class(), x);
}
constexpr Method kMakeValue{Sig{"make_value", f64("x"), flag("qualified", false)}, &make_value};

// Takes the first access, then tries the second while holding it.
Ref access_conflict(const std::string& first, const std::string& second, bool fault) {
  // The conflict policy applies to the second guard only; the first guard is built with its
  // default.
  const OnConflict on_conflict = fault ? OnConflict::Fault : OnConflict::Raise;
  AccessFlag flag;
  {
    // Exactly one of the two optionals is engaged, so one guard of the chosen kind holds the flag
    // for the whole block.
    std::optional<ExclusiveAccess> exclusive;
    std::optional<SharedAccess> shared;
    if (first == "exclusive") exclusive.emplace(flag);
    else shared.emplace(flag);
    // The second guard lives only for its own branch statement, so it is gone before the check
    // below runs.
    if (second == "exclusive") ExclusiveAccess again(flag, on_conflict);
    else SharedAccess again(flag, on_conflict);
    // After the second guard ends, the first must still hold the flag; a zero state here means the
    // conflict released it.
    if (flag.state() == 0) throw std::logic_error("flag not held");
  }
  return i(static_cast<long long>(flag.state()));  // 0 once every guard is gone
}
constexpr Method kAccessConflict{
    Sig{"access_conflict", str("first"), str("second"), flag("fault")}, &access_conflict};

// Each kind throws a different C++ exception type. Any other text throws the int 42, which derives
// from no standard exception class.
Ref throw_probe(const std::string& kind) {
  if (kind == "engine") throw std::runtime_error("engine refused: 1.5");
  if (kind == "fault") throw InternalFault("fault text");
  if (kind == "alloc") throw std::bad_alloc();
  if (kind == "logic") throw std::logic_error("logic text");
  throw 42;
}
constexpr Method kThrow{Sig{"throw", str("kind")}, &throw_probe};

// A call that goes past a stop asked for inside it (the signal handler's KeyboardInterrupt is
// set), then answers or fails as `outcome` says.
Ref past_a_stop(const std::string& outcome) {
  // The KeyboardInterrupt is set as the signal check would set it. The call then either throws or
  // returns normally with that Python error still pending.
  PyErr_SetNone(PyExc_KeyboardInterrupt);
  if (outcome == "engine") throw std::runtime_error("engine refused after the stop");
  return f(1.0);
}
constexpr Method kPastAStop{Sig{"past_a_stop", str("outcome")}, &past_a_stop};

Ref twice(double x) { return f(2.0 * x); }
constexpr Method kTwice{Sig{"twice", f64("x")}, &twice, "Twice `x`."};
// The definition is static because a Python function built from it keeps a pointer to its
// PyMethodDef.
PyMethodDef* registered_function() {
  static PyMethodDef def = function<kTwice>();
  return &def;
}

// Registers one class, one function and one value on `module` as the module's execution does.
Ref register_into(PyObject* module) {
  // Anything that is not a module object is rejected before registration starts.
  if (!PyModule_Check(module)) convert::type_error(module, "PyModule");
  register_class(module, value_class());
  register_function(module, registered_function());
  Ref number = f(2.5);
  register_value(module, "SOME_VALUE", number.get());
  return none();
}
constexpr Method kRegisterInto{Sig{"register_into", object("module")}, &register_into};

// The table is static because the module keeps pointing at it. It ends with the all-null sentinel
// entry Python requires.
PyMethodDef* probe_methods() {
  static PyMethodDef table[] = {
      function<kModelRecord>(),
      function<kSt1Model>(),
      function<kSt1Deck>(),
      function<kDofIndex>(),
      function<kParseComponent>(),
      function<kParseEnd>(),
      function<kParseResultRef>(),
      function<kSplitWords>(),
      function<kConvert>(),
      function<kOptional>(),
      function<kAccessConflict>(),
      function<kMakeValue>(),
      function<kMakeBroken>(),
      function<kReadValue>(),
      function<kRegisterInto>(),
      function<kThrow>(),
      function<kPastAStop>(),
      probe::model_registries_def(),
      probe::carriageway_record_def(),
      probe::make_ambient_law_def(),
      probe::engine_error_def(),
      probe::bench_bridge_def(),
      probe::engine_time_def(),
      probe::influence_engine_time_def(),
      probe::make_influence_line_def(),
      probe::moving_load_engine_time_def(),
      probe::rc_engine_time_def(),
      probe::timeline_events_def(),
      probe::phasage_engine_time_def(),
      probe::load_bench_bridge_def(),
      probe::modal_bench_bridge_def(),
      probe::modal_bench_spectrum_def(),
      probe::synthetic_modal_result_def(),
      {nullptr, nullptr, 0, nullptr},
  };
  return table;
}

// `m_size` of -1 declares a module with no per-module state, one that cannot be re-initialised in
// sub-interpreters.
PyModuleDef probe_def = {PyModuleDef_HEAD_INIT, "_brasquel_probe", nullptr, -1, nullptr,
                         nullptr, nullptr, nullptr, nullptr};

}  // namespace

// The interrupt check is installed before the module is created, so every call made through this
// module already sees it.
PyMODINIT_FUNC PyInit__brasquel_probe() {
  // This module holds its own copy of the engine: its calls look for Ctrl-C as the module's do.
  brq_model::set_interrupt_check(&brasquel::python_signal_pending);
  // The method table is filled in at init because its entries are built by function calls on first
  // use.
  probe_def.m_methods = probe_methods();
  return PyModule_Create(&probe_def);
}
