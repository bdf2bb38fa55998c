// ST1 conversion: GENER decks of 1e5 and 1e6 nodes and bars on supports, a FAIRE of 1e6
// assignments, a runaway deck that spends the whole work budget, CARA rows with distinct and with
// equal properties (1e4 and 1e5: sharing is a hash lookup, so time grows linearly), a nodal load on
// each of 1e6 nodes and a combined term that copies them. Times per stage (front end,
// interpretation, emission), script size and, per case in a child process, peak memory. Then the
// emission cost of a lenient RESU view that shows one node and one bar, on 4k and 64k bars.
#include <chrono>
#include <cstdio>
#include <string>

#include "brq_st1/driver.hpp"
#include "brq_st1/emit.hpp"
#include "child_peak.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string gener_deck(long n) {
  const auto count = std::to_string(n);
  return "GENER " + count + " NOEUD X 0 1.5\nGENER " + count + " BARRE DE 1 1 A 2 1\nAPPUI TOUT DZ\n";
}

// `rows` CARA rows over as many bars, each with its own area or all alike.
std::string cara_deck(long rows, bool distinct) {
  std::string deck = gener_deck(rows) + "CARA\n";
  deck.reserve(deck.size() + static_cast<std::size_t>(rows) * 24);
  for (long k = 1; k <= rows; ++k)
    deck += std::to_string(k) + " SX " + (distinct ? std::to_string(k) : std::string("1")) + " IY 2 IZ 3\n";
  return deck;
}

void run_case(const char* name, const std::string& deck) {
  run_in_child([&] {
    using namespace brq_st1;
    auto t0 = Clock::now();
    const auto fe = driver::front_end(deck, ".", driver::St1Par{"plane", 128});
    const double front = since(t0);
    t0 = Clock::now();
    expr::Env env;
    env.set_scalar("pi", 3.141592653589793);
    builder::Builder b(std::move(env), false, true);
    std::string outcome = "ok";
    try {
      b.exec(fe->toks());
      b.close_deck();
    } catch (const builder::BuildError& e) {
      outcome = e.what();
    }
    const double interp = since(t0);
    const auto deck_record = std::move(b).take_deck();
    t0 = Clock::now();
    const std::string script = emit::deck_to_python(deck_record);
    const double emission = since(t0);
    std::printf("%-24s front %7.3f s  interp %7.3f s  emit %7.3f s  script %8.1f MiB  %s", name, front, interp,
                emission, static_cast<double>(script.size()) / (1 << 20), outcome.substr(0, 40).c_str());
  });
}

// A lenient deck of `bars` bars under one load case, then `views` RESU blocks of one node and one bar.
std::string resu_views_deck(long bars, long views) {
  std::string deck = "GENER " + std::to_string(bars + 1) + " NOEUD X 0 1.5\nGENER " + std::to_string(bars) +
                     " BARRE DE 1 1 A 2 1\nCARA 1 A " + std::to_string(bars) +
                     " SX 1 IY 2 IZ 3 IX 4\nCONS 1 A " + std::to_string(bars) +
                     " E 3E7\nAPPUI TOUT DZ\nCHARG 1\nNOEUD 2 FZ -1\nFIN\nEXEC\n";
  for (long k = 0; k < views; ++k) {
    const auto id = std::to_string(1 + k % bars);
    deck += "RESU CHARG 1\nNOEUD " + id + "\nBARRE " + id + "\nFIN\n";
  }
  return deck;
}

// Emission time of `views` views beyond that of none, per view; the fastest of three runs.
void run_views_case(long bars, long views) {
  run_in_child([&] {
    using namespace brq_st1;
    double per_view = 0.0;
    for (int run = 0; run < 3; ++run) {
      double emission[2] = {0.0, 0.0};
      for (int with = 0; with < 2; ++with) {
        const std::string text = resu_views_deck(bars, with ? views : 0);
        const auto fe = driver::front_end(text, ".", driver::St1Par{"spatiale", 128});
        expr::Env env;
        builder::Builder b(std::move(env), true, true);
        b.exec(fe->toks());
        b.close_deck();
        const auto deck_record = std::move(b).take_deck();
        const auto t0 = Clock::now();
        const std::string script = emit::deck_to_python(deck_record);
        emission[with] = since(t0);
      }
      const double t = (emission[1] - emission[0]) / static_cast<double>(views);
      if (run == 0 || t < per_view) per_view = t;
    }
    std::printf("RESU views, %6ld bars: %7.2f us per view (%ld views)", bars, 1e6 * per_view, views);
  });
}

}  // namespace

int main() {
  run_views_case(4'096, 2'000);
  run_views_case(65'536, 2'000);
  run_case("GENER 1e5 + APPUI TOUT", gener_deck(100'000));
  run_case("GENER 1e6 + APPUI TOUT", gener_deck(1'000'000));
  run_case("FAIRE 1e6 assignments", "N = 0\nFAIRE I = 1, 1E6 << N = N + I >>\n");
  run_case("CARA 1e4 distinct", cara_deck(10'000, true));
  run_case("CARA 1e5 distinct", cara_deck(100'000, true));
  run_case("CARA 1e4 equal", cara_deck(10'000, false));
  run_case("CARA 1e5 equal", cara_deck(100'000, false));
  const std::string loads = "GENER 1000000 NOEUD X 0 1\nCHARG 1\nNOEUD TOUT FZ -1\nFIN\n";
  run_case("NOEUD TOUT FZ over 1e6", loads);
  run_case("COMB term copying 1e6", loads + "CHARG 2 COMB\n1 1.35\nFIN\n");
  run_case("budget exhausted", "FAIRE I = 1, 1E7 << FAIRE J = 1, 1E7 << N = 1 >> >>\n");
}
