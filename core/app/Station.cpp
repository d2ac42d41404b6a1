#include "app/Station.h"

namespace balloon {

Station::Station(Outside outsideWorld, std::string directory)
    : outside(outsideWorld),
      startupDirectory(std::move(directory)),
      turntables({outsideWorld.messages, outsideWorld.timers, outsideWorld.clock,
                  outsideWorld.serialPorts},
                 sequence) {
  axis.Compute(mls.fromIndex, mls.toIndex);
}

std::string Station::PreferencesPath() const {
  if (!preferencesFile.empty()) return preferencesFile;
  std::string path = startupDirectory;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kPreferencesFileName;
}

}  // namespace balloon
