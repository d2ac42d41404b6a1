/*
 * Tests the print and screen-copy flows against a fake window system that logs each call and can
 * be made to fail at any one step. A print runs the settings dialog, a window update, the capture,
 * the printer choice, a second update, document start, draw, finish and release, in that order.
 * The tests pin that order, the page rectangle drawn, the outcome returned for each failing step
 * and the warning it shows. The screen copy passes the number of rows to leave out to the
 * clipboard, then reports success with a message or failure with a beep.
 */
#include "print/PrintJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Doubles.h"

namespace balloon {
namespace {

// A window system that logs what printing asks of it and fails where told.
class FakePrintHost : public PrintHost {
 public:
  PrinterIdentity DefaultPrinter() override { return printer; }
  int ScreenBitsPerPixel() override { return bits; }
  // Records the colour count text the dialog is given. When editScale is non-zero, it writes that
  // value into the settings as if the operator had picked a scale; zero leaves the scale alone.
  bool EditSettings(PrintSettings& s) override {
    log.push_back("settings");
    shownColourCount = s.colourCountText;
    if (editScale) s.scalePercent = editScale;
    return settingsOk;
  }
  void UpdateWindow() override { log.push_back("update"); }
  bool CaptureClientArea() override {
    log.push_back("capture");
    return captureOk;
  }
  // A fixed 4,800 × 6,600 page. With the default 80 % scale and offsets 300 and 400, the drawn
  // rectangle is {300, 400, 4140, 3040}.
  std::optional<PageSize> ChoosePrinter() override {
    log.push_back("setup");
    if (!setupOk) return std::nullopt;
    return PageSize{4800, 6600};
  }
  bool StartDocument(std::string_view name) override {
    log.push_back("start " + std::string(name));
    return startOk;
  }
  void DrawCapture(const PageRect& r) override {
    log.push_back("draw");
    drawn = r;
  }
  bool FinishDocument() override {
    log.push_back("finish");
    return finishOk;
  }
  void Release() override { log.push_back("release"); }
  bool CopyToClipboard(int rowsLeftOut) override {
    log.push_back("clipboard " + std::to_string(rowsLeftOut));
    return clipboardOk;
  }

  PrinterIdentity printer{"Office", "PCL6", "USB001"};
  int bits = 8;
  int editScale = 0;
  // Each flag makes its step report failure when false; the failure table clears one of them per
  // case through a member pointer.
  bool settingsOk = true, captureOk = true, setupOk = true, startOk = true, finishOk = true,
       clipboardOk = true;
  std::vector<std::string> log;
  std::string shownColourCount;
  PageRect drawn;
};

class PrintJobTest : public ::testing::Test {
 protected:
  PrintSettings settings;
  FakePrintHost host;
  test::RecordingMessages messages;
};

TEST_F(PrintJobTest, PrintsTheCaptureOnOnePageNamedQuorvella) {
  EXPECT_EQ(PrintMainWindow(settings, host, messages), PrintOutcome::kPrinted);
  EXPECT_EQ(host.log, (std::vector<std::string>{"settings", "update", "capture", "setup",
                                                "update", "start Quorvella", "draw", "finish",
                                                "release"}));
  EXPECT_EQ(host.drawn, (PageRect{300, 400, 4140, 3040}));
  // The fake screen has 8 bits per pixel, so 2^8 = 256 is the colour count text handed to the
  // settings dialog.
  EXPECT_EQ(host.shownColourCount, "256");
  EXPECT_EQ(settings.printer.name, "Office");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintJobTest, ScaleChosenInTheDialogIsPrinted) {
  host.editScale = 100;
  settings.fullHeight = 1;
  PrintMainWindow(settings, host, messages);
  // At 100 % and full height on the same page, the picture moves 100 units right: {400, 400, 5200,
  // 7000}.
  EXPECT_EQ(host.drawn, (PageRect{400, 400, 5200, 7000}));
}

TEST_F(PrintJobTest, FailuresAreToldAndTheCaptureReleased) {
  struct Case {
    bool FakePrintHost::*fails;
    PrintOutcome outcome;
    const char* message;  // nullptr: none
    const char* lastStep;
  };
  // lastStep is the last logged call. Failing in the settings dialog or the capture ends the job
  // there, while a failure at printer choice, start or finish still ends with the release.
  const Case cases[] = {
      {&FakePrintHost::settingsOk, PrintOutcome::kCancelled, nullptr, "settings"},
      {&FakePrintHost::captureOk, PrintOutcome::kNotCaptured, "Screen NOT captured", "capture"},
      {&FakePrintHost::setupOk, PrintOutcome::kCancelled, nullptr, "release"},
      {&FakePrintHost::startOk, PrintOutcome::kStartFailed, "Unable To Start Print Job",
       "release"},
      {&FakePrintHost::finishOk, PrintOutcome::kFinishFailed, "Error Closing Print Job",
       "release"},
  };
  for (const Case& c : cases) {
    // A fresh host and message recorder per case, so only the named step fails and each case's log
    // and messages stand alone.
    FakePrintHost h;
    h.*c.fails = false;
    test::RecordingMessages m;
    EXPECT_EQ(PrintMainWindow(settings, h, m), c.outcome) << c.lastStep;
    EXPECT_EQ(h.log.back(), c.lastStep);
    if (c.message) {
      ASSERT_EQ(m.shown.size(), 1u) << c.message;
      EXPECT_EQ(m.shown[0].text, c.message);
      EXPECT_EQ(m.shown[0].caption, "Test");
      EXPECT_EQ(m.shown[0].icon, MessageIcon::kWarning);
    } else {
      EXPECT_TRUE(m.shown.empty()) << c.lastStep;
    }
  }
}

TEST_F(PrintJobTest, NothingIsDrawnWhenTheJobCannotStart) {
  host.startOk = false;
  PrintMainWindow(settings, host, messages);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "draw"), 0);
}

// An empty driver or port from the default printer keeps the saved one, while the name is
// replaced. The printer is taken even when the settings dialog is then cancelled.
TEST_F(PrintJobTest, PrinterWithoutDriverOrPortKeepsThePreviousOnes) {
  settings.printer = {"Old", "OldDriver", "LPT1"};
  host.printer = {"New", "", ""};
  host.settingsOk = false;
  PrintMainWindow(settings, host, messages);
  EXPECT_EQ(settings.printer.name, "New");
  EXPECT_EQ(settings.printer.driver, "OldDriver");
  EXPECT_EQ(settings.printer.port, "LPT1");
}

TEST_F(PrintJobTest, ScreenCopyLeavesOutFortyRowsAndSaysSo) {
  // The copy makes exactly one host call, leaving out 40 rows.
  CopyScreen(host, messages);
  EXPECT_EQ(host.log, std::vector<std::string>{"clipboard 40"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Screen Copied");
  EXPECT_EQ(messages.shown[0].caption, "Test");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kInformation);
  EXPECT_TRUE(messages.beeps.empty());
}

TEST_F(PrintJobTest, ScreenCopyBeepsWhenNoImageCanBeMade) {
  host.clipboardOk = false;
  CopyScreen(host, messages);
  // A failed copy shows no message; the only report is one beep.
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(messages.beeps.size(), 1u);
}

}  // namespace
}  // namespace balloon
