// AMORTISSEMENT blocks (one damping set: Rayleigh coefficients or one damping ratio) and
// ACCELEROGRAMME blocks (a sampled ground motion with its integration scheme).
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

// Handles two block kinds. AMORTISSEMENT blocks open in cmd_amortissement and take one line each
// through process_amort_line. ENERGIE, MODE and AUTOMATIQUE set the damping kind and values, and
// FIN runs finish_damping, which checks KSI times POND before close_block files the set into
// damping_sets. ACCELEROGRAMME blocks open in cmd_accelerogram. An ACCELERATION line switches
// their lines to samples, and finish_accelerogram checks POND against every sample before filing
// the block into accelerograms. kDampingRatioRule is the message shared by the KSI and the
// KSI-times-POND checks.
constexpr std::string_view kAmort = "amortissement";
constexpr std::string_view kAccel = "accelerogramme";
constexpr std::string_view kDampingRatioRule = "at least 0 and below 1 (a ratio of the critical damping)";

}  // namespace

// The block number is the first expression of the command; the set starts with no kind until a
// line gives one.
void Builder::cmd_amortissement(toks::Toks args) {
  const auto number = take_expr(args, 0);
  open_block(kAmort);
  DampingAccum block;
  block.def.id = block_number(kAmort, "AMORTISSEMENT", number);
  open_damping = std::move(block);
}

// Takes the first KSI anywhere on the line and evaluates the expression after it. A KSI outside
// [0, 1) is refused, and a line without KSI throws.
double Builder::find_ksi(toks::Toks line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!line[i].is_word("ksi")) continue;
    const double ksi = take_expr(line, i + 1).value;
    require_value(kAmort, brq_model::fmt("AMORTISSEMENT {}", open_damping->def.id), "KSI", ksi,
                  ksi >= 0.0 && ksi < 1.0, kDampingRatioRule);
    return ksi;
  }
  throw BuildError::malformed(kAmort, "expected KSI <value>");
}

// The line's first word picks the action, and a word matching no branch throws.
void Builder::process_amort_line(toks::Toks line) {
  const std::string word = block_line_word(line, kAmort);
  auto& block = *open_damping;
  auto& def = block.def;
  const auto owner = brq_model::fmt("AMORTISSEMENT {}", def.id);
  if (word == "fin") {
    finish_damping();
  } else if (word == "pond") {
    def.pond = take_expr(line, 1).value;
    require_value(kAmort, owner, "POND", def.pond, def.pond >= 0.0, "at least 0 (it scales the damping)");
  } else if (word == "energie") {
    def.ksi_or_mass = find_ksi(line);
    def.kind = 2;
    def.stiffness = 0.0;
    block.has_kind = true;
  } else if (word == "mode") {
    const double ksi = find_ksi(line);
    if (!block.has_kind) {
      def.kind = 1;
      def.ksi_or_mass = ksi;
      block.has_kind = true;
    } else if (def.kind == 1 && std::abs(ksi - def.ksi_or_mass) > 1e-12) {
      record_note(brq_model::fmt("AMORTISSEMENT has per-mode damping (MODE ... KSI varies: {}, {}, ...) -- the "
                                 "converter uses a single representative modal xi for the CQC.",
                                 def.ksi_or_mass, ksi));
    }
  } else if (word == "automatique") {
    // A coefficient not named on the line stays 0, and a repeated keyword keeps its last value.
    double mass = 0.0, stiffness = 0.0;
    for (std::size_t i = 1; i < line.size();) {
      if (!line[i].is(Kind::Ident))
        throw BuildError::malformed(kAmort, "expected MASSE/RIGIDITE, got " + lexer::diag_opt(&line[i]));
      const auto value = take_expr(line, i + 1);
      const std::string key = lower_ascii(line[i].text());
      if (key == "masse") mass = value.value;
      else if (key == "rigidite") stiffness = value.value;
      else throw BuildError::malformed(kAmort, brq_model::fmt("unknown AUTOMATIQUE keyword '{}'", key));
      // Each value is checked after it is stored in a local. A throw therefore leaves def
      // untouched.
      require_value(kAmort, owner, upper_ascii(key), value.value, value.value >= 0.0,
                    "at least 0 (a Rayleigh damping coefficient)");
      i = value.end;
    }
    // Kind 0 stores the mass coefficient in ksi_or_mass and the stiffness coefficient beside it.
    def.kind = 0;
    def.ksi_or_mass = mass;
    def.stiffness = stiffness;
    block.has_kind = true;
  } else {
    throw BuildError::malformed(kAmort, brq_model::fmt("unexpected keyword '{}'", word));
  }
}

