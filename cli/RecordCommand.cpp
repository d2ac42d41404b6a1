/*
 * Runs the record subcommand. A sweep stimulus is handed to the sweep recorder with the remaining
 * arguments. Otherwise the MLS options are parsed, the sequence is generated into freshly
 * allocated measurement stores, and one simulated take is rendered at the chosen angles. The
 * result is a zero-filled impulse-file image: its first block holds the recorded samples, and its
 * tail holds the rate and MLS-length list indexes as short decimal texts. The image is written
 * atomically and a summary line goes to stdout.
 */
#include "cli/RecordCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/SoundCard.h"
#include "cli/Arguments.h"
#include "cli/SweepRecord.h"
#include "dsp/MlsGenerator.h"
#include "mls/ImpulseImport.h"
#include "mls/MlsDialogControls.h"
#include "model/Stores.h"
#include "sim/SimulatedAcoustics.h"

namespace balloon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: balloon-cli record --out FILE.res [--h DEG] [--v DEG] [options]\n"
    "\n"
    "Makes one MLS recording on the simulated station - the measurement dialog's test\n"
    "signal with its built-in settings, played through the virtual sound card into the\n"
    "modelled loudspeaker at the given turntable angles - and stores it as a recording\n"
    "file (*.res): both inputs, Ref and In, 24 bits, with the sampling rate and the MLS\n"
    "length. \"Saved IR\" in the measurement dialog and 'balloon-cli analyze' read it.\n"
    "\n"
    "Options:\n"
    "  --out FILE.res    the recording to write (required; the name ends in .res)\n"
    "  --h DEG           horizontal angle (TT1), 0..360 (default 0, on axis)\n"
    "  --v DEG           vertical angle (TT2), -90..90 (default 0)\n"
    "  --order N         MLS order: 13 (8191 samples) to 18 (262143); default 18\n"
    "  --rate HZ         sampling rate: 48000 (default) or 96000\n"
    "  --noise DB        microphone noise in dB below full scale, -200..0 (default -100)\n"
    "  --stimulus mls|sweep  the test signal (default mls); 'record --stimulus sweep --help'\n"
    "                    tells the sweep's options\n"
    "  --help            this text\n";

int Usage(const std::string& problem) { return ReportUsage("record", problem, kHelp); }



// A name the dialog's "Saved IR" takes ("take.res", "TAKE.RES"), with a name before it.
bool EndsInRes(const std::string& path) {
  // Only the part after the last '/' is checked, so a folder name never counts as the file name.
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "x.res" passes with a name of size 5, but ".res" alone fails because the name must be longer
  // than its four-character ending.
  return name.size() > 4 && name[name.size() - 4] == '.' && IsImpulseFileName(name);
}

// Position of text in texts, or -1 when it is absent.
int IndexOf(std::span<const std::string_view> texts, const std::string& text) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return static_cast<int>(i);
  return -1;
}

}  // namespace

