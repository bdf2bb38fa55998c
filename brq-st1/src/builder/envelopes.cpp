// ENV blocks: envelopes, or with COMB combinations, over load cases and other sources. Only CHARG
// terms carry ids and factors; a term that cannot be read is kept as not resolvable.
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

// Handles ENV blocks. cmd_env_open reads the header and opens the accumulator. Each later line
// goes through process_env_line, where a source keyword sets the source inherited by bare
// continuation lines. Only CHARG terms are read for load-case ids and a factor pair; other sources
// keep just their tag. FIN runs finish_env, which closes the block into env_defs.
constexpr std::string_view kEnv = "env";
// One past the seven source tags, which source_tag numbers 0 to 6.
constexpr std::uint8_t kNotResolvable = 7;

// Returns the word's position in the list, e.g. "charg" gives 0 and "env" gives 1; any unlisted
// word gives kNotResolvable.
std::uint8_t source_tag(std::string_view lower) {
  constexpr std::array<std::string_view, 7> kSources{"charg", "env", "comb", "surch", "spectre", "etat", "phasage"};
  for (std::size_t i = 0; i < kSources.size(); ++i)
    if (kSources[i] == lower) return static_cast<std::uint8_t>(i);
  return kNotResolvable;
}

}  // namespace

// The header is a number, an optional COMB, an optional quoted name, and nothing more; any other
// token throws before the block opens.
void Builder::cmd_env_open(toks::Toks args) {
  const auto number = take_expr(args, 0);
  EnvAccum block;
  std::size_t i = number.end;
  if (args.get(i) && args[i].is_word("comb")) {
    block.def.comb = true;
    ++i;
  }
  if (args.get(i) && args[i].is(Kind::QuotedString)) block.def.name = std::string(args[i++].text());
  if (i < args.size())
    throw BuildError::malformed(kEnv, "unexpected tokens after ENV header: " + lexer::diag_opt(&args[i]));
  open_block(kEnv);
  block.def.number = block_number(kEnv, "ENV", number);
  open_env = std::move(block);
}

// Empty lines are skipped. A line holding only a source keyword sets the source for later bare
// lines without adding a term.
void Builder::process_env_line(toks::Toks line) {
  if (line.empty()) return;
  auto& block = *open_env;
  if (line[0].is_word("fin")) return finish_env();
  std::size_t start = 0;
  if (line[0].is(Kind::Ident)) {
    block.source = source_tag(lower_ascii(line[0].text()));
    if (line.size() == 1) return;
    start = 1;
  } else if (line[0].is(Kind::Number)) {
    if (!block.source)
      throw BuildError::malformed(kEnv,
                                  "a bare ENV term (<list> <coef>) needs a preceding source keyword "
                                  "(CHARG/ENV/SURCH/...) on an earlier line to inherit");
  } else {
    throw BuildError::malformed(kEnv,
                                "an ENV term line must start with a source keyword (CHARG/ENV/SURCH/...) or a bare "
                                "<list> <coef> continuation");
  }
  EnvTerm term;
  term.source = *block.source;
  // Only CHARG (tag 0) is parsed for ids and factors. Any BuildError inside, TOUT included, resets
  // the term to a default EnvTerm rather than ending the command.
  if (term.source == 0) {
    try {
      const auto parsed = take_list(line, start);
      if (parsed.list.all) throw BuildError::malformed(kEnv, "TOUT");
      for (const auto& v : ids_in_range(parsed.list.values, IdKind::LoadCase, kEnv)) term.ids.push_back(rounded_id(v));
      std::vector<double> factors;
      for (std::size_t i = parsed.consumed; i < line.size();) {
        // At most two factors. None gives 1 for both, one sets both, and two give the minimum then
        // the maximum, e.g. 0.9 then 1.5.
        if (factors.size() == 2) throw BuildError::malformed(kEnv, "extra tokens");
        const auto factor = take_expr(line, i);
        factors.push_back(factor.value);
        i = factor.end;
      }
      term.cfmin = factors.empty() ? 1.0 : factors[0];
      term.cfmax = factors.size() == 2 ? factors[1] : term.cfmin;
    } catch (const BuildError&) {
      term = EnvTerm{};
    }
  }
  block.def.terms.push_back(std::move(term));
}

void Builder::finish_env() { close_block(kEnv, open_env, env_defs); }

}  // namespace brq_st1::builder