// Only ratio kinds (1 and 2) are checked, and a set with no kind or a block being left out is not.
// KSI 0.4 with POND 3 gives 1.2 and is refused.
void Builder::finish_damping() {
  // The ratio the script uses is KSI scaled by POND.
  if (open_damping && open_damping->def.kind != 0 && !block_left_out(kAmort)) {
    const auto& def = open_damping->def;
    const double xi = def.ksi_or_mass * def.pond;
    require_value(kAmort, brq_model::fmt("AMORTISSEMENT {}", def.id), "KSI times POND", xi, xi < 1.0,
                  kDampingRatioRule);
  }
  close_block(kAmort, open_damping, damping_sets);
}

// The block number is the command's first expression; samples are taken only after an ACCELERATION
// line.
void Builder::cmd_accelerogram(toks::Toks args) {
  const auto number = take_expr(args, 0);
  open_block(kAccel);
  AccelAccum block;
  block.def.id = block_number(kAccel, "ACCELEROGRAMME", number);
  open_accelerogram = std::move(block);
}

// METHODE's value is rounded to an id and must be 1 to 3, stored as 0 to 2. ALPHA is read only for
// method 3 and only right after the number; otherwise alpha is reset to 0. E.g. METHODE 3 ALPHA
// -0.1 stores scheme 2 and alpha -0.1.
void Builder::parse_integ_scheme(toks::Toks line) {
  auto& def = open_accelerogram->def;
  const auto n = take_expr(line, 1);
  const auto method = rounded_id(n);
  if (method < 1 || method > 3)
    throw BuildError::malformed(kAccel, brq_model::fmt("METHODE must be 1/2/3, got {}", method));
  def.scheme = static_cast<std::uint32_t>(method - 1);
  def.alpha = 0.0;
  if (method == 3)
    if (const auto* t = line.get(n.end); t && t->is_word("alpha")) def.alpha = take_expr(line, n.end + 1).value;
}

void Builder::process_accel_line(toks::Toks line) {
  const std::string word = block_line_word(line, kAccel);
  auto& block = *open_accelerogram;
  if (word == "fin") {
    finish_accelerogram();
  } else if (block.sampling && (word == "ax" || word == "ay" || word == "az")) {
    std::array<double, 3> sample{0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < line.size();) {
      if (!line[i].is(Kind::Ident))
        throw BuildError::malformed(kAccel, "expected ax/ay/az, got " + lexer::diag_opt(&line[i]));
      const auto value = take_expr(line, i + 1);
      const std::string key = lower_ascii(line[i].text());
      if (key == "ax") sample[0] = value.value;
      else if (key == "ay") sample[1] = value.value;
      else if (key == "az") sample[2] = value.value;
      else throw BuildError::malformed(kAccel, brq_model::fmt("unknown acceleration component '{}'", key));
      i = value.end;
    }
    block.def.samples.push_back(sample);
  } else if (word == "acceleration") {
    // Nothing turns sampling off again, so every later AX/AY/AZ line adds a sample.
    block.sampling = true;
  } else if (word == "pas_temps") {
    block.def.dt = take_expr(line, 1).value;
    require_value(kAccel, brq_model::fmt("ACCELEROGRAMME {}", block.def.id), "PAS_TEMPS", block.def.dt,
                  block.def.dt > 0.0, "greater than 0 (the time step of the samples)");
  } else if (word == "pond") {
    // POND is not checked here, because its limit depends on the samples checked at FIN.
    block.def.pond = take_expr(line, 1).value;
  } else if (word == "methode") {
    parse_integ_scheme(line);
  } else if (word == "beta") {
    // A BETA whose value cannot be read is dropped silently, and a BETA of exactly 0 gives no
    // note.
    try {
      const double beta = take_expr(line, 1).value;
      if (beta != 0.0)
        record_note(brq_model::fmt("ACCELEROGRAMME BETA={} (off-axis local ground-motion frame) is not represented "
                                   "-- the converted time history excites along the global axes.",
                                   beta));
    } catch (const BuildError&) {
    }
  } else if (word == "reac" || word == "depla" || word == "contr" || word == "press" || word == "contrg" ||
             word == "effort") {
  } else {
    // Any word not handled above ends the command with an error.
    throw BuildError::malformed(kAccel, brq_model::fmt("unexpected keyword '{}'", word));
  }
}

// Each sample component times POND must stay finite: POND 1e300 with a component of 1e10 overflows
// and is refused. An accelerogram with no samples always passes.
void Builder::finish_accelerogram() {
  if (!open_accelerogram) return;
  // The script integrates POND times each sample.
  const auto& def = open_accelerogram->def;
  const bool finite = std::all_of(def.samples.begin(), def.samples.end(), [&def](const auto& sample) {
    return std::all_of(sample.begin(), sample.end(), [&def](double a) { return std::isfinite(def.pond * a); });
  });
  require_value(kAccel, brq_model::fmt("ACCELEROGRAMME {}", def.id), "POND", def.pond, finite,
                "a factor that keeps every sample below the largest double");
  close_block(kAccel, open_accelerogram, accelerograms);
}

}  // namespace brq_st1::builder
