/*
 * Drives the save and load commands through a fixture that stands in for the station: a heap-held
 * store set, settings records, a message recorder, a file chooser that answers from a queue, and
 * callbacks that record titles, step radios and redraws. Each test queues answers with Choose,
 * runs SaveData or LoadData, and checks the file on disk, the grid's bits, the settings and what
 * the callbacks and messages recorded. When the queue is empty, the chooser acts as cancelled. The
 * refused, missing, out-of-range and failed-write cases check that the balloon and settings stay
 * as they were and that the operator sees one message naming the problem.
 */
#include "files/BalloonFileCommands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/LittleEndian.h"
#include "support/Doubles.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

class BalloonFileCommandsTest : public ::testing::Test {
 protected:
  // The stores are created with make_unique; the matrix alone spans over sixteen million bytes of
  // values.
  std::unique_ptr<MeasurementStores> stores = std::make_unique<MeasurementStores>();
  MlsSettings mls;
  DisplaySettings display;
  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  test::TempDir dir;
  std::vector<std::string> titles;
  std::vector<int> radios;
  int redraws = 0, plotRedraws = 0;
  // The callbacks are passed in order: title, grid-step radio, balloon redraw, plot redraw, then
  // two left empty. Each recording callback only appends to or bumps a fixture field that the
  // tests read.
  BalloonFileCommands commands{
      {*stores, mls, display, messages, files},
      {[this](const std::string& t) { titles.push_back(t); },
       [this](GridStep step) { radios.push_back(static_cast<int>(step)); }, [this] { ++redraws; },
       [this] { ++plotRedraws; }, {}, {}}};

  // Queues one answer for the next chooser call; LoadData or SaveData with no answer queued sees a
  // cancelled chooser.
  void Choose(const std::string& path) { files.answers.push_back(path); }
  // Writes length copies of the fill byte, which is enough to test the length check without real
  // balloon contents.
  static void Put(const std::string& path, std::size_t length, std::uint8_t fill = 0) {
    std::ofstream(path, std::ios::binary) << std::string(length, static_cast<char>(fill));
  }
  // Copies the floats as raw 32-bit words, so the comparison is bit-exact and tells -0 from 0.
  std::vector<std::uint32_t> GridBits() const {
    std::vector<std::uint32_t> bits(kMatrixValueFloats);
    std::memcpy(bits.data(), stores->matrix.All().data(), bits.size() * 4);
    return bits;
  }
};

TEST_F(BalloonFileCommandsTest, SaveAndLoadRestoreTheBalloonAndTheStepRadios) {
  // Every value's bits and the file's layout are the file's own round trip (BalloonFileTest);
  // here the commands save the station's balloon and load the file back into it.
  std::span<float> all = stores->matrix.All();
  stores->matrix.SetValue(0, 0, 0, {1.5f, -2.5f});
  stores->matrix.SetValue(kGridRows - 1, kGridColumns - 2, kUsedValuesPerPoint - 1, {-0.25f, 8.0f});
  // Taken before saving, so the load below must bring back exactly these bits after the grid is
  // zeroed.
  const std::vector<std::uint32_t> saved = GridBits();
  mls.windowType = 4;
  mls.rateIndex = 1;
  mls.smoothingIndex = 5;
  mls.fftWindowStart = 123;
  mls.fromIndex = 2;
  mls.toIndex = 7;
  display.angleStep = kStep10;

  Choose(dir.File("balloon"));  // typed without an extension
  commands.SaveData();
  const std::string path = dir.File("balloon.bal");
  // The value region ends at byte 16,647,040; the trailer's eight four-byte fields follow it and
  // end at this length.
  EXPECT_EQ(fs::file_size(path), 16'647'072u);
  EXPECT_EQ(titles.back(), "Balloon Test - " + path);
  // Saving redraws once; the load below adds the second redraw.
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(messages.shown.empty());

  // A fresh start: other values, other settings, the 5-degree radio checked.
  std::fill(all.begin(), all.end(), 0.0f);
  mls = MlsSettings{};
  display.angleStep = kStep5;
  Choose(path);
  commands.LoadData();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(GridBits(), saved);
  // The last element is the grid step as an integer, where 1 is kStep10.
  EXPECT_EQ((std::array{mls.windowType, mls.rateIndex, mls.smoothingIndex, mls.fftWindowStart,
                        mls.fromIndex, mls.toIndex, static_cast<int>(display.angleStep)}),
            (std::array{4, 1, 5, 123, 2, 7, 1}));
  // The load reports the file's step to the radios exactly once.
  EXPECT_EQ(radios, std::vector<int>{1});
  EXPECT_EQ(titles.back(), "Balloon Test - " + path);
  // The selected point's curves went to the dialog's next slots, and both views redrew.
  EXPECT_EQ(mls.nextSplSlot, 1);
  EXPECT_EQ(plotRedraws, 1);
  EXPECT_EQ(redraws, 2);

  // One chooser call for the save and one for the load, both with the balloon filter.
  ASSERT_EQ(files.asked.size(), 2u);
  for (const FileChoice& c : files.asked) {
    EXPECT_EQ(c.filter, "Balloon Files (*.BAL)");
    EXPECT_EQ(c.defaultExtension, "bal");
  }
  EXPECT_EQ(files.asked[0].initialPath, "");
  EXPECT_EQ(files.asked[1].initialPath, path);  // the last path is offered again
}

