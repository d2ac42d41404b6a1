#pragma once
// The measurement dialog's logic on test doubles: fake controls, one recording canvas per
// plot area, a scripted sound card with one device each way, and fresh stores.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/LittleEndian.h"
#include "mls/AudioDevices.h"
#include "mls/MlsDialogControls.h"
#include "mls/MlsDialogLogic.h"
#include "support/Doubles.h"
#include "support/ScriptedSoundCard.h"

namespace balloon::test {

class MlsDialogFixture : public ::testing::Test {
 protected:
  MlsDialogFixture() {
    card.inputs = {{"Line In", 2}};
    card.outputs = {{"Speakers", 2}};
  }

  void Open() {
    dialog = std::make_unique<MlsDialogLogic>(MlsDialogParts{
        controls,
        {{meter, 40, 200}, {impulse, 752, 200}, {timeScale, 780, 18}, {spl, 752, 352},
         {dbScale, 30, 378}, {frequencyScale, 780, 18}},
        messages, files, clock, card, *stores, axis, settings, results, sequence, display});
    dialog->onCaption = [this](const std::string& caption) { captions.push_back(caption); };
    dialog->onBusy = [this](bool on) { busy.push_back(on); };
    dialog->Initialise();
  }

  // The operator types into an edit (the edit reports the change).
  void Type(int id, const std::string& text) {
    controls.texts[id] = text;
    dialog->OnCommand(id);
  }
  // The operator picks a list entry with a single click.
  void Pick(int id, int index, CommandNotice notice = CommandNotice::kChanged) {
    controls.selections[id] = index;
    dialog->OnCommand(id, notice);
  }
  // The operator clicks a check box (it toggles itself, then reports).
  void Click(int id) {
    controls.checks[id] = !controls.checks[id];
    dialog->OnCommand(id);
  }

  // Plays the role of the sound card and the world behind it: records what the inputs hear
  // while the play buffer sounds - Ref: the left channel × refGain, `delay` frames late;
  // In: the right channel through `taps`, × inGain, `delay + acousticDelay` frames late -
  // then reports both completions.
  void RecordKnownSystem(int delay, double refGain, double inGain, int acousticDelay,
                         const std::vector<double>& taps) {
    const std::int32_t* play = stores->recording.play.data();
    auto sample = [&](int channel, long frame) -> double {
      if (frame < 0 || frame >= 268'000) return 0.0;
      return play[2 * frame + channel];
    };
    const std::span<std::uint8_t> record(stores->recording.capture.data(), kRecordBytes);
    for (long i = 0; i < 263'500; ++i) {
      double in = 0;
      for (std::size_t m = 0; m < taps.size(); ++m)
        in += taps[m] * sample(1, i - delay - acousticDelay - static_cast<long>(m));
      le::WriteI32(record, 8 * i, static_cast<std::int32_t>(std::lround(refGain * sample(0, i - delay))));
      le::WriteI32(record, 8 * i + 4, static_cast<std::int32_t>(std::lround(inGain * in)));
    }
    ASSERT_NE(card.listener, nullptr);
    card.listener->OnRecordingDone(kRecordBytes);
    card.listener->OnPlaybackDone();
  }

  std::unique_ptr<MeasurementStores> stores = std::make_unique<MeasurementStores>();
  FakeControls controls;
  RecordingCanvas meter, impulse, timeScale, spl, dbScale, frequencyScale;
  RecordingMessages messages;
  ScriptedFileChooser files;
  ManualClock clock;
  ScriptedSoundCard card;
  FrequencyAxis axis;
  MlsSettings settings;
  MeasurementResults results;
  MeasurementSequenceState sequence;
  DisplaySettings display;
  std::unique_ptr<MlsDialogLogic> dialog;
  std::vector<std::string> captions;
  std::vector<bool> busy;
};

}  // namespace balloon::test
