#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>

#include "field/BalloonField.h"
#include "field/FieldFile.h"
#include "support/ClosedFormBalloons.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;
constexpr double kC = 343.0;

// Two drivers a box apart, 0.15 m in front of the turntables' axis and 0.1 m above it, as
// a loudspeaker standing forward on its turntable: the low one loud at low frequencies, the
// high one above, in phase at 2 kHz.
struct TwoWay {
  Vec3 low{0.15, -0.01, 0.04}, high{0.15, -0.01, 0.17};
  Complex operator()(double hz, Vec3 x) const {
    const double k = 2 * std::numbers::pi * hz / kC;
    const double rl = (x - low).Norm(), rh = (x - high).Norm();
    const double share = 1.0 / (1.0 + std::pow(hz / 2000.0, 4));
    return share * std::polar(1.0 / rl, -k * rl) + (1 - share) * std::polar(1.0 / rh, -k * rh);
  }
};

struct FieldBalloon {
  FieldBalloon(GridStep step, double distance, auto field) {
    axis.Compute(3, 6);
    test::FillBalloon(matrix, step, [&](int tilt, int horizontal, int k) {
      return field(axis[k], distance * MicrophoneDirection(horizontal, tilt));
    });
    opened = OpenMeasuredBalloon(matrix, step, 3, 6);
    opened.balloon->NarrowBand(200, 6000);
  }
  const MeasuredBalloon& balloon() const { return *opened.balloon; }
  BalloonMatrix matrix;
  FrequencyAxis axis;
  BalloonOpening opened;
};

// Measured at 2 m on a 10° grid, extrapolated to 20 m: every grid point within 0.05 dB of
// the exact field at 20 m, phases after the air's extra 18 m included.
TEST(BalloonField, TwoWayMeasuredAt2mGivesTheFieldAt20m) {
  const TwoWay speaker;
  FieldBalloon measured(kStep10, 2.0, speaker);
  FieldSettings settings;
  const BalloonFieldExpansion field = ExpandBalloon(measured.balloon(), settings);
  // The origin lies between the drivers, where the field needs the lowest order.
  EXPECT_NEAR(field.origin.x, 0.15, 0.03);
  EXPECT_NEAR(field.origin.z, 0.10, 0.06);
  EXPECT_EQ(field.UnheldAboveHz(), 0.0) << field.UnheldBandText();
  for (const FrequencyField& f : field.fields) EXPECT_LT(f.residual, 1e-3) << f.hz;

  BalloonMatrix far;
  WriteFieldBalloon(field, 20.0, 10, far);
  double worstDb = 0, worstPhase = 0;
  for (int k = measured.balloon().BandBegin(); k < measured.balloon().BandEnd(); k += 7)
    for (int v = 0; v <= 18; ++v)
      for (int h = 0; h <= 36; h += 3) {
        const double hz = measured.axis[k];
        const Complex exact = speaker(hz, 20.0 * MicrophoneDirection(10 * h, 90 - 10 * v)) *
                              std::polar(1.0, 2 * std::numbers::pi * hz / kC * 18.0);
        const Complex got(far.Value(v, h, k));
        worstDb = std::max(worstDb, std::fabs(20 * std::log10(std::abs(got) / std::abs(exact))));
        worstPhase = std::max(worstPhase, std::fabs(std::arg(got / exact)));
      }
  EXPECT_LT(worstDb, 0.05);
  EXPECT_LT(worstPhase, 0.01);
}

// A 5° grid fits the orders a 10° grid holds on its 10° directions and judges them on all;
// higher orders on every direction. Both come back to the field at 20 m.
TEST(BalloonField, FiveDegreeBalloonHoldsTwiceTheOrder) {
  const TwoWay speaker;
  for (auto [from, to] : {std::pair{3000.0, 3150.0}, std::pair{11000.0, 11300.0}}) {
    FieldBalloon measured(kStep5, 2.0, speaker);
    measured.opened.balloon->NarrowBand(from, to);
    FieldSettings settings;
    settings.origin = Vec3{0.15, -0.01, 0.105};
    const BalloonFieldExpansion field = ExpandBalloon(measured.balloon(), settings);
    EXPECT_EQ(field.UnheldAboveHz(), 0.0) << field.UnheldBandText();
    for (const FrequencyField& f : field.fields) EXPECT_LT(f.residual, 1e-3) << f.hz;
    BalloonMatrix far;
    WriteFieldBalloon(field, 20.0, 5, far);
    for (int k = measured.balloon().BandBegin(); k < measured.balloon().BandEnd(); k += 3)
      for (int v = 0; v <= 36; v += 5)
        for (int h = 0; h < 72; h += 7) {
          const double hz = measured.axis[k];
          const Complex exact = speaker(hz, 20.0 * MicrophoneDirection(5 * h, 90 - 5 * v)) *
                                std::polar(1.0, 2 * std::numbers::pi * hz / kC * 18.0);
          EXPECT_LT(std::abs(Complex(far.Value(v, h, k)) - exact), 0.01 * std::abs(exact)) << hz << " " << v << " " << h;
        }
  }
}

