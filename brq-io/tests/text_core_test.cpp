// The text core: number grammars, the pretty JSON text, whole-file reads and replacements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "brq_io/io_error.hpp"
#include "brq_io/json_text.hpp"
#include "brq_io/number_read.hpp"
#include "brq_io/text_file.hpp"
#include "brq_testing/host_stop.hpp"

namespace {

using brq_io::NumberStatus;
namespace fs = std::filesystem;

TEST(NumberRead, YamlIntegerForms) {
  // Decimal integers may carry a sign and leading zeros ("010" reads as 10). Hex, octal (0o) and
  // binary take no sign, as "-0x1" fails. Whitespace, underscores, fractions and exponents are
  // malformed. The range is exactly int64, and 0x8000000000000000 is out of range rather than
  // wrapping.
  struct Case { const char* text; NumberStatus status; std::int64_t value; } cases[] = {
      {"0", NumberStatus::Ok, 0}, {"-12", NumberStatus::Ok, -12}, {"+7", NumberStatus::Ok, 7},
      {"010", NumberStatus::Ok, 10}, {"0x1F", NumberStatus::Ok, 31}, {"0o17", NumberStatus::Ok, 15},
      {"0b101", NumberStatus::Ok, 5}, {"9223372036854775807", NumberStatus::Ok, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", NumberStatus::Ok, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", NumberStatus::OutOfRange, 0}, {"0x8000000000000000", NumberStatus::OutOfRange, 0},
      {"0x", NumberStatus::Malformed, 0}, {"-0x1", NumberStatus::Malformed, 0}, {"1.0", NumberStatus::Malformed, 0},
      {"1e3", NumberStatus::Malformed, 0}, {"", NumberStatus::Malformed, 0}, {"12 ", NumberStatus::Malformed, 0},
      {"0b102", NumberStatus::Malformed, 0}, {"1_000", NumberStatus::Malformed, 0}};
  for (const auto& c : cases) {
    const auto r = brq_io::read_yaml_integer(c.text);
    EXPECT_EQ(r.status, c.status) << c.text;
    if (c.status == NumberStatus::Ok) {
      EXPECT_EQ(r.value, c.value) << c.text;
    }
  }
  // read_yaml_count is unsigned: "-1" gives Negative while "-0" reads as 0. Its range runs to the
  // uint64 maximum.
  EXPECT_EQ(brq_io::read_yaml_count("-1").status, NumberStatus::Negative);
  EXPECT_EQ(brq_io::read_yaml_count("-0").value, 0u);
  EXPECT_EQ(brq_io::read_yaml_count("18446744073709551615").value, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(brq_io::read_yaml_count("18446744073709551616").status, NumberStatus::OutOfRange);
}

TEST(NumberRead, YamlRealForms) {
  const double inf = std::numeric_limits<double>::infinity();
  // Underflow reads as 0 with status Ok, while overflow past the largest finite double is
  // OutOfRange. The mantissa digits count toward magnitude, so a long zero fraction underflows and
  // 33 leading digits with e300 overflow. The only infinity forms are .inf-style words in three
  // case styles; hex is read as an integer only.
  struct Case { const char* text; NumberStatus status; double value; } cases[] = {
      {"2", NumberStatus::Ok, 2.0}, {"-2.5e-3", NumberStatus::Ok, -2.5e-3}, {"+1E2", NumberStatus::Ok, 100.0},
      {".5", NumberStatus::Ok, 0.5}, {"5.", NumberStatus::Ok, 5.0}, {"0x10", NumberStatus::Ok, 16.0},
      {".inf", NumberStatus::Ok, inf}, {"-.Inf", NumberStatus::Ok, -inf}, {"+.INF", NumberStatus::Ok, inf},
      {"1e-400", NumberStatus::Ok, 0.0}, {"5e-324", NumberStatus::Ok, 5e-324},
      {"1.7976931348623157e308", NumberStatus::Ok, std::numeric_limits<double>::max()},
      {"0.000000000000000000000000001e-300", NumberStatus::Ok, 0.0},
      {"1e309", NumberStatus::OutOfRange, 0}, {"-1e309", NumberStatus::OutOfRange, 0},
      {"1.7976931348623159e308", NumberStatus::OutOfRange, 0},
      {"100000000000000000000000000000000e300", NumberStatus::OutOfRange, 0},
      {"1e", NumberStatus::Malformed, 0}, {"inf", NumberStatus::Malformed, 0}, {"nan", NumberStatus::Malformed, 0},
      {"-.nan", NumberStatus::Malformed, 0}, {".", NumberStatus::Malformed, 0}, {"1.2.3", NumberStatus::Malformed, 0},
      {"0x1p3", NumberStatus::Malformed, 0}, {" 1", NumberStatus::Malformed, 0}, {"1,5", NumberStatus::Malformed, 0}};
  for (const auto& c : cases) {
    const auto r = brq_io::read_yaml_real(c.text);
    EXPECT_EQ(r.status, c.status) << c.text;
    if (c.status == NumberStatus::Ok) {
      EXPECT_EQ(r.value, c.value) << c.text;
    }
  }
  // Underflow keeps the sign, so "-1e-400" gives negative zero.
  EXPECT_TRUE(std::signbit(brq_io::read_yaml_real("-1e-400").value));
  EXPECT_EQ(brq_io::read_yaml_real("-1e-400").status, NumberStatus::Ok);
  // ".NaN" reads as a NaN, whereas "nan" and "-.nan" are malformed.
  EXPECT_TRUE(std::isnan(brq_io::read_yaml_real(".NaN").value));
}

TEST(NumberRead, JsonGrammarComesBeforeConversion) {
  // These are all forms the YAML reader accepts or that strtod-style conversion would take. The
  // strict JSON grammar rejects them before any conversion.
  for (const char* bad : {".5", "5.", "+1", "01", "1e", "inf", "nan", "-", "1.e3", "0x10", "1E+"})
    EXPECT_EQ(brq_io::read_json_number(bad).status, NumberStatus::Malformed) << bad;
  EXPECT_EQ(brq_io::read_json_number("-0").value, 0.0);
  EXPECT_TRUE(std::signbit(brq_io::read_json_number("-0.0").value));
  EXPECT_EQ(brq_io::read_json_number("1E+16").value, 1e16);
  EXPECT_EQ(brq_io::read_json_number("1e-400").value, 0.0);
  EXPECT_EQ(brq_io::read_json_number("1e309").status, NumberStatus::OutOfRange);
}

TEST(JsonText, PrettyLayoutAndEscapes) {
  brq_io::Json doc = brq_io::Json::object();
  // Keys keep insertion order (b before a). -9007199254740993 lies beyond 2^53, so its exact
  // digits show that int64 values are not routed through double.
  doc.add("b", 1.0).add("a", std::int64_t{-9007199254740993}).add("u", std::uint64_t{18446744073709551615ULL});
  doc.add("empty", brq_io::Json::array()).add("none", brq_io::Json::object()).add("nan", std::nan(""));
  doc.add("list", brq_io::Json(brq_io::Json::Array{1e-6, true, nullptr, "q\"\\\n\t\x01\x1f é"}));
  EXPECT_EQ(brq_io::to_pretty_json(doc),
            "{\n"
            "  \"b\": 1.0,\n"
            "  \"a\": -9007199254740993,\n"
            "  \"u\": 18446744073709551615,\n"
            "  \"empty\": [],\n"
            "  \"none\": {},\n"
            "  \"nan\": null,\n"
            "  \"list\": [\n"
            "    1e-6,\n"
            "    true,\n"
            "    null,\n"
            "    \"q\\\"\\\\\\n\\t\\u0001\\u001f é\"\n"
            "  ]\n"
            "}");
  EXPECT_EQ(brq_io::json_string("\b\f\r"), "\"\\b\\f\\r\"");
}

class TextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of the test binary apart. The directory is
    // removed first in case a crashed run left it behind.
    dir = fs::temp_directory_path() / ("brq_io_text_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(TextFile, ReadFailuresNameThePathAndReason) {
  // Checks that every read failure has the Read kind and returns its message for comparison.
  auto failure = [](const std::string& p) {
    try {
      (void)brq_io::read_text_file(p);
    } catch (const brq_io::IoError& e) {
      EXPECT_EQ(e.kind(), brq_io::IoError::Kind::Read);
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(failure(path("missing.yaml")), "read error: " + path("missing.yaml") + ": No such file or directory");
  EXPECT_EQ(failure(dir.string()), "read error: " + dir.string() + ": Is a directory");
  // Neither has an end: reading them would not stop (a FIFO without a writer would not even open).
  ASSERT_EQ(::mkfifo(path("pipe.yaml").c_str(), 0600), 0);
  EXPECT_EQ(failure(path("pipe.yaml")), "read error: " + path("pipe.yaml") + ": not a regular file");
  EXPECT_EQ(failure("/dev/zero"), "read error: /dev/zero: not a regular file");
  brq_io::write_text_file(path("deck.yaml"), "option: plane\n");
  const std::string with_nul = path("deck.yaml") + std::string(1, '\0') + "x";
  // The embedded NUL is shown as \x00 followed by the rest of the path. Writing to such a path is
  // refused too.
  EXPECT_EQ(failure(with_nul), "read error: " + path("deck.yaml") + "\\x00x: embedded null byte");
  EXPECT_THROW(brq_io::write_text_file(with_nul, "text"), brq_io::IoError);
  brq_io::write_text_file(path("bad.yaml"), "option: plane\nname: é\xff\n");
  EXPECT_EQ(failure(path("bad.yaml")), "read error: " + path("bad.yaml") + ":2:8: invalid UTF-8");
  for (const char* bad : {"\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"})
    EXPECT_EQ(brq_io::first_invalid_utf8(std::string("ab") + bad), 2u) << bad;
  // Valid two-, three- and four-byte characters give npos.
  EXPECT_EQ(brq_io::first_invalid_utf8("é€𝄞"), std::string::npos);
}

// A stored snapshot of a large model is hundreds of megabytes: its read and its UTF-8 check each
// run for a good part of a second, and a stop at any of their looks for Ctrl-C ends the call.
TEST_F(TextFile, LongReadsLookForCtrlCAndStopAtEveryLook) {
  std::string text;
  // 2^20 repetitions of four bytes ("a", the two-byte é, "b") make 4 MiB.
  for (int i = 0; i < (1 << 20); ++i) text += "a\u00e9b";  // 4 MiB, two-byte characters among them
  brq_io::write_text_file(path("long.json"), text);
  EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)brq_io::read_text_file(path("long.json")); }, 64));
  EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)brq_io::first_invalid_utf8(text); }, 3));
}