// With no answer queued, SaveData is cancelled but still sets the bare title and redraws.
TEST_F(BalloonFileCommandsTest, CancelledChoosersStillSetTheTitleAndRedraw) {
  commands.SaveData();
  EXPECT_EQ(titles, std::vector<std::string>{"Balloon Test - "});
  Choose(dir.File("a.bal"));
  // A five-byte file has the wrong length, so the load is refused with a message.
  Put(dir.File("a.bal"), 5);
  commands.LoadData();  // refused: the title keeps naming the file last read (none)
  EXPECT_EQ(titles.back(), "Balloon Test - ");
  messages.shown.clear();
  display.angleStep = kStep10;
  commands.LoadData();  // cancelled
  EXPECT_EQ(titles.back(), "Balloon Test - ");
  EXPECT_EQ(radios.back(), 1);
  // The cancelled save, the refused load and the cancelled load each redraw once.
  EXPECT_EQ(redraws, 3);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BalloonFileCommandsTest, WrongLengthsMissingFilesAndNonNumbersLeaveTheBalloonAlone) {
  stores->matrix.SetValue(5, 6, 7, {0.25f, -0.5f});
  display.angleStep = kStep10;
  mls.fromIndex = 4;
  // One byte short and one byte over the exact length; both must be refused alike.
  Put(dir.File("short.bal"), 16'647'071, 0x41);
  Put(dir.File("long.bal"), 16'647'073, 0x41);
  for (const char* name : {"short.bal", "long.bal"}) {
    messages.shown.clear();
    Choose(dir.File(name));
    commands.LoadData();
    ASSERT_EQ(messages.shown.size(), 1u) << name;
    EXPECT_EQ(messages.shown[0].text, "This Balloon File is NOT Recognized");
    EXPECT_EQ(messages.shown[0].caption, "Zarn Motor Controller");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  }
  messages.shown.clear();
  // A missing file is reported as the path, a blank line, then the system's error text.
  Choose(dir.File("missing.bal"));
  commands.LoadData();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{dir.File("missing.bal") + "\n\nNo such file or directory"});
  // The right length, every value NaN: refused with the file and the reason.
  messages.shown.clear();
  // Every byte 0xFF makes every float a NaN; 16,647,040 value bytes ÷ 4 = 4,161,760 values, all
  // counted.
  Put(dir.File("nan.bal"), 16'647'072, 0xFF);
  Choose(dir.File("nan.bal"));
  commands.LoadData();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{dir.File("nan.bal") +
                                     "\n\nit holds 4161760 values that are not numbers (NaN or infinity), the "
                                     "first at grid row 0, column 0, frequency point 0; the file was not loaded"});

  EXPECT_EQ(stores->matrix.Value(5, 6, 7), (std::complex<float>{0.25f, -0.5f}));
  EXPECT_EQ(stores->matrix.Value(0, 0, 0), (std::complex<float>{0, 0}));
  EXPECT_EQ(display.angleStep, kStep10);
  EXPECT_EQ(mls.fromIndex, 4);
  // Each of the four refused loads still sends the kept step to the radios.
  EXPECT_EQ(radios, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(BalloonFileCommandsTest, OutOfRangeTrailerIsLimitedAndTheOperatorTold) {
  std::vector<std::uint8_t> bytes(kMatrixBytes);
  le::WriteF32(bytes, 16'647'040, std::numeric_limits<float>::quiet_NaN());  // window type
  // Truncating 3.7 gives 3, which is in range, so it is not listed in the message below.
  le::WriteF32(bytes, 16'647'048, 3.7f);  // smoothing: truncated, in range
  le::WriteI32(bytes, 16'647'060, 99);    // From
  // The other trailer fields stay zero and in range, so only these three appear in the message.
  le::WriteI32(bytes, 16'647'068, 7);     // grid step
  std::ofstream(dir.File("odd.bal"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Choose(dir.File("odd.bal"));
  commands.LoadData();

  EXPECT_EQ(mls.smoothingIndex, 3);
  EXPECT_EQ(mls.fromIndex, 9);
  EXPECT_EQ(display.angleStep, kStep10);
  EXPECT_EQ(radios, std::vector<int>{1});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Settings in this Balloon File are out of range and were limited:\n"
            "Window type: nan read as 0\nFrom: 99 read as 9\nGrid step: 7 read as 1");
  EXPECT_EQ(messages.shown[0].caption, "Zarn Motor Controller");
}

TEST_F(BalloonFileCommandsTest, FullDiskIsReportedAndThePreviousFileKept) {
  const std::string path = dir.File("kept.bal");
  Put(path, 1000, 0x5a);
  // A file size limit stands in for a full disk: the write fails part way.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
  // test process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // A 1 MiB limit is far below the 16,647,072 bytes the save needs, so it fails partway through.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Choose(path);
  commands.SaveData();
  // The limit and the signal handler are restored before any assertion, so a failed assertion
  // cannot leave them in force.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.substr(0, path.size() + 2), path + "\n\n");
  EXPECT_NE(messages.shown[0].text.find("write failed"), std::string::npos)
      << messages.shown[0].text;
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(fs::file_size(path), 1000u);
  // Only the original file remains: the failed save left no partial or extra file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
  // The title and the next "Save Data" do not name the file that was not written.
  EXPECT_EQ(titles.back(), "Balloon Test - ");
  commands.SaveData();
  // The failed path is not offered again as the chooser's starting point.
  EXPECT_EQ(files.asked.back().initialPath, "");
}

}  // namespace
}  // namespace balloon
