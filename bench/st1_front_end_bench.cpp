// ST1 front end: include expansion and lexing of decks at the 64 MiB text bound, and a deck of
// 10,000 includes. Each case runs in a child process so that its peak memory is its own.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "brq_st1/driver.hpp"
#include "child_peak.hpp"

namespace {

using brq_st1::driver::front_end;
using brq_st1::driver::St1Par;
namespace fs = std::filesystem;

const std::size_t kCap = brq_st1::Limits{}.max_deck_bytes;

// Repeats `unit` while the text stays within the bound.
std::string fill(const std::string& unit) {
  std::string text;
  text.reserve(kCap);
  while (text.size() + unit.size() <= kCap) text += unit;
  return text;
}

const std::string kTypical =
    "# travee 3\n"
    "NOEUD 101 12.5 0 0.75\n"
    "BARRE 101 101 102 CARA 3\n"
    "pos = 2*l0+dx, 4, 1 A 9 PAS 2\n"
    "DIM v(12) w(3)\n"
    "CHARG 5 'poids propre' NOEUD 101 FZ -12.5E3\n"
    "SI (x > 1) ET (y <= 2.5D-3) << ECRIRE 'x'; v(3) = sin(pi/4)**2 >>\n";

// Builds the deck text and times the front end on it, in a child process.
void run_case(const char* name, const std::function<std::string()>& make_deck, const fs::path& base = ".") {
  run_in_child([&] {
    const std::string deck = make_deck();
    const auto t0 = std::chrono::steady_clock::now();
    const auto fe = front_end(deck, base, St1Par{"plane", 128});
    const std::size_t tokens = fe->toks().size();
    const std::size_t bytes = fe->input().size();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-26s %10zu bytes %10zu tokens %8.3f s %9.1f MiB/s", name, bytes, tokens, s,
                static_cast<double>(bytes) / (1 << 20) / s);
  });
}

}  // namespace

int main() {
  std::printf("%-26s %10s %10s\n", "case", "expanded", "tokens");
  run_case("typical text", [] { return fill(kTypical); });
  run_case("separators: line ends", [] { return std::string(kCap, '\n'); });
  run_case("separators: semicolons", [] { return fill(std::string(127, ';') + "\n"); });

  std::string pattern = (fs::temp_directory_path() / "st1-bench-XXXXXX").string();
  const fs::path dir(::mkdtemp(pattern.data()));
  std::ofstream(dir / "inc.st1") << kTypical;
  run_case("10,000 includes", [] {
    std::string deck;
    for (int i = 0; i < 10'000; ++i) deck += "LIRE 'inc.st1'\n";
    return deck;
  }, dir);
  fs::remove_all(dir);
}