// Fitted about the turntables' axis, the same loudspeaker needs more order at 6 kHz than a
// 10° grid holds: the band is named and left unmeasured, never extrapolated.
TEST(BalloonField, BandTheGridCannotHoldIsNamedAndLeftUnmeasured) {
  FieldBalloon measured(kStep10, 2.0, TwoWay{});
  FieldSettings settings;
  settings.origin = Vec3{-0.2, 0.1, -0.15};
  const BalloonFieldExpansion field = ExpandBalloon(measured.balloon(), settings);
  const double above = field.UnheldAboveHz();
  EXPECT_GT(above, 1500.0);
  EXPECT_LT(above, 6000.0);
  EXPECT_NE(field.UnheldBandText().find("not held"), std::string::npos);
  BalloonMatrix out;
  WriteFieldBalloon(field, 20.0, 10, out);
  const int top = measured.balloon().BandEnd() - 1;
  EXPECT_EQ(out.Value(9, 0, top), std::complex<float>(0, 0));
  EXPECT_NE(out.Value(9, 0, measured.balloon().BandBegin()), std::complex<float>(0, 0));
}

// A point source off the axis: the group delay over the sphere finds it within a few mm,
// and with the phase referred to it every direction reads the same phase up to 20 kHz.
TEST(BalloonField, AMonopoleOffTheAxisIsFoundAndItsPhaseReferredToIt) {
  const Vec3 source{0.05, -0.03, 0.04};
  auto monopole = [&](double hz, Vec3 x) {
    const double r = (x - source).Norm();
    return std::polar(1.0 / r, -2 * std::numbers::pi * hz / kC * r);
  };
  FieldBalloon measured(kStep10, 2.0, monopole);
  measured.opened.balloon->NarrowBand(200, 20000);
  const MeasuredBalloon& balloon = measured.balloon();
  const FieldSettings settings;
  const std::optional<Vec3> centre = EstimateAcousticCentre(balloon, settings);
  ASSERT_TRUE(centre);
  EXPECT_LT((*centre - source).Norm(), 0.003) << centre->x << " " << centre->y << " " << centre->z;

  ReferPhaseToOrigin(balloon, source, settings, measured.matrix);
  double worst = 0;
  for (int k = balloon.BandBegin(); k < balloon.BandEnd(); ++k) {
    const Complex front(balloon.Value(9, 0, k));
    for (const GridDirection& d : UniqueDirections(balloon.Grid())) {
      const Complex z(balloon.Value(d.v, d.h, k));
      worst = std::max(worst, std::fabs(std::arg(z * std::conj(front))) * 180 / std::numbers::pi);
    }
  }
  EXPECT_LT(worst, 0.5);
}

TEST(FieldFile, CoefficientsComeBackAsWrittenAndBadFilesAreRefused) {
  FieldBalloon measured(kStep10, 2.0, TwoWay{});
  measured.opened.balloon->NarrowBand(1000, 1100);
  const BalloonFieldExpansion field = ExpandBalloon(measured.balloon(), FieldSettings{});
  BalloonFileSettings settings;
  settings.angleStep = 1;
  const std::string text = FieldFileText(field, settings);
  const FieldFileRead read = ParseFieldFile(text);
  ASSERT_TRUE(read.contents) << read.error;
  const BalloonFieldExpansion& back = read.contents->field;
  EXPECT_EQ(back.fields.size(), field.fields.size());
  EXPECT_EQ(back.bandBegin, field.bandBegin);
  EXPECT_EQ(read.contents->settings.angleStep, 1);
  BalloonMatrix a, b;
  WriteFieldBalloon(field, 5.0, 5, a);
  WriteFieldBalloon(back, 5.0, 5, b);
  for (int k = field.bandBegin; k < field.bandBegin + int(field.fields.size()); ++k)
    EXPECT_LT(std::abs(Complex(a.Value(20, 7, k)) - Complex(b.Value(20, 7, k))), 1e-5 * std::abs(Complex(a.Value(20, 7, k))));

  const std::string cut = text.substr(0, text.size() / 2);
  const std::string bad[] = {"", "balloon-field 2\n", cut, "\xff\xfe\x00garbage",
                             text.substr(0, text.find("grid")) + "grid 7 17\n"};
  for (const std::string& t : bad) {
    const FieldFileRead r = ParseFieldFile(t);
    EXPECT_FALSE(r.contents);
    EXPECT_FALSE(r.error.empty());
  }
}

}  // namespace
}  // namespace balloon
