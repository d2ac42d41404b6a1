#pragma once
// Complex frequency responses of the filter sections and of the whole five-row chain.
// Pure functions; they allocate nothing and may be called from any thread.

#include <complex>

#include "filters/FilterSections.h"

namespace balloon {

/// The response of one section at frequency `f` (Hz): `type` and `configuration` index the
/// lists, `cutOff` is the cut-off or centre frequency, `row` (0..4) says whose Q and
/// gain/slope in `sections` the Q-parametric, shelving and variable-slope types read.
/// Any pair the models do not define gives (1, 0). Both `f` and `cutOff` must be above 0.
std::complex<float> FilterSectionResponse(double f, int type, int configuration, double cutOff,
                                          int row, const FilterSections& sections);

/// The product of the five rows' responses at `f`, rows 0 to 4 in order, in double precision.
std::complex<double> ComputeChainResponse(double f, const FilterSections& sections);

}  // namespace balloon
