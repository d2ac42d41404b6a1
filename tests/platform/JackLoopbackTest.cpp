// The real sound-card path with no hardware: a private JACK server on its dummy driver,
// the PortAudio adapter on JACK's "system" device, and the program's own output ports
// patched straight into its input ports. A real MLS measurement must come back unchanged
// at a constant delay, and recover to a single Ref peak where that delay puts it. The card
// keeps its port names from run to run, leaves the operator's patching alone when told not
// to connect, and reports a server that goes away in the middle of a recording.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/LittleEndian.h"
#include "dsp/ImpulseRecovery.h"
#include "dsp/MlsGenerator.h"
#include "mls/AudioRecording.h"
#include "mls/AudioRun.h"
#include "model/Stores.h"
#include "platform/PortAudioSoundCard.h"
#include "support/Doubles.h"

extern char** environ;

namespace balloon {
namespace {

using namespace std::chrono_literals;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (std::filesystem::exists(std::filesystem::path(dirs.substr(start, end - start)) / program))
      return true;
    start = end + 1;
  }
  return false;
}

// A JACK server of the test's own, on the dummy driver; stopped by its pid.
class JackServer {
 public:
  explicit JackServer(std::string name) : name_(std::move(name)) {
    const std::string log = (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
    std::vector<std::string> args = {"jackd", "-n", name_, "--no-realtime", "-d", "dummy",
                                     "-r", "48000", "-p", "1024"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~JackServer() {
    if (client_) jack_client_close(client_);
    Stop(SIGTERM);
  }

  /// Ends the server with `signal` and waits for it.
  void Stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  /// The ports connected to `port`, sorted.
  std::vector<std::string> Connections(const std::string& port) {
    std::vector<std::string> names;
    if (const char** others = jack_port_get_all_connections(
            client_, jack_port_by_name(client_, port.c_str()))) {
      for (int i = 0; others[i]; ++i) names.emplace_back(others[i]);
      jack_free(others);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  /// The port's connections once they are `expected`, or what they are after 3 s: a
  /// connection made by one client reaches the others' view of the graph at the server's
  /// next cycle, which a loaded machine can delay.
  std::vector<std::string> SettledConnections(const std::string& port,
                                              const std::vector<std::string>& expected) {
    std::vector<std::string> names = Connections(port);
    for (int i = 0; names != expected && i < 300; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      names = Connections(port);
    }
    return names;
  }

  /// Waits until the server takes clients; the test's own patching client stays connected.
  bool WaitReady() {
    // The library complains at every attempt before the server is up.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    for (int i = 0; pid_ > 0 && i < 100; ++i) {
      jack_status_t status;
      client_ = jack_client_open("balloon-test-patch",
                                 static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                 &status, name_.c_str());
      if (client_) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  /// Connects every "<client>:out_N" port to "<client>:in_N" and cuts every other
  /// connection into the in ports. Returns how many loops were made.
  int PatchOwnLoop() {
    int loops = 0;
    const char** inputs = jack_get_ports(client_, ":in_[0-9]+$", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    for (int i = 0; inputs && inputs[i]; ++i) {
      const std::string in = inputs[i];
      const std::string out = in.substr(0, in.rfind(":in_")) + ":out_" + in.substr(in.rfind('_') + 1);
      jack_port_t* port = jack_port_by_name(client_, in.c_str());
      if (const char** sources = jack_port_get_all_connections(client_, port)) {
        for (int s = 0; sources[s]; ++s)
          if (out != sources[s]) jack_disconnect(client_, sources[s], in.c_str());
        jack_free(sources);
      }
      if (!jack_port_connected_to(port, out.c_str()) &&
          jack_connect(client_, out.c_str(), in.c_str()) == 0) {
        ++loops;
      } else if (jack_port_connected_to(port, out.c_str())) {
        ++loops;
      }
    }
    if (inputs) jack_free(inputs);
    return loops;
  }

  std::string Log() const {
    std::ifstream in(std::filesystem::temp_directory_path() / (name_ + ".log"));
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
  jack_client_t* client_ = nullptr;
};

// The test's thread plays the UI thread: completions queue here until it runs them.
class UiQueue {
 public:
  void Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    ready_.notify_one();
  }
  /// Runs queued work until `done` holds or the time is up.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, end, [&] { return !queue_.empty(); })) return done();
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

// Forwards to the real card; patches the JACK ports once both streams exist and again once
// both run (PortAudio connects each stream to its device when it starts).
class PatchingCard : public SoundCard {
 public:
  PatchingCard(SoundCard& card, JackServer& server) : card_(card), server_(server) {}
  void SetListener(SoundCardListener* l) override { card_.SetListener(l); }
  int DeviceCount(AudioDirection d) const override { return card_.DeviceCount(d); }
  AudioResult GetCaps(AudioDirection d, int i, AudioDeviceCaps& c) override { return card_.GetCaps(d, i, c); }
  AudioResult Open(AudioDirection d, int i, const AudioFormat& f) override { return card_.Open(d, i, f); }
  AudioResult Prepare(AudioDirection d, std::span<std::uint8_t> b) override { return card_.Prepare(d, b); }
  AudioResult AddBuffer(AudioDirection d) override { return card_.AddBuffer(d); }
  AudioResult Start(AudioDirection d) override {
    if (d == AudioDirection::kInput) loopsBeforeStart = server_.PatchOwnLoop();
    const AudioResult result = card_.Start(d);
    if (d == AudioDirection::kOutput) loopsAfterStart = server_.PatchOwnLoop();
    return result;
  }
  AudioResult Stop(AudioDirection d) override { return card_.Stop(d); }
  AudioResult Reset(AudioDirection d) override { return card_.Reset(d); }
  AudioResult Unprepare(AudioDirection d) override { return card_.Unprepare(d); }
  AudioResult Close(AudioDirection d) override { return card_.Close(d); }
  std::string ErrorText(AudioDirection d, AudioResult e) const override { return card_.ErrorText(d, e); }

  int loopsBeforeStart = 0, loopsAfterStart = 0;

 private:
  SoundCard& card_;
  JackServer& server_;
};

struct RunListener : SoundCardListener {
  RunListener(AudioRun& r, std::vector<std::uint8_t>& c) : run(r), copy(c) {}
  void OnPlaybackDone() override {
    run.OnPlaybackDone();
    played = true;
  }
  void OnRecordingDone(std::size_t bytes) override {
    processed = run.OnRecordingDone(bytes, copy);
    recordedBytes = bytes;
    recorded = true;
  }
  AudioRun& run;
  std::vector<std::uint8_t>& copy;
  bool played = false, recorded = false, processed = false;
  std::size_t recordedBytes = 0;
};

int FindJackDevice(SoundCard& card, AudioDirection direction) {
  for (int d = 0; d < card.DeviceCount(direction); ++d) {
    AudioDeviceCaps caps;
    if (card.GetCaps(direction, d, caps) == kAudioOk &&
        caps.productName.find("JACK") != std::string::npos && caps.channels >= 2)
      return d;
  }
  return -1;
}

TEST(JackLoopbackTest, MeasurementComesBackUnchangedAndRecoversToOneRefPeak) {
  if (!OnPath("jackd")) GTEST_SKIP() << "jackd is not installed (Debian package jackd2)";
  const std::string name = "balloon-test-" + std::to_string(::getpid());
  JackServer server(name);
  ASSERT_TRUE(server.WaitReady()) << "jackd did not start:\n" << server.Log();
  ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);

  UiQueue ui;
  PortAudioSoundCard portAudio([&ui](std::function<void()> work) { ui.Post(std::move(work)); });
  ASSERT_TRUE(portAudio.Ready());
  PatchingCard card(portAudio, server);

  auto stores = std::make_unique<MeasurementStores>();
  MlsSettings settings;  // order 18, 48 kHz, volume 10
  settings.inputDeviceId = FindJackDevice(card, AudioDirection::kInput);
  settings.outputDeviceId = FindJackDevice(card, AudioDirection::kOutput);
  ASSERT_GE(settings.inputDeviceId, 0) << "PortAudio lists no JACK input device";
  ASSERT_GE(settings.outputDeviceId, 0) << "PortAudio lists no JACK output device";
  constexpr int kOrder = 18;
  ASSERT_FALSE(GenerateMls({stores->mls, stores->recording.play.span(), stores->preEmphasis, stores->fft}, settings, kOrder).empty());

  test::RecordingMessages messages;
  AudioRun run(card, messages, {stores->recording.play.span(), stores->recording.capture.span()}, settings);
  std::vector<std::uint8_t> copy(kCaptureCopyBytes);
  RunListener listener(run, copy);
  card.SetListener(&listener);

  ASSERT_TRUE(run.StartPlayAndRecord(48'000)) << testing::PrintToString(messages.Texts());
  EXPECT_EQ(card.loopsAfterStart, 2);
  ASSERT_TRUE(ui.RunUntil([&] { return listener.played && listener.recorded; }, 30s))
      << "recorded " << listener.recorded << ", played " << listener.played;
  EXPECT_TRUE(listener.processed);
  EXPECT_EQ(listener.recordedBytes, kRecordBytes);
  EXPECT_FALSE(run.RunInProgress());
  EXPECT_TRUE(messages.shown.empty()) << testing::PrintToString(messages.Texts());

  // The play buffer's sequence starts at frame 25; find it in the recording.
  std::size_t first = 0;
  while (first < kRecordBytes / 8 && le::ReadI32(copy, 8 * first) == 0) ++first;
  ASSERT_GE(first, 25u) << "the recording starts inside the sequence";
  const std::size_t delay = first - 25;
  RecordProperty("delay_frames", static_cast<int>(delay));
  RecordProperty("loops_before_start", card.loopsBeforeStart);
  ASSERT_LT(delay + 25, 100'000u);
  // PortAudio carries JACK's float samples back to 32 bits within one step of the last bit,
  // so the 24 valid bits come back unchanged.
  std::size_t differing = 0;
  for (std::size_t r = 0; r < kRecordBytes / 8; ++r) {
    for (int channel = 0; channel < 2; ++channel) {
      const std::int32_t recorded = le::ReadI32(copy, 8 * r + 4 * channel);
      const std::int32_t played =
          r >= delay && r - delay < 268'000 ? stores->recording.play[2 * (r - delay) + channel] : 0;
      if ((static_cast<std::int64_t>(recorded) + 128) >> 8 != played >> 8) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u) << "delay " << delay;

  ConvertRecording(copy, stores->recording.ref.span(), stores->recording.in.span(), settings);
  const ImpulsePeaks peaks = RecoverImpulseResponses(
      stores->mls, stores->recovery, stores->recording.ref.span(), stores->recording.in.span(), kOrder, settings.frontWindowText);
  EXPECT_EQ(peaks.refPeak, static_cast<int>(delay) + 25);
  EXPECT_EQ(peaks.inPeak, peaks.refPeak);
  // Front window "6": the lead is 10 samples, so the Ref peak lands at 50 + 10.
  int peakAt = 0;
  float peak = 0, nextLargest = 0;
  for (int i = 0; i < 268'000; ++i) {
    const float value = std::fabs(stores->recording.ref[i]);
    if (value > peak) {
      nextLargest = peak;
      peak = value;
      peakAt = i;
    } else {
      nextLargest = std::max(nextLargest, value);
    }
  }
  EXPECT_EQ(peakAt, 60);
  EXPECT_LT(nextLargest, 0.01f * peak);
}

// A private server and the card on its "system" device, for the short runs below.
class JackCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("jackd")) GTEST_SKIP() << "jackd is not installed (Debian package jackd2)";
    server = std::make_unique<JackServer>(name);
    ASSERT_TRUE(server->WaitReady()) << "jackd did not start:\n" << server->Log();
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  }

  void TearDown() override {
    card.reset();
    server.reset();
    // Clients still connected when their server stopped leave their semaphores behind.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
      if (entry.path().filename().string().find("_" + name + "_") != std::string::npos)
        std::filesystem::remove(entry.path(), error);
    }
  }

  void MakeCard(PortAudioSoundCard::Options options = {}) {
    card = std::make_unique<PortAudioSoundCard>(
        [this](std::function<void()> work) { ui.Post(std::move(work)); }, options);
    ASSERT_TRUE(card->Ready());
    card->SetListener(&listener);
    in = FindJackDevice(*card, AudioDirection::kInput);
    out = FindJackDevice(*card, AudioDirection::kOutput);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
  }

  // Opens both devices on buffers of `frames` and starts them; `afterStart` runs once both run.
  void StartRun(std::size_t frames) {
    record.assign(frames * kAudioFrameBytes, 0);
    play.assign(frames * kAudioFrameBytes, 0x40);
    listener = {};
    ASSERT_EQ(card->Open(AudioDirection::kInput, in, {}), kAudioOk);
    ASSERT_EQ(card->Open(AudioDirection::kOutput, out, {}), kAudioOk);
    ASSERT_EQ(card->Prepare(AudioDirection::kInput, record), kAudioOk);
    ASSERT_EQ(card->Prepare(AudioDirection::kOutput, play), kAudioOk);
    ASSERT_EQ(card->AddBuffer(AudioDirection::kInput), kAudioOk);
    ASSERT_EQ(card->Start(AudioDirection::kInput), kAudioOk);
    ASSERT_EQ(card->Start(AudioDirection::kOutput), kAudioOk);
  }

  void FinishRun() {
    EXPECT_TRUE(ui.RunUntil([&] { return listener.recorded && listener.played; }, 10s));
    EXPECT_TRUE(listener.errors.empty()) << testing::PrintToString(listener.errors);
    ReleaseAll();
  }

  void ReleaseAll() {
    card->Stop(AudioDirection::kInput);
    for (AudioDirection d : {AudioDirection::kInput, AudioDirection::kOutput}) {
      card->Reset(d);
      card->Unprepare(d);
      card->Close(d);
    }
  }

  struct Listener : SoundCardListener {
    void OnPlaybackDone() override { played = true; }
    void OnRecordingDone(std::size_t) override { recorded = true; }
    void OnDeviceError(AudioDirection, const std::string& reason) override {
      errors.push_back(reason);
    }
    bool played = false, recorded = false;
    std::vector<std::string> errors;
  };

  // A server of its own for each test: a killed one may leave its name behind.
  static inline int serial = 0;
  const std::string name =
      "balloon-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  std::unique_ptr<JackServer> server;
  UiQueue ui;
  Listener listener;
  std::unique_ptr<PortAudioSoundCard> card;
  int in = -1, out = -1;
  std::vector<std::uint8_t> record, play;
};

TEST_F(JackCardTest, PortsKeepTheirNamesFromRunToRun) {
  MakeCard();
  std::vector<std::vector<std::string>> names;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    StartRun(4'800);
    names.push_back(card->JackPortNames());
    FinishRun();
  }
  ASSERT_EQ(names[0].size(), 4u) << testing::PrintToString(names[0]);
  const std::string client = names[0][0].substr(0, names[0][0].find(':'));
  EXPECT_EQ(names[0], (std::vector<std::string>{client + ":in_0", client + ":in_1",
                                                client + ":out_0", client + ":out_1"}));
  EXPECT_EQ(names[1], names[0]);
  EXPECT_EQ(names[2], names[0]);
}

TEST_F(JackCardTest, WithoutAutomaticConnectionThePortsStayAsTheOperatorPatchedThem) {
  PortAudioSoundCard::Options options;
  options.jackConnect = false;
  MakeCard(options);
  StartRun(4'800);
  const std::vector<std::string> ports = card->JackPortNames();
  ASSERT_EQ(ports.size(), 4u);
  for (const std::string& port : ports) {
    EXPECT_TRUE(server->Connections(port).empty()) << port;  // nothing connected for us
  }
  EXPECT_EQ(server->PatchOwnLoop(), 2);  // the operator patches out_N to in_N
  // The card reads the patching when the run stops: it must be in the graph by then.
  EXPECT_EQ(server->SettledConnections(ports[0], {ports[2]}), std::vector<std::string>{ports[2]});
  EXPECT_EQ(server->SettledConnections(ports[1], {ports[3]}), std::vector<std::string>{ports[3]});
  FinishRun();

  // The next run finds the same ports with the operator's patching, and nothing more.
  StartRun(4'800);
  EXPECT_EQ(server->SettledConnections(ports[0], {ports[2]}), std::vector<std::string>{ports[2]});
  EXPECT_EQ(server->SettledConnections(ports[1], {ports[3]}), std::vector<std::string>{ports[3]});
  FinishRun();
}

TEST_F(JackCardTest, AServerThatGoesAwayDuringARecordingIsReportedAndTheDevicesLetGo) {
  MakeCard();
  StartRun(48'000 * 20);  // far longer than the test waits
  std::this_thread::sleep_for(300ms);
  // Stopped, not killed: a killed server keeps its slot in JACK's registry of servers, and
  // a few of those leave no room for the next test's server.
  server->Stop(SIGTERM);
  ASSERT_TRUE(ui.RunUntil([&] { return !listener.errors.empty(); }, 10s))
      << "no report of the vanished server";
  EXPECT_FALSE(listener.recorded);
  EXPECT_EQ(listener.errors[0], "The JACK server has stopped.");
  // Whatever else the card still posts reports nothing twice, and the devices close.
  ui.RunUntil([] { return false; }, 1s);
  EXPECT_LE(listener.errors.size(), 2u);  // at most one per direction
  ReleaseAll();
}

}  // namespace
}  // namespace balloon
