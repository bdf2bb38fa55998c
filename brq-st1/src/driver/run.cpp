// A conversion from deck text to the deck record: front end, variables, interpretation and the
// end-of-deck closing, with every build error placed on its deck line.
#include "brq_st1/driver.hpp"

namespace brq_st1::driver {

St1Par strict_par() {
  St1Par par;
  par.option = "plane";
  par.lmax = 128;
  return par;
}

builder::Deck run_st1_str_inner(std::string_view text, const std::filesystem::path& base_dir, const St1Par& par,
                                bool lenient, const Limits& limits) {
  const auto fe = front_end(text, base_dir, par, limits);
  expr::Env env(limits);
  env.set_scalar("pi", 3.141592653589793);
  builder::Builder b(std::move(env), lenient, fe->has_option_line());
  try {
    b.exec(fe->toks());
    b.close_deck();
  } catch (const builder::BuildError& e) {
    std::optional<std::size_t> line;
    if (b.line) line = fe->deck_line(*b.line);
    throw DriverError::parse(line, e);
  }
  return std::move(b).take_deck();
}

builder::Deck run_st1_lenient(const std::string& path, const Limits& limits) {
  const auto deck = read_lenient_deck(path, limits);
  return run_st1_str_inner(deck.text, deck.base_dir, deck.par, true, limits);
}

}  // namespace brq_st1::driver
