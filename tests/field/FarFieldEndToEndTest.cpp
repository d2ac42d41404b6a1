#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "field/BalloonField.h"
#include "sim/SoundFieldModel.h"
#include "support/ClosedFormBalloons.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;

// The simulated two-way as a sound field, its reference point 0.15 m toward the microphone
// and 0.10 m above the turntables' axis, measured exactly (no measurement in between) on a
// grid at a distance. The measurement path through the station adds its own smoothing and
// noise; this is the field itself.
struct ExactBalloon {
  ExactBalloon(const SoundFieldModel& model, GridStep step, double distance, double fromHz, double toHz) {
    axis.Compute(3, 6);
    test::FillBalloon(matrix, step, [&](int tilt, int horizontal, int k) {
      return model.Pressure(axis[k], horizontal, tilt, distance);
    });
    opened = OpenMeasuredBalloon(matrix, step, 3, 6);
    opened.balloon->NarrowBand(fromHz, toHz);
  }
  const MeasuredBalloon& balloon() const { return *opened.balloon; }
  BalloonMatrix matrix;
  FrequencyAxis axis;
  BalloonOpening opened;
};

struct Agreement {
  double worstDb = 0, rmsDb = 0;
  double worstNotch = -300;  // complex difference below the loudest direction, dB
};

// Grid points within 20 dB of the frequency's loudest direction by level; deeper ones as
// complex pressure against the loudest direction's.
Agreement Compare(const BalloonMatrix& got, const BalloonMatrix& want, int stepDeg, int kBegin, int kEnd) {
  Agreement a;
  double sum = 0;
  int count = 0;
  for (int k = kBegin; k < kEnd; ++k) {
    double loudest = 0;
    for (int v = 0; v <= 180 / stepDeg; ++v)
      for (int h = 0; h < 360 / stepDeg; ++h) loudest = std::max(loudest, std::abs(Complex(want.Value(v, h, k))));
    for (int v = 0; v <= 180 / stepDeg; ++v)
      for (int h = 0; h < 360 / stepDeg; ++h) {
        const Complex g(got.Value(v, h, k)), w(want.Value(v, h, k));
        if (std::abs(w) >= 0.1 * loudest) {
          const double db = 20 * std::log10(std::abs(g) / std::abs(w));
          a.worstDb = std::max(a.worstDb, std::fabs(db));
          sum += db * db;
          ++count;
        } else {
          a.worstNotch = std::max(a.worstNotch, 20 * std::log10(std::abs(g - w) / loudest));
        }
      }
  }
  a.rmsDb = std::sqrt(sum / std::max(1, count));
  return a;
}

TEST(FarFieldEndToEnd, TwoWayAt2mExtrapolatedTo20mAgreesWithItsFieldAt20m) {
  const SoundFieldModel model(LoudspeakerModel{}, {0.15, 0.0, 0.10});
  const ExactBalloon near(model, kStep10, 2.0, 200, 6000);
  const ExactBalloon far(model, kStep10, 20.0, 200, 6000);
  const BalloonFieldExpansion field = ExpandBalloon(near.balloon(), FieldSettings{});
  EXPECT_EQ(field.UnheldAboveHz(), 0.0) << field.UnheldBandText();

  BalloonMatrix extrapolated;
  WriteFieldBalloon(field, 20.0, 10, extrapolated);
  // The extrapolated phase keeps the 2 m timing reference moved on by 18 m of air.
  BalloonMatrix want;
  test::FillBalloon(want, kStep10, [&](int tilt, int horizontal, int k) {
    const double hz = near.axis[k];
    return model.Pressure(hz, horizontal, tilt, 20.0) * std::polar(1.0, 2 * std::numbers::pi * hz / 343.0 * 18.0);
  });
  const int kBegin = near.balloon().BandBegin(), kEnd = near.balloon().BandEnd();
  const Agreement a = Compare(extrapolated, want, 10, kBegin, kEnd);
  EXPECT_LT(a.worstDb, 0.5);
  EXPECT_LT(a.rmsDb, 0.1);
  EXPECT_LT(a.worstNotch, -30);

  // The plain 2 m balloon scaled by distance is off by several dB.
  BalloonMatrix scaled;
  test::FillBalloon(scaled, kStep10, [&](int tilt, int horizontal, int k) {
    const double hz = near.axis[k];
    return 0.1 * Complex(near.matrix.Value((90 - tilt) / 10, horizontal / 10, k)) *
               std::polar(1.0, 2 * std::numbers::pi * hz / 343.0 * 18.0);
  });
  EXPECT_GT(Compare(scaled, want, 10, kBegin, kEnd).worstDb, 2.0);
}

TEST(FarFieldEndToEnd, TenDegreeBalloonResampledToFiveDegreesAgreesWithAFiveDegreeOne) {
  const SoundFieldModel model(LoudspeakerModel{}, {0.15, 0.0, 0.10});
  const ExactBalloon coarse(model, kStep10, 2.0, 200, 4000);
  const BalloonFieldExpansion field = ExpandBalloon(coarse.balloon(), FieldSettings{});
  BalloonMatrix fine;
  WriteFieldBalloon(field, 2.0, 5, fine);
  BalloonMatrix want;
  test::FillBalloon(want, kStep5, [&](int tilt, int horizontal, int k) {
    return model.Pressure(coarse.axis[k], horizontal, tilt, 2.0);
  });
  const Agreement a = Compare(fine, want, 5, coarse.balloon().BandBegin(), coarse.balloon().BandEnd());
  EXPECT_LT(a.worstDb, 0.5);
  EXPECT_LT(a.rmsDb, 0.1);
  EXPECT_LT(a.worstNotch, -30);
}

}  // namespace
}  // namespace balloon
