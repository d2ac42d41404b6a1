/*
 * Builds the station's parts and answers three questions: where a measurement made now would be
 * stored, which panel gets the turntables' events, and where the preferences file is.
 */
#include "app/Station.h"

namespace balloon {

// The members handed to the turntables and the engine are declared before them in Station, so they
// are already built when these constructors receive them.
Station::Station(Outside outsideWorld, std::string directory)
    : outside(outsideWorld),
      startupDirectory(std::move(directory)),
      turntables({outsideWorld.messages, outsideWorld.timers, outsideWorld.clock,
                  outsideWorld.serialPorts},
                 sequence),
      engine({outsideWorld.messages, outsideWorld.files, outsideWorld.timers, stores, axis, mls,
              measurement}),
      pointWriter(stores.matrix) {
  axis.Compute(mls.fromIndex, mls.toIndex);
  engine.AddListener(&pointWriter);
  engine.AddListener(&distortionWriter);
}

MeasurementPlace Station::PlaceNow() const {
  if (sequence.running)
    return MeasurementPlace::At(sequence.horizontal, sequence.vertical, display.angleStep);
  const TurntableId tt1 = TurntableId::kTt1, tt2 = TurntableId::kTt2;
  if (!turntables.AngleKnown(tt1) || !turntables.AngleKnown(tt2)) return {};
  const int h10 = turntables.TrackedTenths(tt1), v10 = turntables.TrackedTenths(tt2);
  // Only whole degrees count; 455 tenths on either turntable gives an unknown place.
  if (h10 % 10 != 0 || v10 % 10 != 0) return {};
  // A full turn brings the loudspeaker back to the same place; 360 stays 360.
  int h = h10 / 10;
  // Wraps only outside 0..360: -90 becomes 270 and 370 becomes 10.
  if (h < 0 || h > 360) h = ((h % 360) + 360) % 360;
  const MeasurementPlace place = MeasurementPlace::At(h, v10 / 10, display.angleStep);
  return place.OnGrid() ? place : MeasurementPlace{};
}

StatusPanel& Station::ShowPanelOn(Canvas& window) {
  // Events are cut off first so the turntables never point at the old panel while the assignment
  // destroys it.
  turntables.SetEvents(nullptr);
  panel_ = std::make_unique<StatusPanel>(
      StatusPanelParts{window, turntables, views, stores.matrix, display, sequence});
  turntables.SetEvents(panel_.get());
  return *panel_;
}

std::string Station::PreferencesPath() const {
  if (!preferencesFile.empty()) return preferencesFile;
  std::string path = startupDirectory;
  // An empty directory yields the bare file name, a relative path.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kPreferencesFileName;
}

}  // namespace balloon
