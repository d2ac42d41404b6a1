#pragma once
// Numbers with fixed decimals as the calibration dialog, target files and exports write them
// ("%.1f", "%.3f"), made without the C library's printf, whose decimal point follows the
// desktop's locale: a target file must hold "1000.00" on every machine.

#include <string>

namespace balloon {

/// `value` with `decimals` digits after a point, as printf's "%.Nf" in the C locale.
std::string FixedText(double value, int decimals);

/// Appends FixedText(value, decimals) to `out` (no allocation once `out` has room).
void AppendFixedText(std::string& out, double value, int decimals);

}  // namespace balloon
