/*
 * Tests how expand_includes replaces LIRE lines with the text of the files they name, using files
 * written into a fresh temporary tree for each test. Each case passes deck text and a base
 * directory, then compares the result with the expected text, or with the DriverError message that
 * expanded_or_error turns into an "error: " string. The cases cover parsing of the LIRE line,
 * nesting and cycles, keeping included paths inside the deck directory, and the Limits bounds on
 * depth, include count and expanded size. Two tests also time CPU use, to check that refused
 * inputs stop early.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_st1/driver.hpp"
#include "temp_tree.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

namespace fs = std::filesystem;
using brq_model::fmt;
using brq_st1::driver::DriverError;
using brq_st1::driver::expand_includes;
using brq_st1::testing::TempTree;

// Folds success and failure into one string, so each table row compares a single value. Only
// DriverError is caught, so any other exception fails the test. A defaulted Limits gives the
// bounds the later tests expect: 16 levels, 10000 includes and 67108864 bytes.
std::string expanded_or_error(std::string_view text, const fs::path& base, const brq_st1::Limits& limits = {}) {
  try {
    return expand_includes(text, base, limits);
  } catch (const DriverError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(Includes, LinesReplacedByExpandedFiles) {
  TempTree t;
  // The table shows that an included file always ends with a line feed in the result, even when it
  // lacks one like this file, and that the empty file below becomes a single empty line.
  t.write("a.st1", "A1\nA2");      // no final LF
  t.write("empty.st1", "");
  // A file named like the CONSOLE keyword: only the quoted form reads it, while unquoted LIRE
  // CONSOLE lines drop out of the text.
  t.write("console", "C\n");
  t.write("sub/n.st1", "LIRE 'm.st1'\n");
  t.write("sub/m.st1", "M\n");
  // Each pair holds deck text and its expected result. LIRE is matched in any case after leading
  // blanks, and words after the quoted name are ignored. LIRE glued to its quote stays ordinary
  // text, and a file may be included twice. A nested name resolves against the including file's
  // directory, as sub/n.st1 reaching sub/m.st1 shows. The CR row echoes the line with its CR kept.
  // The NUL row passes the length 16 because the literal would otherwise end at the embedded NUL.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"x\nLIRE 'a.st1'\ny\n", "x\nA1\nA2\ny\n"},
      {"  lire 'a.st1' trailing words\n", "A1\nA2\n"},
      {"LIRE 'empty.st1'\nz", "\nz"},
      {"LIRE CONSOLE\nq\n", "q\n"},
      {"\tLire   Console extra\n", ""},
      {"LIRE 'console'\n", "C\n"},
      {"LIRE'a.st1'\n", "LIRE'a.st1'\n"},
      {"LIRE 'a.st1'\nLIRE 'a.st1'\n", "A1\nA2\nA1\nA2\n"},
      {"LIRE 'sub/n.st1'", "M\n"},
      {"LIRE 'sub/../a.st1'", "A1\nA2\n"},
      {"LIRE '" + (t / "a.st1").string() + "'", "A1\nA2\n"},
      {"LIRE x\n", "error: malformed LIRE: expected a quoted filename: LIRE x"},
      {"  LIRE\r\n", "error: malformed LIRE: expected a quoted filename:   LIRE\r"},
      {"LIRE 'open\n", "error: malformed LIRE: expected a quoted filename: LIRE 'open"},
      {"LIRE \"a.st1\"\n", "error: malformed LIRE: expected a quoted filename: LIRE \"a.st1\""},
      {"LIRE ''\n", "error: malformed LIRE: empty filename"},
      {std::string("LIRE 'a.st1\0x'\n", 16), "error: malformed LIRE: file name contains a NUL character"},
      {"LIRE 'missing.st1'", "error: i/o error on " + (t / "missing.st1").string() + ": No such file or directory"},
  };
  // The deck text is streamed with any failure, so the failing row is named.
  for (const auto& [text, expected] : cases) EXPECT_EQ(expanded_or_error(text, t.root()), expected) << text;
}

TEST(Includes, CyclesAndDepth) {
  TempTree t;
  // A file that includes itself is reported as a cycle that names the file.
  t.write("self.st1", "LIRE 'self.st1'\n");
  EXPECT_EQ(expanded_or_error("LIRE 'self.st1'", t.root()),
            "error: LIRE cycle through " + (t / "self.st1").string());
  // A chain deck -> f1 -> ... -> f16 expands; one more level fails.
  for (int i = 1; i <= 17; ++i) t.write(fmt("f{}", i), fmt("LIRE 'f{}'\n", i + 1));
  // Overwrites the include of f18 that the loop wrote, so the chain ends here.
  t.write("f17", "end\n");
  // Cutting the chain at f16 leaves sixteen nested files, f1 to f16, which still expands.
  t.write("f16", "leaf\n");
  EXPECT_EQ(expanded_or_error("LIRE 'f1'", t.root()), "leaf\n");
  // Making f16 include f17 adds a seventeenth level, and the error names the file that would go
  // past 16.
  t.write("f16", "LIRE 'f17'\n");
  EXPECT_EQ(expanded_or_error("LIRE 'f1'", t.root()), "error: LIRE nested deeper than 16: " + (t / "f17").string());
}

TEST(Includes, ConfinedToTheDeckTree) {
  TempTree t;
  t.write("out.txt", "secret\n");
  t.write("outdir/f", "secret\n");
  t.write("deck/y", "Y\n");
  t.write("deck/sub/z", "Z\n");
  const fs::path deck = t / "deck";
  // Links are judged by where they lead, while messages keep the spelled path. A link to a file or
  // a directory outside deck is refused, and link_in, which stays inside, is followed.
  fs::create_symlink(t / "out.txt", deck / "link_out");
  fs::create_symlink(t / "outdir", deck / "dir_out");
  fs::create_symlink(deck / "y", deck / "link_in");
  // /dev/zero lies outside the deck and has no end, so it must be refused before any read for the
  // CPU check below to hold.
  fs::create_symlink("/dev/zero", deck / "zero");
  // A FIFO inside the deck is expected to fail as not a regular file rather than be opened.
  ASSERT_EQ(::mkfifo((deck / "fifo").c_str(), 0600), 0);
  // Messages join the spelled name to the deck directory and add this suffix.
  const std::string outside = " is outside the deck directory " + deck.string();
  const std::vector<std::pair<std::string, std::string>> cases{
      {"LIRE '../out.txt'", "error: LIRE " + (deck / "../out.txt").string() + outside},
      {"LIRE '" + (t / "out.txt").string() + "'", "error: LIRE " + (t / "out.txt").string() + outside},
      {"LIRE 'link_out'", "error: LIRE " + (deck / "link_out").string() + outside},
      {"LIRE 'dir_out/f'", "error: LIRE " + (deck / "dir_out/f").string() + outside},
      {"LIRE 'zero'", "error: LIRE " + (deck / "zero").string() + outside},
      {"LIRE '/dev/zero'", "error: LIRE /dev/zero" + outside},
      {"LIRE 'sub/../../out.txt'", "error: LIRE " + (deck / "sub/../../out.txt").string() + outside},
      {"LIRE 'fifo'", "error: LIRE " + (deck / "fifo").string() + " is not a regular file"},
      {"LIRE 'sub'", "error: LIRE " + (deck / "sub").string() + " is not a regular file"},
      {"LIRE 'sub/../y'", "Y\n"},
      {"LIRE 'link_in'", "Y\n"},
      {"LIRE '" + (deck / "sub/z").string() + "'", "Z\n"},
  };
  const brq_testing::CpuStopwatch cpu;  // reading /dev/zero would spend it
  for (const auto& [text, expected] : cases) EXPECT_EQ(expanded_or_error(text, deck), expected) << text;
  EXPECT_LT(cpu.seconds(), 1.0);
}

// The inner file sits in deck/sub, so ../../ from there reaches the parent of deck. The bound
// stays the top deck directory, not the including file's own.
TEST(Includes, NestedIncludeCannotClimbOutThroughItsOwnDirectory) {
  TempTree t;
  t.write("out.txt", "secret\n");
  t.write("deck/sub/inner", "LIRE '../../out.txt'\n");
  EXPECT_EQ(expanded_or_error("LIRE 'sub/inner'", t / "deck"),
            "error: LIRE " + (t / "deck/sub/../../out.txt").string() + " is outside the deck directory " +
                (t / "deck").string());
}

// A NUL in the base directory is only noticed when a LIRE line needs a path built from it. Text
// with no include comes back unchanged.
TEST(Includes, NulInBaseDirectory) {
  EXPECT_EQ(expanded_or_error("LIRE 'a'", fs::path(std::string("dir\0x", 5))),
            "error: malformed LIRE: file name contains a NUL character");
  EXPECT_EQ(expanded_or_error("no include\n", fs::path(std::string("dir\0x", 5))), "no include\n");
}

TEST(Includes, DoublingTreeStopsAtTheIncludeBound) {
  TempTree t;
  // Sixteen doubling levels (the deck and d0 .. d14) would make 65,536 copies of the leaf d15.
  for (int i = 0; i < 15; ++i)
    t.write(fmt("d{}", i), fmt("LIRE 'd{}'\nLIRE 'd{}'\n", i + 1, i + 1));
  // Each level includes the next one twice, so the number of includes doubles per level, and the
  // 10000 bound is reached long before the leaf copies are.
  t.write("d15", "leaf\n");
  const brq_testing::CpuStopwatch cpu;
  EXPECT_EQ(expanded_or_error("LIRE 'd0'\nLIRE 'd0'\n", t.root()), "error: more than 10000 LIRE includes");
  // The CPU bound checks that counting includes stops the expansion early.
  EXPECT_LT(cpu.seconds(), 5.0);
}

TEST(Includes, TextSizeBound) {
  TempTree t;
  // The bound is lowered to 1000 bytes so that small files can reach it.
  const brq_st1::Limits limits{.max_deck_bytes = 1000};
  t.write("big", std::string(1001, 'x'));
  // Each copy is 601 bytes: one include fits, and the second takes the text past 1000.
  t.write("half", std::string(600, 'x') + "\n");
  const std::string too_large = "error: deck text exceeds 1000 bytes after LIRE expansion";
  EXPECT_EQ(expanded_or_error("LIRE 'big'", t.root(), limits), too_large);
  EXPECT_EQ(expanded_or_error("LIRE 'half'\nLIRE 'half'\n", t.root(), limits), too_large);
  // Plain text with no include is bounded too. At 1001 bytes it fails and at exactly 1000 it
  // passes, so the bound is inclusive.
  EXPECT_EQ(expanded_or_error(std::string(1001, 'y'), t.root(), limits), too_large);
  EXPECT_EQ(expanded_or_error(std::string(1000, 'y'), t.root(), limits).size(), 1000u);
  // 600 bytes of ISO-8859-1 make 1200 bytes of text: refused when read, before the include at
  // its top is opened, so a chain of such files never holds more than the bound per level.
  t.write("wide", "LIRE 'missing'\n" + std::string(600, '\xE9'));
  EXPECT_EQ(expanded_or_error("LIRE 'wide'", t.root(), limits), too_large);
  // LIRE CONSOLE lines vanish from the text but still count: otherwise ten thousand includes of
  // a file full of them would read for hours while the text stays empty.
  std::string consoles;
  // Each "LIRE CONSOLE\n" line is 13 bytes, so forty make 520. One copy fits under 1000 and leaves
  // only the newline of the include, while two copies count 1040 and fail.
  for (int i = 0; i < 40; ++i) consoles += "LIRE CONSOLE\n";
  t.write("consoles", consoles);
  EXPECT_EQ(expanded_or_error("LIRE 'consoles'\n", t.root(), limits), "\n");
  EXPECT_EQ(expanded_or_error("LIRE 'consoles'\nLIRE 'consoles'\n", t.root(), limits), too_large);
}

TEST(Includes, SixtyFiveMebibyteDeckFailsAtTheDefaultBound) {
  TempTree t;
  // 65 MiB is one mebibyte over the default bound of 67108864 bytes (64 MiB). It fails both as
  // direct text and through an include.
  const std::string big((65u << 20), 'x');
  t.write("big", big);
  const std::string too_large = "error: deck text exceeds 67108864 bytes after LIRE expansion";
  EXPECT_EQ(expanded_or_error(big, t.root()), too_large);
  EXPECT_EQ(expanded_or_error("LIRE 'big'", t.root()), too_large);
}

}  // namespace