TEST_F(TextFile, WriteReplacesThroughSymlinkAndKeepsPermissions) {
  const std::string target = path("target.json");
  brq_io::write_text_file(target, "old");
  ::chmod(target.c_str(), 0640);
  fs::create_symlink(target, path("link.json"));
  // Writing through the link replaces the target's content while the link stays a link and the
  // target keeps mode 0640.
  brq_io::write_text_file(path("link.json"), "new text");
  EXPECT_TRUE(fs::is_symlink(path("link.json")));
  EXPECT_EQ(brq_io::read_text_file(target), "new text");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Only the target and the link remain, so the temporary used for the replacement was removed or
  // renamed away.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);  // no temporary left
}

TEST_F(TextFile, WriteThroughDanglingAndChainedSymlinksKeepsTheLinks) {
  fs::create_directory(path("sub"));
  // The relative link target resolves against the link's own directory. Writing through the
  // two-link chain creates sub/new.json and leaves both links in place.
  fs::create_symlink("sub/new.json", path("dangling.json"));  // relative, target not yet written
  fs::create_symlink("dangling.json", path("chain.json"));
  brq_io::write_text_file(path("chain.json"), "first");
  EXPECT_TRUE(fs::is_symlink(path("chain.json")));
  EXPECT_TRUE(fs::is_symlink(path("dangling.json")));
  EXPECT_EQ(brq_io::read_text_file(path("sub/new.json")), "first");
}

