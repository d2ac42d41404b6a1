/*
 * Checks the balloon exports as the operator runs them. Each kind writes where the answered file
 * dialog points and reports this in one message, cancelling writes nothing, and failures and an
 * unknown grid step bring a warning. The window's context menu gains the export actions. The
 * fixture's station answers file dialogs from a queue and records messages instead of showing
 * them.
 */
#include "platform/BalloonExports.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>
#include <filesystem>

#include "support/ClosedFormBalloons.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

class ExportMenu : public ::testing::Test, protected test::TestStation {
 protected:
  void SetUp() override {
    // Every test works on a 10° balloon filled in closed form.
    station.display.angleStep = kStep10;
    test::FillPistonBalloon(station.stores.matrix, kStep10, station.axis, 0.1);
  }
  std::size_t FilesIn(const fs::path& folder) const {
    // Counts only the folder's top-level entries, so an FRD folder counts as one file.
    return std::size_t(std::distance(fs::directory_iterator(folder), {}));
  }
};

TEST_F(ExportMenu, EachExportWritesWhereTheOperatorChoseAndSaysSo) {
  struct Case {
    BalloonExportKind kind;
    const char* answer;
    std::size_t files;
    const char* firstFile;
    const char* told;
  };
  // An answer with or without the .frd suffix gives the same Box-frd folder, while pictures are
  // five files beside the chosen name.
  const Case cases[] = {
      // An FRD set goes into a folder of its own beside the chosen name.
      {BalloonExportKind::kFrdFiles, "Box", 1, "Box-frd/Box hor -30.frd", "72 FRD files written to"},
      {BalloonExportKind::kFrdFiles, "Box.frd", 1, "Box-frd/Box ver 150.frd", "72 FRD files written to"},
      {BalloonExportKind::kCsvTable, "Box.csv", 1, "Box.csv", "CSV table written to"},
      {BalloonExportKind::kSofaFile, "Box.sofa", 1, "Box.sofa", "SOFA file written to"},
      {BalloonExportKind::kPictures, "Box.png", 5, "Box polar-map-hor.png", "5 directivity files written to"},
  };
  for (const Case& c : cases) {
    test::TempDir out;
    // Each case queues its file dialog answer and clears old messages, so exactly one new message
    // is expected.
    files.answers.push_back(out.File(c.answer));
    messages.shown.clear();
    ExportBalloon(station, c.kind);
    EXPECT_EQ(FilesIn(out.path()), c.files) << c.answer;
    EXPECT_TRUE(fs::exists(out.path() / c.firstFile)) << c.firstFile;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(messages.shown[0].caption, "Zarn Motor Controller");
    EXPECT_NE(messages.shown[0].text.find(c.told), std::string::npos) << messages.shown[0].text;
  }
}

TEST_F(ExportMenu, CancellingWritesNothingAndFailuresAreReported) {
  // With no queued answer, the dialog counts as cancelled.
  ExportBalloon(station, BalloonExportKind::kSofaFile);  // no answer: cancelled
  EXPECT_TRUE(messages.shown.empty());

  // A folder that does not exist makes the CSV write fail, and the warning names the path.
  files.answers.push_back(dir.File("missing/Box.csv"));
  ExportBalloon(station, BalloonExportKind::kCsvTable);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_NE(messages.shown[0].text.find("missing/Box.csv"), std::string::npos);

  // A grid step code no balloon has: nothing is asked, the operator is told why.
  station.display.angleStep = static_cast<GridStep>(7);
  const std::size_t asked = files.asked.size();
  ExportBalloon(station, BalloonExportKind::kFrdFiles);
  EXPECT_EQ(files.asked.size(), asked);
  EXPECT_EQ(messages.shown.back().icon, MessageIcon::kWarning);
  EXPECT_NE(messages.shown.back().text.find("grid step"), std::string::npos);
}

TEST_F(ExportMenu, ContextMenuActionsRunTheExports) {
  QWidget window;  // its context menu shows its actions, after printing's
  window.addAction(new QAction("Print...", &window));
  // The print action added first stays first, and the exports follow a separator.
  AddBalloonExportActions(window, station);
  const auto actions = window.actions();
  ASSERT_EQ(actions.size(), 6);
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), "Export FRD Files...");
  EXPECT_EQ(actions[3]->text(), "Export CSV Table...");
  EXPECT_EQ(actions[4]->text(), "Export SOFA File...");
  EXPECT_EQ(actions[5]->text(), "Save Directivity Pictures...");
  files.answers.push_back(dir.File("Box.sofa"));
  // Triggering the SOFA action runs the same export, and the dialog is asked with the SOFA filter.
  actions[4]->trigger();
  EXPECT_TRUE(fs::exists(dir.path() / "Box.sofa"));
  EXPECT_EQ(files.asked.back().filter, "SOFA Files (*.sofa)");
}

}  // namespace
}  // namespace balloon
