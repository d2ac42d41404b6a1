// Target files: the bytes written, the number scanning rules, refusals and the choosers.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/FixedText.h"
#include "filters/TargetFile.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

using Curve = std::array<LevelPhase, kTargetFileLines>;

// Copies each character as one byte, so a test text reaches the parser as raw file bytes,
// including embedded zero bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Sets every record to level -77 and phase 33, values no parse case produces. A test can then tell
// which records a call wrote, and whether a refused file left the curve untouched.
Curve Sentinel() {
  Curve curve;
  curve.fill({-77.0f, 33.0f});
  return curve;
}

// Each test gets its own directory under the system temp folder, named after the test. It is
// removed before creation to clear anything left by an earlier run, and removed again in TearDown.
class TargetFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("target_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// FixedText must give the same digits as printf's "%.*f" for 1 and 2 decimals. The values include
// apparent halfway cases such as 2.675 and 99999.995, whose binary doubles decide the rounding, as
// well as very small and very large magnitudes and a float widened to double.
TEST(FixedText, MatchesPrintfInTheCLocale) {
  for (double v : {1000.0, -3.5, 45.0, 0.125, 0.375, -0.001, 2.675, 1e-7, 99999.995, -179.9,
                   static_cast<double>(29.75f), 1e20}) {
    for (int decimals : {1, 2}) {
      char want[64];
      std::snprintf(want, sizeof want, "%.*f", decimals, v);
      EXPECT_EQ(FixedText(v, decimals), want) << v;
    }
  }
}

// Frequencies are 10 plus the index, except the first, which is 1000. The first line therefore
// starts with 1000.00 and the second with 11.00. Each line is frequency, level and phase to two
// decimals, joined by four spaces and ended by two spaces and CR LF. The first line is
// 7+4+5+4+5+2+2 = 29 bytes.
TEST(FormatTargetFile, WritesOneFixedLinePerPoint) {
  std::array<float, kTargetFileLines> frequencies{};
  Curve curve{};
  for (int i = 0; i < kTargetFileLines; ++i) frequencies[static_cast<std::size_t>(i)] = 10.0f + i;
  frequencies[0] = 1000.0f;
  curve[0] = {-3.5f, 45.0f};
  // Level 0.004 prints as 0.00 at two decimals, and the last frequency is 10 + 749 = 759.
  curve[749] = {0.004f, -180.0f};

  const std::string text = FormatTargetFile(frequencies, curve);
  EXPECT_EQ(text.substr(0, 29), "1000.00    -3.50    45.00  \r\n");
  EXPECT_EQ(text.substr(29, 25), "11.00    0.00    0.00  \r\n");
  const std::string last = "759.00    0.00    -180.00  \r\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);

  // Every line feed must follow a carriage return, and there must be one line per point, 750 in
  // all.
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      ++lines;
      EXPECT_EQ(text[i - 1], '\r');
    }
  EXPECT_EQ(lines, 750u);
  EXPECT_EQ(text.find('\0'), std::string::npos);
}

// Besides the leading records, each case checks records 748 and 749. This shows how the end of the
// numbers fills the rest of the curve.
struct ParseCase {
  const char* name;
  std::string text;
  std::vector<LevelPhase> records;  // expected from record 0 on
  LevelPhase tail;                  // expected for records 748 and 749
};

