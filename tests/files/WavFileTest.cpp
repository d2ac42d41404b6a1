// Sweep recordings as WAV files: a 24-bit round trip is bit for bit, files built by hand
// (not by libsndfile) read as their bytes say, and damaged or foreign files are refused
// with a message, never a crash.

#include "files/WavFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// A plain 16-bit PCM WAV file, header written byte by byte.
std::vector<std::uint8_t> HandMadeWav(int channels, int rate, const std::vector<std::int16_t>& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(2 * samples.size());
  std::vector<std::uint8_t> b(44 + dataBytes);
  const auto text = [&](std::size_t at, const char* s) { std::copy(s, s + 4, b.begin() + static_cast<long>(at)); };
  text(0, "RIFF");
  le::WriteU32(b, 4, 36 + dataBytes);
  text(8, "WAVE");
  text(12, "fmt ");
  le::WriteU32(b, 16, 16);
  b[20] = 1;  // PCM
  b[22] = static_cast<std::uint8_t>(channels);
  le::WriteU32(b, 24, static_cast<std::uint32_t>(rate));
  le::WriteU32(b, 28, static_cast<std::uint32_t>(rate * channels * 2));
  b[32] = static_cast<std::uint8_t>(2 * channels);
  b[34] = 16;
  text(36, "data");
  le::WriteU32(b, 40, dataBytes);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    b[44 + 2 * i] = static_cast<std::uint8_t>(samples[i]);
    b[45 + 2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples[i]) >> 8);
  }
  return b;
}

WavRecording Random24Bit(std::size_t frames) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> sample(-8'388'608, 8'388'607);
  WavRecording r;
  r.sampleRate = 96'000;
  r.comment = "exponential sweep: start 20 Hz, stop 20000 Hz, length 240000, fade-in 2400, fade-out 480";
  r.samples.resize(2 * frames);
  for (float& s : r.samples) s = static_cast<float>(sample(random)) / 8'388'608.0f;
  r.samples[0] = -1.0f;  // both ends of the range
  r.samples[1] = 8'388'607.0f / 8'388'608.0f;
  return r;
}

