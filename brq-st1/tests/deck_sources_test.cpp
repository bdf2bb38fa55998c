/*
 * Checks how the driver reads a deck's sources: lenient decoding of raw bytes into text, parsing
 * of an st1.par settings file and the search for it up the parent directories, and reading a deck
 * file together with its base directory and the settings found near it. Files, nested directories
 * and FIFOs are placed under a TempTree, whose paths the tests build with its root and the /
 * operator. Failures are checked as DriverError, by its Io kind and by its exact message, which
 * names the path as it was passed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_st1/driver.hpp"
#include "temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using brq_st1::driver::decode_lenient;
using brq_st1::driver::DriverError;
using brq_st1::driver::read_lenient_deck;
using brq_st1::driver::St1Par;
using brq_st1::testing::TempTree;

// Each case pairs input bytes with the exact text decode_lenient must return. The line-end case
// shows that a CR LF pair becomes LF while a lone CR stays. The leading mark is dropped when the
// rest decodes, as in the second case, and kept as characters when it does not, as in the third.
TEST(LenientText, DecodingBomAndLineEnds) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"# caf\xE9\n", "# caf\xC3\xA9\n"},
      {"\xEF\xBB\xBFx\r\ny", "x\ny"},
      {"\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9"},  // not UTF-8: the mark stays as three characters
      {"a\rb\r\r\nc", "a\rb\r\nc"},
      {"\x80\x9F", "\xC2\x80\xC2\x9F"},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // an encoded surrogate is not UTF-8
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(decode_lenient(bytes), text);
}

// The table fixes the parser's rules. Keys and option values match in any case, and the value
// comes back lower-cased. The '=' may be left out, a line after #, an unknown value or a bare key
// changes nothing, and only the first word after the key counts. lmax keeps its last accepted
// value: 0 gives 1, while 200, a negative, a fraction or a number too large for the type leave the
// default 128.
TEST(St1ParFile, Parse) {
  struct Case {
    std::string text;
    std::string option;  // "<absent>" when none
    std::uint64_t lmax;
  };
  const std::vector<Case> cases{
      {"OPTION = Grill # comment\n", "grill", 128},
      {"option spatiale\r\n", "spatiale", 128},
      {"option = plane\noption = other\n", "plane", 128},
      {"option = other\n", "<absent>", 128},
      {"option =\n# option = grill\n", "<absent>", 128},
      {"option = grill extra words\n", "grill", 128},
      {"lmax = 0", "<absent>", 1},
      {"lmax = 200", "<absent>", 128},
      {"LMAX 80", "<absent>", 80},
      {"lmax=+72", "<absent>", 72},
      {"lmax = -5", "<absent>", 128},
      {"lmax = 12.5", "<absent>", 128},
      {"lmax = 99999999999999999999999", "<absent>", 128},
      {"lmax = 60\nlmax = 70\nother = 1\nlmax", "<absent>", 70},
  };
  for (const auto& c : cases) {
    const auto par = St1Par::parse(c.text);
    EXPECT_EQ(par.option.value_or("<absent>"), c.option) << c.text;
    EXPECT_EQ(par.lmax, c.lmax) << c.text;
  }
}

TEST(St1ParFile, SearchUpTheParents) {
  TempTree t;
  t.write("st1.par", "option = grill\n");
  fs::path deep = t.root();
  for (int i = 0; i < 17; ++i) deep /= brq_model::fmt("d{}", i);
  fs::create_directories(deep);
  // The file two levels up is found; the one 17 levels up is not.
  EXPECT_EQ(St1Par::load_from_dir(t / "d0/d1").option, "grill");
  EXPECT_FALSE(St1Par::load_from_dir(deep).option);
  // From d15 the root is 16 levels up and is still found, so the search reaches 16 parents and
  // stops before the 17th.
  EXPECT_EQ(St1Par::load_from_dir(deep.parent_path()).option, "grill");
  // When no file is found, lmax keeps its default of 128.
  EXPECT_EQ(St1Par::load_from_dir(deep).lmax, 128u);
}

// A directory or a FIFO that bears the settings file's name is not skipped: loading throws an Io
// error that names the full path.
TEST(St1ParFile, OnlyRegularFilesAreRead) {
  TempTree t;
  fs::create_directories(t / "a/st1.par");
  fs::create_directories(t / "b");
  // ASSERT ends the test if the FIFO can't be made, because the loop below depends on it.
  ASSERT_EQ(::mkfifo((t / "b/st1.par").c_str(), 0600), 0);
  for (const char* dir : {"a", "b"}) {
    try {
      St1Par::load_from_dir(t / dir);
      // FAIL returns from the test, so a call that does not throw ends the test at the first
      // directory.
      FAIL() << dir;
    } catch (const DriverError& e) {
      EXPECT_EQ(e.kind(), DriverError::Kind::Io);
      EXPECT_EQ(std::string(e.what()), "i/o error on " + (t / dir / "st1.par").string() + ": not a regular file");
    }
  }
}

// 2u << 20 is 2 MiB of '#', so the second lmax line lies past the first mebibyte. The expected 90
// shows that reading stops there, because with the whole file the last value, 20, would win.
TEST(St1ParFile, ReadUpToOneMebibyte) {
  TempTree t;
  t.write("st1.par", "lmax = 90\n" + std::string(2u << 20, '#') + "\nlmax = 20\n");
  EXPECT_EQ(St1Par::load_from_dir(t.root()).lmax, 90u);
}

// The deck's CR LF becomes LF, and base_dir is the deck's own directory. The st1.par one level up
// supplies lmax 100, and since that file sets no option, lenient reading gives plane.
TEST(LenientDeck, SourcesOfAFile) {
  TempTree t;
  t.write("proj/st1.par", "lmax = 100\n");
  const auto deck_path = t.write("proj/sub/deck.st1", "noeud 1 0 0 0\r\n");
  const auto deck = read_lenient_deck(deck_path.string());
  EXPECT_EQ(deck.text, "noeud 1 0 0 0\n");
  EXPECT_EQ(deck.base_dir, t / "proj/sub");
  EXPECT_EQ(deck.par.option, "plane");
  EXPECT_EQ(deck.par.lmax, 100u);
}

// Each message repeats the path as given, relative or absolute. A NUL in the name is written as \0
// in the message.
TEST(LenientDeck, ErrorsNameThePathAsPassed) {
  TempTree t;
  fs::create_directories(t / "dir");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"no/such/deck.st1", "i/o error on no/such/deck.st1: No such file or directory"},
      {(t / "dir").string(), "i/o error on " + (t / "dir").string() + ": not a regular file"},
      {(t / "fifo").string(), "i/o error on " + (t / "fifo").string() + ": not a regular file"},
      {"/dev/zero", "i/o error on /dev/zero: not a regular file"},
      {std::string("a\0b", 3), "i/o error on a\\0b: file name contains a NUL character"},
  };
  for (const auto& [path, expected] : cases) {
    try {
      read_lenient_deck(path);
      // ADD_FAILURE records the failure and goes on, so every case is tried even after one fails
      // to throw.
      ADD_FAILURE() << path;
    } catch (const DriverError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

// The parent comes from the path text alone. A trailing slash makes a/b/ name the directory b,
// giving a. a/.. gives a, a bare name or . gives the empty path, and / or the empty path has no
// parent.
TEST(LenientDeck, BaseDirectoryOfThePath) {
  const std::vector<std::pair<fs::path, std::optional<fs::path>>> cases{
      {"deck.st1", fs::path("")}, {"a/b/deck.st1", fs::path("a/b")}, {"a/b/", fs::path("a")},
      {"a/..", fs::path("a")},    {".", fs::path("")},                {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(brq_st1::driver::lexical_parent(path), parent) << path;
}

// With the working directory moved into the tree, both the bare deck name and the include it names
// resolve there.
TEST(LenientDeck, BareFileNameResolvesFromTheCurrentDirectory) {
  TempTree t;
  t.write("st1.par", "option = spatiale\n");
  t.write("deck.st1", "LIRE 'inc'\n");
  t.write("inc", "titre x\n");
  const auto cwd = fs::current_path();
  fs::current_path(t.root());
  const auto deck = read_lenient_deck("deck.st1");
  const auto fe = brq_st1::driver::front_end(deck.text, deck.base_dir, deck.par);
  fs::current_path(cwd);
  EXPECT_EQ(deck.par.option, "spatiale");
  // The front end's input starts with an option line made from st1.par, and the text of inc stands
  // where LIRE 'inc' was.
  EXPECT_EQ(fe->input(), "option spatiale\ntitre x\n");
}

}  // namespace
