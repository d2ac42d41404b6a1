/*
 * Fills the measurement dialog's input and output device lists from the sound card's capabilities,
 * and writes the label above each list that names the chosen device. ListDirection builds one
 * entry per device, copies the first kDeviceNameSlots entries into the caller's name table, then
 * selects the chosen device and calls ShowLabel. ShowSelectedDevice writes the list's selection
 * back into the settings' device id before redrawing the label, so list index and device id must
 * stay equal.
 */
#include "mls/AudioDevices.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace balloon {
namespace {

using NameBuffer = std::array<char, kDeviceNameLength>;

// Formats into a buffer of the name tables' size; a longer text is cut, never overflowed.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Zero-filled, so the result is terminated even when snprintf writes nothing; snprintf cuts
  // longer text to kDeviceNameLength - 1 characters.
  NameBuffer buffer{};
  std::snprintf(buffer.data(), buffer.size(), format, args...);
  return buffer.data();
}

std::string FailureText(AudioDirection direction, int device) {
  return direction == AudioDirection::kInput
             ? Format("Failed on waveInGetDevCaps, device id %d", device)
             : Format("Failed on waveOutGetDevCaps, device id %d", device);
}

void ShowLabel(AudioDirection direction, int device, SoundCard& card, Controls& controls) {
  const int label = direction == AudioDirection::kInput ? kInputDeviceLabel : kOutputDeviceLabel;
  AudioDeviceCaps caps;
  // A device that cannot describe itself (or no longer exists) is named by the failure
  // text, so the label never shows another device's name.
  if (device < 0 || device >= card.DeviceCount(direction) ||
      card.GetCaps(direction, device, caps) != kAudioOk) {
    // A chosen id of -1 gives "Failed on waveInGetDevCaps, device id -1".
    controls.SetText(label, FailureText(direction, device));
    return;
  }
  controls.SetText(label,
                   Format("%s, ID %d, Ch %d  ", caps.productName.c_str(), device, caps.channels));
}

void ListDirection(AudioDirection direction, SoundCard& card, Controls& controls,
                   DeviceNameTable& names, int chosen) {
  const int list = direction == AudioDirection::kInput ? kInputDeviceList : kOutputDeviceList;
  std::vector<std::string> entries;
  const int count = card.DeviceCount(direction);
  // Entries are pushed in device order, so a list index is the device id.
  for (int device = 0; device < count; ++device) {
    AudioDeviceCaps caps;
    std::string entry = card.GetCaps(direction, device, caps) == kAudioOk
                            ? Format("%s,  ID: %d", caps.productName.c_str(), device)
                            : FailureText(direction, device);
    // Devices past the table's slots are still listed below; only their names are not kept.
    if (device < kDeviceNameSlots) {
      NameBuffer& slot = names[static_cast<std::size_t>(device)];
      // Clearing first and copying one byte less than the slot keeps a terminating zero after any
      // entry.
      slot.fill('\0');
      entry.copy(slot.data(), slot.size() - 1);
    }
    entries.push_back(std::move(entry));
  }
  controls.SetListItems(list, entries);
  // The chosen id is not range-checked here; ShowLabel shows the failure text for an id the card
  // does not have.
  controls.SetListSelection(list, chosen);
  ShowLabel(direction, chosen, card, controls);
}

}  // namespace

void ListAudioDevices(SoundCard& card, Controls& controls, DeviceNameTable& inputNames,
                      DeviceNameTable& outputNames, const MlsSettings& settings) {
  ListDirection(AudioDirection::kInput, card, controls, inputNames, settings.inputDeviceId);
  ListDirection(AudioDirection::kOutput, card, controls, outputNames, settings.outputDeviceId);
}

void ShowSelectedDevice(AudioDirection direction, SoundCard& card, Controls& controls,
                        MlsSettings& settings) {
  const bool input = direction == AudioDirection::kInput;
  int& chosen = input ? settings.inputDeviceId : settings.outputDeviceId;
  const int caret = controls.GetListSelection(input ? kInputDeviceList : kOutputDeviceList);
  // A negative selection means none, so the stored choice is kept.
  if (caret >= 0) chosen = caret;
  ShowLabel(direction, chosen, card, controls);
}

}  // namespace balloon
