#pragma once
// Where the captured window lands on the printed page, and the few numbers printing
// derives from the screen.

#include <string>

#include "print/PrintSettings.h"

namespace balloon {

/// A page rectangle in printer device units: left..right, top..bottom.
struct PageRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend constexpr bool operator==(const PageRect&, const PageRect&) = default;
};

struct PageSize {
  int width = 0, height = 0;  // printer device units
};

/// The rectangle the capture is stretched onto: the offsets from the settings' texts (plus
/// 100 to the right at full height), the width scaled by scale percent, the height scaled
/// too and halved unless full height. Integer arithmetic, multiplication first.
PageRect PageRectangle(const PrintSettings& settings, PageSize page);

/// The colour count shown in the settings dialog: 2 to the power of the screen's bits per
/// pixel taken modulo 32 ("256" for 8 bits, "65536" for 16, "1" for 32).
std::string ColourCountText(int bitsPerPixel);

/// Scale percent of each entry of the dialog's scale list, in list order.
constexpr int kScaleChoices[4] = {100, 30, 50, 80};
/// The list entry of a scale percent; 80 % for a value that is not in the list.
int ScaleListIndex(int scalePercent);

}  // namespace balloon