int RunRecordCommand(const Args& given) {
  Args args = given;
  std::string stimulus;
  // The stimulus option is taken out of args before anything else, so the sweep recorder gets the
  // rest of the arguments unchanged.
  if (const std::optional<int> stop = TakeStimulusOption(args, stimulus)) return *stop;
  if (stimulus == "sweep") return RunSweepRecordCommand(args);
  std::string out;
  double horizontal = 0.0, vertical = 0.0, noiseDb = -100.0;
  int order = 18;
  std::string rate = "48000";
  CommandLine line(args, "record", kHelp, "argument", {},
                   {"--out", "--h", "--v", "--order", "--rate", "--noise"});
  while (line.Next()) {
    const std::string& arg = line.Option();
    const std::string& value = line.Value();
    if (arg == "--out") {
      out = value;
    } else if (arg == "--h") {
      const auto h = ParseDecimal(value);
      if (!h || *h < 0 || *h > 360) return Usage("--h takes degrees from 0 to 360, not '" + value + "'");
      horizontal = *h;
    } else if (arg == "--v") {
      const auto v = ParseDecimal(value);
      if (!v || *v < -90 || *v > 90) return Usage("--v takes degrees from -90 to 90, not '" + value + "'");
      vertical = *v;
    } else if (arg == "--order") {
      const auto n = ParseWholeNumber(value);
      if (!n || *n < 13 || *n > 18) return Usage("--order takes 13 to 18, not '" + value + "'");
      order = *n;
    } else if (arg == "--rate") {
      if (value != "48000" && value != "96000") return Usage("--rate takes 48000 or 96000, not '" + value + "'");
      rate = value;
    } else if (arg == "--noise") {
      const auto db = ParseDecimal(value);
      if (!db || *db < -200 || *db > 0) return Usage("--noise takes dB from -200 to 0, not '" + value + "'");
      noiseDb = *db;
    }
  }
  if (line.Ended()) return *line.Ended();
  if (!line.File().empty()) return Usage("unexpected argument '" + line.File() + "'");
  if (out.empty()) return Usage("--out FILE.res is required");
  if (!EndsInRes(out)) return Usage("the recording's name must end in .res, not '" + out + "'");

  MlsSettings settings;
  // rate has already been limited to "48000" or "96000", and its position in kRateTexts is the
  // index the dialog and the file use.
  settings.rateIndex = IndexOf(kRateTexts, rate);
  // Orders 13..18 map to length indexes 0..5; the default order 18 gives 5.
  settings.mlsLengthIndex = order - 13;
  std::unique_ptr<MeasurementStores> stores;
  try {
    // The stores are allocated on the heap so that a failed allocation can be reported as bad
    // input instead of ending the program.
    stores = std::make_unique<MeasurementStores>();
  } catch (const std::bad_alloc&) {
    return ReportBadInput("record", "not enough memory for the measurement stores");
  }
  // Fills the play buffer with the MLS for the chosen settings; Render below plays that buffer.
  GenerateMls({stores->mls, stores->recording.play.span(), stores->preEmphasis, stores->fft}, settings, order);

  // Recording and playback start together, as the dialog starts them.
  AcousticSettings acoustics;
  // Decibels below full scale become an RMS amplitude: the default -100 dB gives 10^-5.
  acoustics.noiseRms = std::pow(10.0, noiseDb / 20.0);
  SimulatedAcoustics world(LoudspeakerModel{}, acoustics);
  // Zero-filled, so the bytes around the two short index texts below stay zero and end each text.
  std::vector<std::uint8_t> file(kImpulseFileBytes, 0);
  std::vector<std::uint8_t> record(kRecordBytes);
  // Renders playback and recording from sample 0 at the rate of the chosen index and the requested
  // angles, filling record.
  world.Render(std::span(stores->recording.play.data(), kPlayBytes / 4), 0, SampleRateOfIndex(settings.rateIndex),
               horizontal, vertical, record, 0);
  // Only the first kImpulseSampleBlockBytes of the take go into the file; the two index texts
  // follow right after that block.
  std::copy_n(record.begin(), kImpulseSampleBlockBytes, file.begin());
  // The list indexes as short decimal texts, four bytes each.
  const std::string rateText = std::to_string(settings.rateIndex);
  const std::string lengthText = std::to_string(settings.mlsLengthIndex);
  std::copy(rateText.begin(), rateText.end(), file.begin() + kImpulseSampleBlockBytes);
  // The length text sits four bytes after the rate text: rate index 0 and order 18 store "0" at
  // the block's end and "5" four bytes further on.
  std::copy(lengthText.begin(), lengthText.end(), file.begin() + kImpulseSampleBlockBytes + 4);

  const WriteResult written = WriteFileAtomically(out, file);
  if (!written.ok) return ReportBadInput("record", "cannot write '" + out + "': " + written.error);
  std::printf("%s: order %d at %s Hz, H %g, V %g degrees\n", out.c_str(), order, rate.c_str(),
              horizontal, vertical);
  return kExitOk;
}

}  // namespace balloon::cli
