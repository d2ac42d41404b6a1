/*
 * Gives the device-name tables their "***" placeholders and turns complex values into shown dB
 * levels.
 */
#include "model/Stores.h"

#include <cmath>
#include <cstring>

namespace balloon {

MeasurementStores::MeasurementStores() {
  for (auto* table : {&inputDeviceNames, &outputDeviceNames})
    for (auto& name : *table) std::strcpy(name.data(), "***");
}

double ShownLevel(float re, float im) {
  const double power = static_cast<double>(re) * re + static_cast<double>(im) * im;
  // The 1e-13 floor keeps log10 finite: a zero value shows −130 dB.
  return 10.0 * std::log10(power + 1e-13);
}

double BalloonMatrix::ShownLevel(int v, int h, int k) const {
  const auto value = Value(v, h, k);
  return balloon::ShownLevel(value.real(), value.imag());
}

}  // namespace balloon