TEST_F(TextFile, NewFileTakesTheUmaskAndLeavesItUnchanged) {
  const mode_t before = ::umask(027);
  brq_io::write_text_file(path("new.json"), "x");
  // Restoring the umask returns the value in force during the write. Seeing 027 there shows the
  // write left the process umask unchanged.
  const mode_t during = ::umask(before);
  struct stat info {};
  ASSERT_EQ(::stat(path("new.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(during, 027u);
}

TEST_F(TextFile, DeviceIsWrittenInPlaceNotReplaced) {
  struct stat before {};
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  ASSERT_TRUE(S_ISCHR(before.st_mode));
  brq_io::write_text_file("/dev/null", "discarded");
  struct stat after {};
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  // An unchanged device number after the write shows /dev/null is still the same character device,
  // not replaced by a regular file.
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_F(TextFile, FifoWithoutReaderFailsAtOnceAndWithReaderIsWritten) {
  const std::string pipe = path("pipe.json");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  try {
    brq_io::write_text_file(pipe, "lost");
    ADD_FAILURE() << "no error";
  } catch (const brq_io::IoError& e) {
    EXPECT_EQ(e.kind(), brq_io::IoError::Kind::Write);
    // No reader means the write fails at once with ENXIO instead of blocking.
    EXPECT_EQ(std::string(e.what()), "write error: " + pipe + ": No such device or address");
  }
  // Opening non-blocking lets the reader open without waiting for a writer.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  brq_io::write_text_file(pipe, "through the pipe");
  char buf[64] = {};
  // The message is 16 bytes with no terminator. buf starts zeroed, so the std::string built from
  // it ends after those bytes.
  EXPECT_EQ(::read(reader, buf, sizeof buf), 16);
  EXPECT_EQ(std::string(buf), "through the pipe");
  ::close(reader);
}

TEST_F(TextFile, FailedWriteLeavesTheOldFile) {
  const std::string target = path("keep.json");
  brq_io::write_text_file(target, "old");
  fs::create_directory(path("sub"));
  ::chmod(path("sub").c_str(), 0500);
  // The root user bypasses directory permission bits, so the write into the read-only directory is
  // only expected to fail for other users.
  const bool root_ignores_modes = ::access(path("sub").c_str(), W_OK) == 0;
  if (!root_ignores_modes) {
    EXPECT_THROW(brq_io::write_text_file(path("sub/x.json"), "data"), brq_io::IoError);
  }
  ::chmod(path("sub").c_str(), 0700);
  EXPECT_THROW(brq_io::write_text_file(path("missing_dir/x.json"), "data"), brq_io::IoError);
  // Neither failed write touched the existing file.
  EXPECT_EQ(brq_io::read_text_file(target), "old");
}

}  // namespace
