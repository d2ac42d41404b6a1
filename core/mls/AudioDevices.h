#pragma once
// The measurement dialog's two device lists: every input and output device of the sound
// card with its number, the chosen device of each direction, and the label above each list
// that names the chosen device and its channel count. UI thread only.

#include "base/Controls.h"
#include "base/SoundCard.h"
#include "base/StationNumbers.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

/// Fills both device lists and both name tables, selects the chosen devices and writes both
/// labels. Devices past the twentieth are listed but not kept in the name tables.
void ListAudioDevices(SoundCard& card, Controls& controls, DeviceNameTable& inputNames,
                      DeviceNameTable& outputNames, const MlsSettings& settings);

/// Takes the list's selected entry as the chosen device of the direction and rewrites the
/// label. A list without a selection leaves the chosen device as it was.
void ShowSelectedDevice(AudioDirection direction, SoundCard& card, Controls& controls,
                        MlsSettings& settings);

}  // namespace balloon