TEST(WavFile, TwentyFourBitRoundTripIsBitForBit) {
  test::TempDir dir;
  const WavRecording written = Random24Bit(50'000);
  const std::string path = dir.File("take.wav");
  ASSERT_TRUE(WriteWavFile(path, written).ok);
  // 24-bit stereo: three bytes a sample after the header.
  EXPECT_GE(std::filesystem::file_size(path), 44 + 6 * 50'000u);

  const WavReadResult read = ReadWavFile(path);
  ASSERT_TRUE(read.recording) << read.error;
  EXPECT_EQ(read.recording->format, WavSampleFormat::kPcm24);
  EXPECT_EQ(read.recording->sampleRate, 96'000);
  EXPECT_EQ(read.recording->comment, written.comment);
  ASSERT_EQ(read.recording->samples.size(), written.samples.size());
  for (std::size_t i = 0; i < written.samples.size(); ++i)
    ASSERT_EQ(read.recording->samples[i], written.samples[i]) << i;
  // And what was read writes the same file again.
  const std::string again = dir.File("again.wav");
  ASSERT_TRUE(WriteWavFile(again, *read.recording).ok);
  EXPECT_EQ(test::FileBytes(again), test::FileBytes(path));
}

TEST(WavFile, FloatSamplesKeepEveryValueEvenBeyondFullScale) {
  test::TempDir dir;
  WavRecording r;
  r.format = WavSampleFormat::kFloat32;
  r.samples = {0.1f, -0.25f, 1.5f, -3.0f, 1e-7f, 0.0f};
  ASSERT_TRUE(WriteWavFile(dir.File("f.wav"), r).ok);
  const WavReadResult read = ReadWavFile(dir.File("f.wav"));
  ASSERT_TRUE(read.recording) << read.error;
  EXPECT_EQ(read.recording->format, WavSampleFormat::kFloat32);
  EXPECT_EQ(read.recording->samples, r.samples);
  EXPECT_EQ(read.recording->comment, "");
}

// A file from elsewhere: 16-bit stereo, as its bytes say, the left channel first.
TEST(WavFile, ReadsAHandMadeSixteenBitFile) {
  test::TempDir dir;
  test::PutBytes(dir.File("h.wav"), HandMadeWav(2, 44'100, {16'384, -32'768, 1, 32'767}));
  const WavReadResult read = ReadWavFile(dir.File("h.wav"));
  ASSERT_TRUE(read.recording) << read.error;
  EXPECT_EQ(read.recording->format, WavSampleFormat::kOther);
  EXPECT_EQ(read.recording->sampleRate, 44'100);
  EXPECT_EQ(read.recording->samples,
            (std::vector<float>{0.5f, -1.0f, 1.0f / 32'768, 32'767.0f / 32'768}));
}

TEST(WavFile, RefusesWhatIsNotAStereoRecordingWithAMessage) {
  test::TempDir dir;
  ASSERT_TRUE(WriteWavFile(dir.File("good.wav"), Random24Bit(1'000)).ok);
  std::vector<std::uint8_t> good = test::FileBytes(dir.File("good.wav"));
  test::PutBytes(dir.File("mono.wav"), HandMadeWav(1, 48'000, {1, 2, 3, 4}));
  test::PutBytes(dir.File("three.wav"), HandMadeWav(3, 48'000, {1, 2, 3, 4, 5, 6}));
  test::PutBytes(dir.File("empty.wav"), {});
  test::PutBytes(dir.File("text.wav"), {'h', 'e', 'l', 'l', 'o'});
  test::PutBytes(dir.File("half.wav"), std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
  ASSERT_EQ(::mkfifo(dir.File("pipe.wav").c_str(), 0600), 0);  // reading it would wait forever
  std::filesystem::create_directory(dir.File("folder.wav"));
  for (const char* name : {"mono.wav", "three.wav", "empty.wav", "text.wav", "half.wav", "pipe.wav",
                           "folder.wav", "missing.wav"}) {
    SCOPED_TRACE(name);
    const WavReadResult read = ReadWavFile(dir.File(name));
    EXPECT_FALSE(read.recording);
    EXPECT_NE(read.error.find(dir.File(name)), std::string::npos) << read.error;
  }
  WavRecording odd;
  odd.samples = {0.1f};
  EXPECT_FALSE(WriteWavFile(dir.File("odd.wav"), odd).ok);
  EXPECT_FALSE(WriteWavFile(dir.File("no/such/folder/x.wav"), Random24Bit(10)).ok);
}

// Numbers a recording cannot hold: float samples far beyond full scale (their squares
// overflow the analysis) and a data chunk claiming more bytes than the file has.
TEST(WavFile, RefusesSamplesBeyondReasonAndADataChunkLongerThanTheFile) {
  test::TempDir dir;
  WavRecording huge;
  huge.format = WavSampleFormat::kFloat32;
  huge.samples = {0.1f, 1e28f, -0.2f, 0.3f};
  ASSERT_TRUE(WriteWavFile(dir.File("huge.wav"), huge).ok);
  std::vector<std::uint8_t> claims = HandMadeWav(2, 48'000, {1, 2, 3, 4});
  le::WriteU32(claims, 40, 0xFFFF'FFF0u);  // the RIFF length still matches the file
  test::PutBytes(dir.File("claims.wav"), claims);
  const struct {
    const char* name;
    const char* told;
  } cases[] = {{"huge.wav", "samples beyond 1000 times full scale"},
               {"claims.wav", "its data chunk claims 4294967280 bytes, but only 8 follow it"}};
  for (const auto& c : cases) {
    const WavReadResult read = ReadWavFile(dir.File(c.name));
    EXPECT_FALSE(read.recording) << c.name;
    EXPECT_NE(read.error.find(dir.File(c.name)), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(c.told), std::string::npos) << read.error;
  }
}

// Any bytes: every cut and many single-byte changes of a good file are read or refused,
// never crash (the sanitizers watch this one).
TEST(WavFile, SurvivesDamagedBytes) {
  test::TempDir dir;
  ASSERT_TRUE(WriteWavFile(dir.File("good.wav"), Random24Bit(200)).ok);
  const std::vector<std::uint8_t> good = test::FileBytes(dir.File("good.wav"));
  const std::string path = dir.File("damaged.wav");
  for (std::size_t cut = 0; cut < good.size(); cut += 7) {
    test::PutBytes(path, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    const WavReadResult read = ReadWavFile(path);
    EXPECT_TRUE(read.recording || !read.error.empty());
  }
  std::mt19937 random(3);
  for (int i = 0; i < 400; ++i) {
    std::vector<std::uint8_t> bytes = good;
    bytes[random() % 120] = static_cast<std::uint8_t>(random());  // the header and first samples
    test::PutBytes(path, bytes);
    const WavReadResult read = ReadWavFile(path);
    EXPECT_TRUE(read.recording || !read.error.empty());
  }
}

}  // namespace
}  // namespace balloon
