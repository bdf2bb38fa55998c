// Writing staging snapshots: the exact layout, the number forms, the states the format cannot
// hold, the round trip of every record kind, and the file written in one piece.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "brq_io/snapshot.hpp"
#include "brq_io/text_file.hpp"
#include "io_failure.hpp"
#include "snapshot_fixtures.hpp"

namespace {

using namespace snapshot_fixtures;
using brq_io::Provenance;

// The provenance that the minimal expected text was written with; the layout test compares against
// it byte for byte.
const Provenance kStamp{"brq-py 1.2.1", "S1"};

TEST(SnapshotWrite, SmallestStateHasTheWholeDocumentLayout) {
  EXPECT_EQ(brq_io::snapshot_to_json(minimal_state(), kStamp), kMinimalText);
}

TEST(SnapshotWrite, NumberFormsAndLargeFingerprintsReadBackExactly) {
  // 2^53 + 1 = 9007199254740993 is the first integer a double cannot hold. The fingerprint must
  // therefore be written and read as an integer, not through a double. The concrete fingerprint
  // takes the largest 64-bit value for the same reason.
  const std::uint64_t above_2_53 = (std::uint64_t{1} << 53) + 1;
  struct Case {
    double value;
    const char* text;
  };
  // Each value is written in the fewest digits that read back to the same double. For example, 0.1
  // + 0.2 needs seventeen digits, 0.30000000000000004. Whole values keep ".0", plain notation
  // holds from 0.00001 up to 1e15, and outside that an exponent is used: 1e-6 and 1e+16.
  for (const Case& c : {Case{2.0, "2.0"}, Case{0.00001, "0.00001"}, Case{1e-6, "1e-6"}, Case{1e16, "1e+16"},
                        Case{-0.0, "-0.0"}, Case{1e15, "1000000000000000.0"}, Case{2.5e-7, "2.5e-7"},
                        Case{0.1 + 0.2, "0.30000000000000004"}}) {
    ph::PhasingSnapshot s = minimal_state();
    s.date = c.value;
    s.model_fingerprint = above_2_53;
    s.concrete_fingerprint = std::numeric_limits<std::uint64_t>::max();
    const std::string text = brq_io::snapshot_to_json(s, kStamp);
    // The search includes the line's leading indentation and its trailing ",\n", so the whole
    // number token must match, not only a prefix of it.
    EXPECT_NE(text.find(std::string("\n  \"date\": ") + c.text + ",\n"), std::string::npos) << c.text;
    EXPECT_NE(text.find("\"model_fingerprint\": 9007199254740993,"), std::string::npos);
    EXPECT_NE(text.find("\"concrete_fingerprint\": 18446744073709551615,"), std::string::npos);
    const brq_io::SnapshotRead back = brq_io::snapshot_from_json(text);
    EXPECT_EQ(back.snapshot.model_fingerprint, above_2_53);
    EXPECT_EQ(back.snapshot.concrete_fingerprint, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(back.snapshot.date, c.value) << c.text;
    // -0.0 compares equal to 0.0, so the sign bit is checked on its own.
    EXPECT_EQ(std::signbit(back.snapshot.date), std::signbit(c.value)) << c.text;
  }
}

TEST(SnapshotWrite, EveryRecordKindRoundTripsToTheSameStateAndBytes) {
  const ph::PhasingSnapshot state = rich_state();
  // A note with a line feed and the control byte 0x01, to check the string escapes.
  const std::string text = brq_io::snapshot_to_json(state, {"g", "line\nbreak \x01"});
  const brq_io::SnapshotRead back = brq_io::snapshot_from_json(text);
  EXPECT_EQ(back.snapshot, state);
  EXPECT_EQ(back.provenance, (Provenance{"g", "line\nbreak \x01"}));
  // Writing the read state again gives the same bytes, so the reader loses nothing the writer puts
  // down.
  EXPECT_EQ(brq_io::snapshot_to_json(back.snapshot, back.provenance), text);
  EXPECT_EQ(brq_io::snapshot_to_json(state, {"g", "line\nbreak \x01"}), text);  // deterministic

  EXPECT_NE(text.find(R"("note": "line\nbreak \u0001")"), std::string::npos);
  EXPECT_NE(text.find(R"("label": "after \"clavage\"\t2")"), std::string::npos);
  EXPECT_NE(text.find(R"("rule": "pcp_compat_plain_copy")"), std::string::npos);
  EXPECT_NE(text.find(R"("from": null)"), std::string::npos);
  EXPECT_NE(text.find(R"("relaxation": null)"), std::string::npos);
  EXPECT_NE(text.find(R"("relaxation": "class2_low_relaxation")"), std::string::npos);
  EXPECT_NE(text.find(R"("law": "bilineaire")"), std::string::npos);
  // The post-tensioned tendon's losses end without a pretension key.
  EXPECT_NE(text.find("\"bonded\": false\n      }"), std::string::npos);
}

// Concentrated, part-length and cubic loads along a bar and the deformations imposed between its
// ends: kept when present, and documents without them keep the nine-member bar record.
TEST(SnapshotWrite, LoadsAndDeformationsBetweenTheEndsAreWrittenOnlyWhereABarCarriesThem) {
  ph::PhasingSnapshot state = minimal_state();
  // Without loads between the ends, the bar keeps the nine-member record.
  state.acc = two_node_state(1.0, false);
  // The ledgers are copied from the plain state before `acc` takes its loads, so only `acc`
  // carries them. The last two checks rely on this.
  state.ledger_g = state.ledger_po = state.ledger_dp = state.acc;
  const std::string plain = brq_io::snapshot_to_json(state, kStamp);
  EXPECT_EQ(plain.find("local_loads"), std::string::npos);
  EXPECT_EQ(plain.find("imposed"), std::string::npos);

  state.acc = two_node_state(1.0, true);
  const std::string text = brq_io::snapshot_to_json(state, kStamp);
  const std::string point = R"(
        "local_loads": [
          {
            "point": {
              "at": 0.3,
              "force": [
                0.0,
                -10.0,
                0.0
              ]
            }
          },
          {
            "patch": {)";
  EXPECT_NE(text.find(point), std::string::npos);
  const std::string dislocation = R"(
          {
            "dislocation": {
              "at": 0.4,
              "jump": [
                0.0,
                0.0,
                0.0001,
                0.0,
                0.0,
                -0.00002
              ]
            }
          }
        ])";
  EXPECT_NE(text.find(dislocation), std::string::npos);
  const brq_io::SnapshotRead back = brq_io::snapshot_from_json(text);
  EXPECT_EQ(back.snapshot.acc.bar_forces.at(0).local_loads, state.acc.bar_forces[0].local_loads);
  EXPECT_EQ(back.snapshot.acc.bar_forces.at(0).imposed, state.acc.bar_forces[0].imposed);
  // A ledger whose bar has no local loads or imposed deformations reads back with both lists
  // empty.
  EXPECT_TRUE(back.snapshot.ledger_g.bar_forces.at(0).local_loads.empty());
  EXPECT_TRUE(back.snapshot.ledger_g.bar_forces.at(0).imposed.empty());
}

TEST(SnapshotWrite, StatesTheFormatCannotHoldAreRefusedBeforeAnyText) {
  // Each refusal gives one of these fixed messages, so the cases hold references rather than
  // copies.
  const std::string& non_finite = kNonFiniteRefusal;
  const std::string& not_rigid = kNotRigidRefusal;
  // What the reader would refuse: finite values whose reads along the bar pass the largest double
  // or come within a factor 16 of it.
  const std::string moment_read = reads_past_refusal("acc", "f_local");
  // The messages name where the refused value sits: `f_local` of `acc`, or the local loads of the
  // second etat.
  const std::string point_load_read = reads_past_refusal("etats[1]", "local_loads");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double largest = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    void (*spoil)(ph::PhasingSnapshot&, double);
    double value;
    const std::string& message;
  };
  // Every case is run through both the writer and the standalone check, and both must give the
  // same message. Cases with two faults show the order of the checks: the non-finite scan first,
  // then the support overrides, then the reads along the bar.
  const Case cases[] = {
      {"shr_prev", [](ph::PhasingSnapshot& s, double v) { s.shr_prev = v; }, nan, non_finite},
      {"bar t0", [](ph::PhasingSnapshot& s, double v) { s.bar_t0[1].second = v; }, -inf, non_finite},
      {"one etat reaction", [](ph::PhasingSnapshot& s, double v) { s.etats[1].second.edit().reactions[7] = v; }, nan,
       non_finite},
      {"last cable l0", [](ph::PhasingSnapshot& s, double v) { s.active_cables.back().second = v; }, inf, non_finite},
      {"pretension l_bt",
       [](ph::PhasingSnapshot& s, double v) { s.live_tendons[1].losses.pretension->l_bt = v; }, nan, non_finite},
      {"pretension offset",
       [](ph::PhasingSnapshot& s, double v) { s.live_tendons[1].losses.pretension->extremity_offset = v; }, inf,
       non_finite},
      {"bilinear lg1",
       [](ph::PhasingSnapshot& s, double v) {
         std::get<brq_model::prestress::BondLaw::Bilineaire>(s.live_tendons[1].losses.pretension->law.form).lg1 = v;
       },
       nan, non_finite},
      {"point load force",
       [](ph::PhasingSnapshot& s, double v) {
         std::get<brq_analysis::BarPointLoad>(s.acc.bar_forces[0].local_loads[0]).force[1] = v;
       },
       nan, non_finite},
      {"patch abscissa",
       [](ph::PhasingSnapshot& s, double v) {
         std::get<brq_analysis::BarPatchLoad>(s.ledger_g.bar_forces[0].local_loads[1]).x2 = v;
       },
       inf, non_finite},
      {"cubic density",
       [](ph::PhasingSnapshot& s, double v) {
         std::get<brq_analysis::BarCubicLoad>(s.etats[1].second.edit().bar_forces[0].local_loads[2]).density[3][3] = v;
       },
       nan, non_finite},
      {"imposed curvature",
       [](ph::PhasingSnapshot& s, double v) {
         std::get<brq_analysis::BarImposedStrain>(s.ledger_g.bar_forces[0].imposed[0]).strain[2][1] = v;
       },
       nan, non_finite},
      {"dislocation position",
       [](ph::PhasingSnapshot& s, double v) { std::get<brq_analysis::BarDislocation>(s.acc.bar_forces[0].imposed[1]).at = v; },
       -inf, non_finite},
      {"placement offset", [](ph::PhasingSnapshot& s, double v) { s.placements[1].offset[5] = v; }, inf, non_finite},
      {"locked end force", [](ph::PhasingSnapshot& s, double v) { s.section_stages[0].locked_f_local[11] = v; }, nan,
       non_finite},
      {"override with an angle", [](ph::PhasingSnapshot& s, double v) { s.support_overrides[0].rot_alpha = v; }, 0.0,
       not_rigid},
      {"elastic override",
       [](ph::PhasingSnapshot& s, double) { s.support_overrides[0].kind = brq_model::SupportElasticDiag{}; }, 0.0,
       not_rigid},
      {"both faults: the scan comes first",
       [](ph::PhasingSnapshot& s, double v) {
         s.support_overrides[0].rot_alpha = 0.5;
         s.ledger_dp.u_full[0] = v;
       },
       nan, non_finite},
      {"end moment within a factor 16 of the largest double",
       [](ph::PhasingSnapshot& s, double v) { s.acc.bar_forces[0].f_local[5] = v; }, largest / 8, moment_read},
      {"point load whose moment over the bar passes it",
       [](ph::PhasingSnapshot& s, double v) {
         std::get<brq_analysis::BarPointLoad>(s.etats[1].second.edit().bar_forces[0].local_loads[0]).force[1] = v;
       },
       largest / 4, point_load_read},
      {"reads and a non-finite value: the scan comes first",
       [](ph::PhasingSnapshot& s, double v) {
         s.acc.bar_forces[0].f_local[5] = v;
         s.ledger_dp.u_full[0] = std::numeric_limits<double>::quiet_NaN();
       },
       largest / 8, non_finite},
      {"reads and an override with an angle: the override comes first",
       [](ph::PhasingSnapshot& s, double v) {
         s.acc.bar_forces[0].f_local[5] = v;
         s.support_overrides[0].rot_alpha = 0.5;
       },
       largest / 8, not_rigid},
  };
  for (const Case& c : cases) {
    ph::PhasingSnapshot state = rich_state();
    c.spoil(state, c.value);
    EXPECT_EQ(io_failure([&] { (void)brq_io::snapshot_to_json(state, kStamp); }), c.message) << c.what;
    EXPECT_EQ(io_failure([&] { brq_io::check_snapshot_writable(state); }), c.message) << c.what;
  }
  // Just below, the same moment is written, and reads back.
  ph::PhasingSnapshot state = rich_state();
  // largest / 32 is outside the factor 16, so this moment is written and reads back equal.
  state.acc.bar_forces[0].f_local[5] = largest / 32;
  EXPECT_EQ(brq_io::snapshot_from_json(brq_io::snapshot_to_json(state, kStamp)).snapshot, state);
  // Integers are not scanned, and a finite state passes.
  EXPECT_TRUE(brq_io::check_snapshot_finite(rich_state()));
}

TEST(SnapshotWrite, PretensionWordsAndTheLawsWithoutBreakpoint) {
  using brq_model::prestress::BondLaw;
  struct Case {
    BondLaw law;
    brq_model::prestress::BenchState bench;
    const char* text;
  };
  // For the two laws without a breakpoint, `lg1` and `alpha` are written as 0.0. Both bench state
  // words are covered.
  for (const Case& c :
       {Case{{BondLaw::Lineaire{}}, brq_model::prestress::BenchState::OnBench,
             R"("state": "on_bench",
          "law": "lineaire",
          "lg1": 0.0,
          "alpha": 0.0,)"},
        Case{{BondLaw::Parabol{}}, brq_model::prestress::BenchState::Transferred, R"("state": "transferred",
          "law": "parabol",
          "lg1": 0.0,
          "alpha": 0.0,)"}}) {
    ph::PhasingSnapshot state = rich_state();
    state.live_tendons[1].losses.pretension->law = c.law;
    state.live_tendons[1].losses.pretension->state = c.bench;
    const std::string text = brq_io::snapshot_to_json(state, kStamp);
    EXPECT_NE(text.find(c.text), std::string::npos) << c.text;
    EXPECT_EQ(brq_io::snapshot_from_json(text).snapshot, state);
  }
}

class SnapshotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test, named after the test, under the system temporary directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("brq_snapshot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers from an earlier run are removed before the directory is made anew.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Owner permissions are restored first, because one test removes write permission and the
    // removal would otherwise fail.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(SnapshotFile, ReadingTheWrittenFileGivesTheSameStateAndBytes) {
  const ph::PhasingSnapshot state = rich_state();
  brq_io::write_snapshot(path("s.json"), state, kStamp);
  const std::string text = brq_io::read_text_file(path("s.json"));
  // The file holds exactly the text that snapshot_to_json gives for the same state and provenance.
  EXPECT_EQ(text, brq_io::snapshot_to_json(state, kStamp));
  const brq_io::SnapshotRead back = brq_io::read_snapshot(path("s.json"));
  EXPECT_EQ(back.snapshot, state);
  EXPECT_EQ(brq_io::snapshot_to_json(back.snapshot, back.provenance), text);
}

// The file is replaced in one piece: neither a refused state nor a failing write touches it.
TEST_F(SnapshotFile, AFailedWriteLeavesTheOldFileIntact) {
  // This file must outlive every failed write below, so its content is compared with kMinimalText
  // after each failure.
  brq_io::write_snapshot(path("s.json"), minimal_state(), kStamp);
  ph::PhasingSnapshot bad = rich_state();
  bad.date = std::numeric_limits<double>::quiet_NaN();
  // The NaN date is refused before anything is written, so the old file is not opened for writing.
  EXPECT_THROW(brq_io::write_snapshot(path("s.json"), bad, kStamp), brq_io::IoError);
  EXPECT_EQ(brq_io::read_text_file(path("s.json")), kMinimalText);

  // A directory that takes no new entry: the temporary file cannot be made, the old file stays.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  if (::access(dir_.c_str(), W_OK) != 0) {  // root ignores the mode
    const std::string message = io_failure([&] { brq_io::write_snapshot(path("s.json"), rich_state(), kStamp); });
    EXPECT_EQ(message.rfind("write error: ", 0), 0u) << message;
  }
  // Permission is given back before the file is read and before the missing-directory case.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_EQ(brq_io::read_text_file(path("s.json")), kMinimalText);
  // A parent directory that does not exist gives the system's error text after the path.
  const std::string missing = io_failure([&] { brq_io::write_snapshot(path("no/dir/s.json"), minimal_state(), kStamp); });
  EXPECT_EQ(missing, "write error: " + path("no/dir/s.json") + ": No such file or directory");
}

// A write that stops part-way (here at the file-size limit, which binds root too) fails without
// having cut the old file short.
TEST_F(SnapshotFile, AWriteStoppedPartWayLeavesTheOldFileIntact) {
  brq_io::write_snapshot(path("s.json"), minimal_state(), kStamp);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored so that passing the size limit makes the write fail with "File too large"
  // instead of ending the process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 512 bytes is the limit; the rich state's text is expected to run past it, so the write stops
  // part-way.
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = io_failure([&] { brq_io::write_snapshot(path("s.json"), rich_state(), kStamp); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(message, "write error: " + path("s.json") + ": File too large");
  EXPECT_EQ(brq_io::read_text_file(path("s.json")), kMinimalText);
  // One entry is left in the directory, the old file, so the part-written temporary file was
  // removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

TEST_F(SnapshotFile, ReadingAMissingOrUndecodableFileIsAReadError) {
  EXPECT_EQ(io_failure([&] { (void)brq_io::read_snapshot(path("absent.json")); })
                .rfind("read error: " + path("absent.json") + ": ", 0),
            0u);
  std::ofstream(path("latin1.json")) << "{\"label\": \"\xe9\"}";
  EXPECT_EQ(io_failure([&] { (void)brq_io::read_snapshot(path("latin1.json")); }),
            "read error: " + path("latin1.json") + ":1:12: invalid UTF-8");
}

}  // namespace
