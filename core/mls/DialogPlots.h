#pragma once
// The measurement dialog's six plot areas: the two-column input level meter, the impulse
// plot "Input Voltage vs. Time" with its time scale, and the "SPL vs. Frequency" plot with
// its dB and frequency scales. The plots only read the curve slots; whoever fills a slot
// sets its shown flag and the next redraw shows it.
//
// Each area is its own canvas with (0, 0) at the area's top-left corner. Some labels lie
// outside the area (the impulse plot's scale at negative x, the meter's line 5 pixels past
// its right edge): the canvas must accept them and show them beside the area.
//
// UI thread; no allocation.

#include "base/Canvas.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

/// The dialog's background, which a plot area shows before it is drawn on.
constexpr Rgb kDialogFace{240, 240, 240};
/// How far left of the impulse plot its scale labels reach.
constexpr int kImpulseLabelMargin = 36;
/// How far right of the SPL plot its phase scale reaches.
constexpr int kPhaseScaleMargin = 36;
/// How far right of the level meter its top line reaches.
constexpr int kMeterLineOverhang = 5;

struct PlotArea {
  Canvas& canvas;
  int width = 0;   // the area's client size in pixels
  int height = 0;
};

/// Two columns of 18 cells for the Ref and In levels (the level peaks / 1100); cell c
/// lights when the level is at least 2c.
void DrawLevelMeter(PlotArea area, float refLevel, float inLevel);

/// The impulse plot with its grid, scale labels and title, the read-out of both records at
/// the window start, the Ref and In responses (slots 20, 21) and the window (slot 22).
void DrawImpulsePlot(PlotArea area, const MeasurementStores& stores, const MlsSettings& settings);

/// The impulse plot's time scale in milliseconds at the selected rate.
void DrawTimeScale(PlotArea area, const MlsSettings& settings);

/// The SPL plot: with `background` the grid and title first, then the level curves (slots
/// 0..9), the phase curves (10..19, when ShowPhase), the calibration curves (25, 26) and the
/// angle read-outs. `selected` is the main window's selected grid point.
void DrawSplPlot(PlotArea area, bool background, const MeasurementStores& stores,
                 const MlsSettings& settings, const MeasurementSequenceState& sequence,
                 GridPoint selected);

/// The SPL plot's dB scale, 5 dB per grid line: 110 dB at the top, or, when the axis
/// follows the curves (`settings`, with the curves in `stores`), the top of SplAxisTopDb.
void DrawDbScale(PlotArea area, const MlsSettings* settings = nullptr,
                 const MeasurementStores* stores = nullptr);

/// The level at the SPL plot's top edge: 110 dB, or, when the axis follows the curves,
/// the loudest shown level curve rounded up to 5 dB plus 5 dB (110 when none is shown).
/// The plot always spans 70 dB below it.
double SplAxisTopDb(const MeasurementStores& stores, const MlsSettings& settings);

/// The SPL plot's frequency scale for the From and To settings.
void DrawFrequencyScale(PlotArea area, const MlsSettings& settings);

/// The pen of a curve slot's look: its colour limited to 0..255, its width to 0..16;
/// style 2 dotted, 3 dashed, anything else solid.
Pen CurvePen(const CurveColour& look);

}  // namespace balloon
