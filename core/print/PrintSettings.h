#pragma once
// The print settings kept for the whole run, the "EnterScales" dialog's control numbers and
// the texts printing shows the operator.

#include <string>

namespace balloon {

/// The default printer as shown in the settings dialog.
struct PrinterIdentity {
  std::string name;
  std::string driver;
  std::string port;
};

struct PrintSettings {
  int scalePercent = 80;  // one of 100, 30, 50, 80
  int fullHeight = 0;     // 1: height follows the scale and the picture moves 100 units right
  std::string leftText = "300";  // device units, at most 6 characters
  std::string topText = "400";   // device units, at most 6 characters
  std::string colourCountText;   // set before each print, at most 9 characters
  PrinterIdentity printer;       // read before each print
};

// Controls of the print settings dialog.
namespace printctl {
constexpr int kOk = 1, kCancel = 2;
constexpr int kDriver = 7000, kName = 7001, kPort = 7002, kScaleText = 7005;
constexpr int kScaleList = 809;
constexpr int kFullHeight = 807, kHalfHeight = 808;
constexpr int kLeft = 810, kTop = 811, kColourCount = 812;
}  // namespace printctl

constexpr std::size_t kOffsetTextLength = 6;
constexpr std::size_t kColourCountTextLength = 9;

constexpr const char* kPrintCaption = "Test";
constexpr const char* kPrintDocumentName = "Quorvella";
constexpr const char* kScreenNotCaptured = "Screen NOT captured";
constexpr const char* kUnableToStartPrintJob = "Unable To Start Print Job";
constexpr const char* kErrorClosingPrintJob = "Error Closing Print Job";
constexpr const char* kScreenCopied = "Screen Copied";

/// The screen copy leaves out the bottom rows of the client area.
constexpr int kScreenCopyRowsLeftOut = 40;

}  // namespace balloon