TEST(ParseTargetFile, ScansNumbersByTheirCharacters) {
  const ParseCase cases[] = {
      {"phase above 180 is limited", "1 2 200", {{2, 179.9f}}, {200, 179.9f}},
      {"phase below -180 is limited", "1 2 -200", {{2, -179.9f}}, {-200, -179.9f}},
      {"180 stays", "1 2 180", {{2, 180}}, {180, 180}},
      {"-180 stays", "1 2 -180", {{2, -180}}, {-180, -180}},
      {"commas separate", "1,0.5,10\r\n", {{0.5f, 10}}, {10, 10}},
      {"small e ends a number", "1e3 2 3", {{3, 2}, {3, 3}}, {3, 3}},
      {"capital E is an exponent", "1E3 2 3", {{2, 3}}, {3, 3}},
      {"last number at the end of the file reads whole", "1 2 -17.25", {{2, -17.25f}},
       {-17.25f, -17.25f}},
      {"numbers run out: the last repeats", "1 2 3 4 5", {{2, 3}, {5, 5}, {5, 5}}, {5, 5}},
      {"lone sign and point are 0", "x+y-z. 7", {{0, 0}, {7, 7}}, {7, 7}},
      {"leading part counts", "1 1.2.3 --5", {{1.2f, 0}}, {0, 0}},
      {"sign runs", "9 +-4 -+4 +4", {{0, 0}, {4, 4}}, {4, 4}},
      {"exponent beyond the double range", "1 1E-400 1E400 5 6 7", {{0, 179.9f}, {6, 7}}, {7, 7}},
      {"38 characters is a number", "1 1" + std::string(37, '0') + " 0", {{1e37f, 0}}, {0, 0}},
  };
  // Starting each case from the sentinel curve makes any record the parser skipped show up as
  // -77/33.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Curve curve = Sentinel();
    ASSERT_EQ(ParseTargetFile(Bytes(c.text), curve), TargetFileStatus::kRead);
    for (std::size_t r = 0; r < c.records.size(); ++r) {
      EXPECT_FLOAT_EQ(curve[r].level, c.records[r].level) << "record " << r;
      EXPECT_FLOAT_EQ(curve[r].phase, c.records[r].phase) << "record " << r;
    }
    for (std::size_t r : {748u, 749u}) {
      EXPECT_FLOAT_EQ(curve[r].level, c.tail.level) << "record " << r;
      EXPECT_FLOAT_EQ(curve[r].phase, c.tail.phase) << "record " << r;
    }
  }
}

// An empty text or one without digits gives kNoNumber. A run of 39 number characters gives
// kNumberTooLong, even when it is only minus signs after a good first line. A level beyond the
// float range, such as 1E39 or -4E38, gives kLevelTooLarge. In every case, records 0 and 749 must
// keep their sentinel values, so a refused file writes no record at all.
TEST(ParseTargetFile, RefusesWhatIsNoCurveAndKeepsTheOldOne) {
  const struct {
    std::string text;
    TargetFileStatus status;
  } cases[] = {
      {"", TargetFileStatus::kNoNumber},
      {"no numbers here\r\n", TargetFileStatus::kNoNumber},
      {"1 1" + std::string(38, '0') + " 0", TargetFileStatus::kNumberTooLong},
      {"1 2 3\n" + std::string(39, '-'), TargetFileStatus::kNumberTooLong},
      {"1 1E39 0", TargetFileStatus::kLevelTooLarge},
      {"1 -4E38 0", TargetFileStatus::kLevelTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Curve curve = Sentinel();
    EXPECT_EQ(ParseTargetFile(Bytes(c.text), curve), c.status);
    EXPECT_EQ(curve[0].level, -77.0f);
    EXPECT_EQ(curve[749].phase, 33.0f);
  }
}

// Levels rise from -40 to about 14.75 and phases from -179 to about 178.5. Phases therefore stay
// inside ±179.9 and are not limited on reading. The tolerance is half of the last printed decimal
// plus float slack. Record 749 is not read from its own line but copies record 748.
TEST_F(TargetFileOnDisk, SavedCurveReadsBackWithLine750ReplacedBy749) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(3, 6));
  Curve written;
  for (int i = 0; i < kTargetFileLines; ++i)
    written[static_cast<std::size_t>(i)] = {-40.0f + 0.0731f * i, -179.0f + 0.4773f * i};
  const std::string path = Path("curve.trg");
  ASSERT_TRUE(WriteTargetFile(path, axis.Values(), written).ok);

  Curve read = Sentinel();
  ASSERT_EQ(ReadTargetFile(path, read), TargetFileStatus::kRead);
  for (std::size_t i = 0; i < 749; ++i) {
    EXPECT_NEAR(read[i].level, written[i].level, 0.005 + 1e-5) << i;
    EXPECT_NEAR(read[i].phase, written[i].phase, 0.005 + 1e-5) << i;
  }
  EXPECT_EQ(read[749].level, read[748].level);
  EXPECT_EQ(read[749].phase, read[748].phase);
}

