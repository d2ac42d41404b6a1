/*
 * Tests listing the sound card's devices through ListAudioDevices and ShowSelectedDevice, using a
 * scripted card and fake controls. Each device becomes a list entry "name,  ID: n", and the first
 * twenty are also copied into the fixed-width name tables. The stored device ids select list
 * entries and fill the labels as "name, ID n, Ch c  ". A device that cannot be described, or a
 * stored id with no device, appears as the capability call's failure text. Choosing from a list
 * writes only that direction's id.
 */
#include <gtest/gtest.h>

#include <string>

#include "mls/AudioDevices.h"
#include "support/Doubles.h"
#include "support/ScriptedSoundCard.h"

namespace balloon {
namespace {

// Reads the slot as a C string, up to its first zero byte.
std::string TableEntry(const std::array<char, kDeviceNameLength>& slot) { return slot.data(); }

class AudioDevicesTest : public ::testing::Test {
 protected:
  void List() { ListAudioDevices(card, controls, inputNames, outputNames, settings); }

  DeviceNameTable inputNames{}, outputNames{};
  test::ScriptedSoundCard card;
  test::FakeControls controls;
  MlsSettings settings;
};
// The third field of a scripted device marks one whose description fails. It stays in the list and
// the name table at its own index, so later IDs are not shifted.
TEST_F(AudioDevicesTest, DeviceThatCannotDescribeItselfIsListedWithTheFailureText) {
  card.inputs = {{"Line In", 2}, {"Broken", 2, true}, {"USB Mic", 1}};
  card.outputs = {{"Speakers", 2}, {"Broken", 2, true}};
  settings.inputDeviceId = 2;
  settings.outputDeviceId = 1;

  List();

  const std::vector<std::string> inputs = {"Line In,  ID: 0",
                                           "Failed on waveInGetDevCaps, device id 1",
                                           "USB Mic,  ID: 2"};
  EXPECT_EQ(controls.lists[kInputDeviceList], inputs);
  EXPECT_EQ(TableEntry(inputNames[1]), inputs[1]);
  EXPECT_EQ(TableEntry(inputNames[2]), inputs[2]);
  EXPECT_EQ(controls.selections[kInputDeviceList], 2);
  EXPECT_EQ(controls.texts[kInputDeviceLabel], "USB Mic, ID 2, Ch 1  ");

  EXPECT_EQ(controls.lists[kOutputDeviceList][1], "Failed on waveOutGetDevCaps, device id 1");
  EXPECT_EQ(controls.selections[kOutputDeviceList], 1);
  // The chosen device cannot be described: its label says so rather than naming another.
  EXPECT_EQ(controls.texts[kOutputDeviceLabel], "Failed on waveOutGetDevCaps, device id 1");
}

// Only entries 0 to 19 have table slots. Slot 19 is zeroed first to prove the listing writes it,
// while devices 20 to 24 appear only in the list. Device 23 still gets its label.
TEST_F(AudioDevicesTest, DevicesPastTheTwentiethAreListedButNotKeptInTheNameTable) {
  for (int d = 0; d < 25; ++d) card.outputs.push_back({"Out " + std::to_string(d), 2});
  settings.outputDeviceId = 23;
  outputNames[19].fill('\0');

  List();

  ASSERT_EQ(controls.lists[kOutputDeviceList].size(), 25u);
  EXPECT_EQ(controls.lists[kOutputDeviceList][24], "Out 24,  ID: 24");
  EXPECT_EQ(TableEntry(outputNames[19]), "Out 19,  ID: 19");
  EXPECT_EQ(controls.texts[kOutputDeviceLabel], "Out 23, ID 23, Ch 2  ");
}

// A 300-character name is cut to kDeviceNameLength - 1 characters, leaving room for the
// terminating zero. The ", ID" suffix falls past the cut in both the list and the table.
TEST_F(AudioDevicesTest, OverlongProductNameIsCutToTheTableWidth) {
  card.inputs = {{std::string(300, 'x'), 2}};
  List();
  EXPECT_EQ(controls.lists[kInputDeviceList][0], std::string(kDeviceNameLength - 1, 'x'));
  EXPECT_EQ(TableEntry(inputNames[0]), std::string(kDeviceNameLength - 1, 'x'));
}

// The stored id 4 is not replaced by an existing device; the label shows the failure text and the
// setting is left as it was.
TEST_F(AudioDevicesTest, ChosenDeviceThatNoLongerExistsIsNamedByTheFailureText) {
  card.inputs = {{"Line In", 2}};
  settings.inputDeviceId = 4;  // kept in the preferences from another machine
  List();
  EXPECT_EQ(controls.texts[kInputDeviceLabel], "Failed on waveInGetDevCaps, device id 4");
  EXPECT_EQ(settings.inputDeviceId, 4);
}

// A selection of 1 in the output list sets only outputDeviceId. A selection of -1 leaves the input
// id as it was, and the label is still rewritten from the stored id.
TEST_F(AudioDevicesTest, SelectionBecomesTheChosenDeviceAndRewritesTheLabel) {
  card.inputs = {{"Line In", 2}, {"USB Mic", 1}};
  card.outputs = {{"Speakers", 2}, {"Headphones", 2}};
  controls.selections[kOutputDeviceList] = 1;
  ShowSelectedDevice(AudioDirection::kOutput, card, controls, settings);
  EXPECT_EQ(settings.outputDeviceId, 1);
  EXPECT_EQ(settings.inputDeviceId, 0);
  EXPECT_EQ(controls.texts[kOutputDeviceLabel], "Headphones, ID 1, Ch 2  ");

  settings.inputDeviceId = 1;
  controls.selections[kInputDeviceList] = -1;  // a notification with nothing selected
  ShowSelectedDevice(AudioDirection::kInput, card, controls, settings);
  EXPECT_EQ(settings.inputDeviceId, 1);
  EXPECT_EQ(controls.texts[kInputDeviceLabel], "USB Mic, ID 1, Ch 1  ");
}

}  // namespace
}  // namespace balloon
