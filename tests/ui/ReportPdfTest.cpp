// The balloon report printed into a PDF file and read back with poppler's tools.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "support/ClosedFormBalloons.h"
#include "support/StationFixture.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowPrinting.h"

namespace balloon {
namespace {

// Gives the tool's standard output, or an empty string if it runs longer than 60 s or exits with a
// non-zero code.
QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ReportPdfTest, ThePageHoldsTheBalloonItsLegendAndItsCaption) {
  // Without the poppler tools the test is skipped, not failed.
  if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
      QStandardPaths::findExecutable("pdftoppm").isEmpty())
    GTEST_SKIP() << "poppler-utils missing";
  test::TestStation s;
  MainWindow window(s.station);
  window.show();
  window.Start();
  test::FillPistonBalloon(s.station.stores.matrix, kStep5, s.station.axis, 0.1, 90.0);
  window.Logic().OnCommand(1052);  // Coarse Mode
  window.Logic().BalloonFiles().SetPath(s.dir.File("piston.bal"));
  s.station.display.colourRangeDb = 40;
  // Redrawn after the mode and range changes so the report shows Coarse Mode and the 40 dB range.
  window.Logic().RedrawViewsByMode();

  const QString pdf = QString::fromStdString(s.dir.File("report.pdf"));
  // The result must be set and name the requested file, so the report went exactly where it was
  // asked.
  const auto written = window.Printing().PrintReport(pdf);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, pdf.toStdString());
  // -layout keeps each printed line together, and "-" sends the text to standard output for
  // RunTool to return.
  const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
  for (const char* expected :
       {"Balloon Report - piston.bal", "File: ", "piston.bal", "Frequency: ", "Hz (Bin 460)",
        "View angles: horizontal -1 deg, vertical 1 deg, side 0 deg",
        "Display: Coarse Mode, Full, 5 deg grid, colours 0 to -40 dB below the maximum",
        "Legend (dB SPL where a colour begins, top to bottom): 89", "Measurement: MLS 262143 (order 18), 48000 Hz",
        "Frequency range: 10.0 Hz to 50000.0 Hz", "Printed: 20"})
    EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();

  // The picture: the balloon's level colours (saturated) fill a good part of the upper page.
  const QString prefix = QString::fromStdString(s.dir.File("page"));
  // -singlefile writes prefix.ppm with no page number; at 30 dpi the image stays small.
  RunTool("pdftoppm", {"-r", "30", "-singlefile", pdf, prefix});
  const QImage page(prefix + ".ppm");
  ASSERT_FALSE(page.isNull());
  int coloured = 0;
  for (int y = 0; y < page.height() / 2; ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixelColor(x, y).saturation() > 150) ++coloured;
  // Only the upper half is scanned, but the limit is a fortieth of the whole page, so more than a
  // twentieth of the upper half must be strongly coloured.
  EXPECT_GT(coloured, page.width() * page.height() / 40);
}

}  // namespace
}  // namespace balloon
