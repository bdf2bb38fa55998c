// A stop asked by the host (Ctrl-C) ends a long conversion while the deck is lexed or interpreted,
// and a conversion without a pending stop gives the same deck as without a host.
#include <gtest/gtest.h>

#include <string>

#include "brq_model/interrupt.hpp"
#include "convert.hpp"

namespace {

using brq_st1::testing::convert;

int st1_checks = 0;
int st1_stop_at = 0;
bool st1_stop_when_counted() { return ++st1_checks == st1_stop_at; }

// Restores "no host" on every way out.
struct St1HostCheck {
  explicit St1HostCheck(int stop) {
    st1_checks = 0;
    st1_stop_at = stop;
    brq_model::set_interrupt_check(&st1_stop_when_counted);
  }
  ~St1HostCheck() { brq_model::set_interrupt_check(nullptr); }
};

std::string many_lines(int n) {
  std::string deck;
  for (int i = 1; i <= n; ++i) deck += "NOEUD " + std::to_string(i) + " " + std::to_string(i) + " 0 0\n";
  return deck;
}

TEST(ConversionInterrupt, AStopEndsLexingOrInterpretationAndOtherwiseChangesNothing) {
  // 20,000 lines of five tokens: the lexer asks the host about a hundred times, and stops at the
  // first yes; then the commands are run, and the interpreter asks too.
  const std::string long_text = many_lines(20000);
  const std::string long_loop = "FAIRE I=1,200000 << X = I >>";
  for (const auto& deck : {long_text, long_loop}) {
    const auto alone = convert(deck);
    ASSERT_TRUE(alone.deck) << alone.error;
    {
      const St1HostCheck host(3);
      EXPECT_THROW((void)brq_st1::driver::run_st1_str_inner(deck, ".", brq_st1::testing::spatiale_par(), false),
                   brq_model::Interrupted);
      EXPECT_EQ(st1_checks, 3);
    }
    const St1HostCheck never(0);
    const auto hosted = convert(deck);
    ASSERT_TRUE(hosted.deck) << hosted.error;
    EXPECT_GT(st1_checks, 100);
    EXPECT_EQ(hosted.model().nodes.size(), alone.model().nodes.size());
  }
}

}  // namespace
