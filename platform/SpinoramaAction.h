#pragma once
// The spinorama as the main window offers it, beside the balloon exports: it asks for a
// folder and name through the station's file chooser, writes "<name> spin.txt",
// "<name> reflections.txt" and "<name> spinorama.png" of the balloon in memory, and tells
// the operator what was written or what failed. UI thread.

#include <QWidget>
#include <string>

#include "app/Station.h"

namespace balloon {

/// Computes and writes the spinorama of the station's balloon (grid step of the step radio
/// buttons, From/To and sampling rate of the measurement settings). Cancelling the chooser
/// does nothing. Returns the chart picture's path, empty when nothing was written.
std::string SaveSpinorama(Station& station);

/// Adds "Spinorama..." to `widget`, running SaveSpinorama on `station`, which must
/// outlive the widget.
void AddSpinoramaAction(QWidget& widget, Station& station);

}  // namespace balloon
