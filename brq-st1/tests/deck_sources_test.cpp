#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "brq_st1/driver.hpp"
#include "temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using brq_st1::driver::decode_lenient;
using brq_st1::driver::DriverError;
using brq_st1::driver::read_lenient_deck;
using brq_st1::driver::St1Par;
using brq_st1::testing::TempTree;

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

TEST(St1ParFile, Parse) {
  const auto option_of = [](std::string_view text) { return St1Par::parse(text).option.value_or("<absent>"); };
  const auto lmax_of = [](std::string_view text) { return St1Par::parse(text).lmax; };
  EXPECT_EQ(option_of("OPTION = Grill # comment\n"), "grill");
  EXPECT_EQ(option_of("option spatiale\r\n"), "spatiale");
  EXPECT_EQ(option_of("option = plane\noption = other\n"), "plane");
  EXPECT_EQ(option_of("option = other\n"), "<absent>");
  EXPECT_EQ(option_of("option =\n# option = grill\n"), "<absent>");
  EXPECT_EQ(option_of("option = grill extra words\n"), "grill");
  EXPECT_EQ(lmax_of("lmax = 0"), 1u);
  EXPECT_EQ(lmax_of("lmax = 200"), 128u);
  EXPECT_EQ(lmax_of("LMAX 80"), 80u);
  EXPECT_EQ(lmax_of("lmax=+72"), 72u);
  EXPECT_EQ(lmax_of("lmax = -5"), 128u);
  EXPECT_EQ(lmax_of("lmax = 12.5"), 128u);
  EXPECT_EQ(lmax_of("lmax = 99999999999999999999999"), 128u);
  EXPECT_EQ(lmax_of("lmax = 60\nlmax = 70\nother = 1\nlmax"), 70u);
}

TEST(St1ParFile, SearchUpTheParents) {
  TempTree t;
  t.write("st1.par", "option = grill\n");
  fs::path deep = t.root();
  for (int i = 0; i < 17; ++i) deep /= "d" + std::to_string(i);
  fs::create_directories(deep);
  // The file two levels up is found; the one 17 levels up is not.
  EXPECT_EQ(St1Par::load_from_dir(t / "d0/d1").option, "grill");
  EXPECT_FALSE(St1Par::load_from_dir(deep).option);
  EXPECT_EQ(St1Par::load_from_dir(deep.parent_path()).option, "grill");
  EXPECT_EQ(St1Par::load_from_dir(deep).lmax, 128u);
}

TEST(St1ParFile, OnlyRegularFilesAreRead) {
  TempTree t;
  fs::create_directories(t / "a/st1.par");
  fs::create_directories(t / "b");
  ASSERT_EQ(::mkfifo((t / "b/st1.par").c_str(), 0600), 0);
  for (const char* dir : {"a", "b"}) {
    try {
      St1Par::load_from_dir(t / dir);
      FAIL() << dir;
    } catch (const DriverError& e) {
      EXPECT_EQ(e.kind(), DriverError::Kind::Io);
      EXPECT_EQ(std::string(e.what()), "i/o error on " + (t / dir / "st1.par").string() + ": not a regular file");
    }
  }
}

TEST(St1ParFile, ReadUpToOneMebibyte) {
  TempTree t;
  t.write("st1.par", "lmax = 90\n" + std::string(2u << 20, '#') + "\nlmax = 20\n");
  EXPECT_EQ(St1Par::load_from_dir(t.root()).lmax, 90u);
}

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
      ADD_FAILURE() << path;
    } catch (const DriverError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

TEST(LenientDeck, BaseDirectoryOfThePath) {
  using brq_st1::driver::lexical_parent;
  EXPECT_EQ(lexical_parent("deck.st1"), fs::path(""));
  EXPECT_EQ(lexical_parent("a/b/deck.st1"), fs::path("a/b"));
  EXPECT_EQ(lexical_parent("a/b/"), fs::path("a"));
  EXPECT_EQ(lexical_parent("."), fs::path(""));
  EXPECT_FALSE(lexical_parent("/"));
  EXPECT_FALSE(lexical_parent(""));
}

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
  EXPECT_EQ(fe->input(), "option spatiale\ntitre x\n");
}

}  // namespace
