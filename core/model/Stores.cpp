#include "model/Stores.h"

#include <cmath>
#include <cstring>

namespace balloon {

const std::array<CurveColour, 10> kCurveColourTable = {{
    {196, 0, 0, 2, 1},
    {0, 164, 0, 1, 1},
    {0, 0, 196, 1, 1},
    {196, 0, 196, 1, 1},
    {96, 0, 0, 1, 1},
    {128, 128, 0, 1, 1},
    {0, 196, 255, 1, 1},
    {228, 128, 0, 1, 1},
    {0, 128, 128, 1, 1},
    {128, 128, 128, 1, 1},
}};

void SetSlotColour(std::span<float> slot, const CurveColour& colour, const CurveColour& pen) {
  slot[kSlotRed] = static_cast<float>(colour.red);
  slot[kSlotGreen] = static_cast<float>(colour.green);
  slot[kSlotBlue] = static_cast<float>(colour.blue);
  slot[kSlotPenWidth] = static_cast<float>(pen.width);
  slot[kSlotPenStyle] = static_cast<float>(pen.style);
}

MeasurementStores::MeasurementStores() {
  for (auto* table : {&inputDeviceNames, &outputDeviceNames})
    for (auto& name : *table) std::strcpy(name.data(), "***");
}

double ShownLevel(float re, float im) {
  const double power = static_cast<double>(re) * re + static_cast<double>(im) * im;
  return 10.0 * std::log10(power + 1e-13);
}

double BalloonMatrix::ShownLevel(int v, int h, int k) const {
  const auto value = Value(v, h, k);
  return balloon::ShownLevel(value.real(), value.imag());
}

}  // namespace balloon