// The oversized file is a valid first line followed by kTargetFileLargest spaces. Resizing it to
// kTargetFileLargest - 8 bytes keeps the same line with fewer trailing spaces, which is accepted.
// The last number, 3, then fills records 748 and 749.
TEST_F(TargetFileOnDisk, ReadRefusesMissingAndOversizedFilesAndReadsLongTails) {
  Curve curve = Sentinel();
  EXPECT_EQ(ReadTargetFile(Path("missing.trg"), curve), TargetFileStatus::kCannotOpen);
  const std::string big = Path("big.txt");
  {
    std::ofstream out(big, std::ios::binary);
    out << "1 2 3\r\n";
    out << std::string(kTargetFileLargest, ' ');
  }
  EXPECT_EQ(ReadTargetFile(big, curve), TargetFileStatus::kTooLarge);
  EXPECT_EQ(curve[0].level, -77.0f);

  // Just below the limit: text after the last number repeats it (and is searched once).
  fs::resize_file(big, kTargetFileLargest - 8);
  ASSERT_EQ(ReadTargetFile(big, curve), TargetFileStatus::kRead);
  EXPECT_EQ(curve[0].level, 2.0f);
  EXPECT_EQ(curve[748].level, 3.0f);
  EXPECT_EQ(curve[749].phase, 3.0f);
}

// With no scripted answers, both choosers cancel. That adds two entries to files.asked without
// touching the curve. The good save writes the sentinel curve, and the load after clearing brings
// -77 back. Both choosers use the filter string checked on the first request.
TEST_F(TargetFileOnDisk, ChoosersRememberTheirNamesAndFailuresAreShown) {
  test::ScriptedFileChooser files;
  test::RecordingMessages messages;
  TargetFileNames names;
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(3, 6));
  Curve curve = Sentinel();

  // Cancelled choosers do nothing.
  SaveTargetFile(files, messages, names, axis, curve);
  LoadTargetFile(files, messages, names, curve);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(curve[0].level, -77.0f);

  const std::string good = Path("a.trg");
  files.answers = {good, good};
  SaveTargetFile(files, messages, names, axis, curve);
  curve.fill({});
  LoadTargetFile(files, messages, names, curve);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FLOAT_EQ(curve[10].level, -77.0f);
  ASSERT_EQ(files.asked.size(), 4u);
  EXPECT_EQ(files.asked[0].filter, "Target Files (*.trg);;Text Files (*.txt);;All Files (*.*)");

  // A failed write and a missing file are named to the operator; each chooser offers the
  // name it returned last.
  const std::string unwritable = Path("no/such/folder/b.trg");
  // The unwritable path and the missing file are each reported by their path alone. Both requests
  // offered the last good name, and afterwards the remembered names are the failed ones. The curve
  // loaded from the good file stays.
  const std::string missing = Path("missing.trg");
  files.answers = {unwritable, missing};
  SaveTargetFile(files, messages, names, axis, curve);
  LoadTargetFile(files, messages, names, curve);
  ASSERT_EQ(files.asked.size(), 6u);
  EXPECT_EQ(files.asked[4].initialPath, good);
  EXPECT_EQ(files.asked[5].initialPath, good);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, unwritable);
  EXPECT_EQ(messages.shown[1].text, missing);
  for (const auto& shown : messages.shown) {
    EXPECT_EQ(shown.caption, "Zarn Motor Controller");
    EXPECT_EQ(shown.icon, MessageIcon::kWarning);
  }
  EXPECT_FLOAT_EQ(curve[10].level, -77.0f);
  EXPECT_EQ(names.save, unwritable);
  EXPECT_EQ(names.open, missing);

  // A refused file says why.
  const std::string empty = Path("empty.txt");
  // Creates a zero-byte file, whose refusal message is the path, a blank line and the reason.
  std::ofstream(empty).close();
  files.answers = {empty};
  LoadTargetFile(files, messages, names, curve);
  ASSERT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(messages.shown[2].text,
            empty + "\n\nThe file holds no numbers. The calibration curve is unchanged.");
}

}  // namespace
}  // namespace balloon
