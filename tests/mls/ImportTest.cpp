/*
 * Tests ImportImpulseFile, which loads a stored recording chosen through the file chooser. The
 * name must end in "res", the file must open as a regular file, and its length must be one of the
 * two accepted sizes. The two four-byte index texts after the sample block must hold a valid rate
 * and length index. A good file sets both indices and the file name, rebuilds the sequence tables
 * for order 18, and converts both channels as ConvertRecording would, signs included. Refusals
 * show a warning and never change the indices. Name and open refusals keep the earlier responses,
 * while length and index refusals clear them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/LittleEndian.h"
#include "mls/AudioRun.h"
#include "mls/ImpulseImport.h"
#include "support/Doubles.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// A stored recording: frame 0 = (42000, -84000) << 0, frame 263498 = (-4200, 420),
// everything else silent, the two index texts after the sample block.
std::vector<std::uint8_t> ResFile(std::size_t size, std::string_view rate, std::string_view length) {
  std::vector<std::uint8_t> bytes(size, 0);
  // A size below kImpulseFileBytes, such as the empty case, stays all zeros with no texts.
  if (size < kImpulseFileBytes) return bytes;
  le::WriteI32(bytes, 0, 42'000);
  le::WriteI32(bytes, 4, -84'000);
  le::WriteI32(bytes, 8 * 263'498, -4'200);
  le::WriteI32(bytes, 8 * 263'498 + 4, 420);
  // At most four bytes of each text are copied, and shorter texts are padded by the zeros already
  // there.
  std::memcpy(bytes.data() + kImpulseSampleBlockBytes, rate.data(), std::min<std::size_t>(rate.size(), 4));
  std::memcpy(bytes.data() + kImpulseSampleBlockBytes + 4, length.data(),
              std::min<std::size_t>(length.size(), 4));
  return bytes;
}

class ImportTest : public ::testing::Test {
 protected:
  // Marks entries in both records as responses of an earlier run. Each case checks whether these
  // survive.
  void SetUp() override {
    // Stand-ins for the responses of an earlier run.
    ref[60] = 2.0f;
    in[90] = 1.0f;
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // A nullopt answer makes the chooser cancel.
  ImportResult Import(std::optional<std::string> answer) {
    files.answers.push_back(std::move(answer));
    return ImportImpulseFile(files, messages, {tables, play, ref, in}, settings, copy);
  }

  bool EarlierResponsesKept() const {
    return ref[60] == 2.0f && in[90] == 1.0f;
  }

  // What an import of order 18 writes: its tables, the plain sequence, both records.
  MlsTables tables = MlsTables::ForOrder(18);
  std::vector<std::int32_t> play = std::vector<std::int32_t>(kPlayBytes / 4);
  std::vector<float> ref = std::vector<float>(263'499), in = std::vector<float>(263'499);
  test::TempDir dir;
  test::ScriptedFileChooser files;
  test::RecordingMessages messages;
  MlsSettings settings;
  std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(kCaptureCopyBytes);
};
// Both accepted sizes are tried. Frame 0 (42000, -84000) becomes (1, -2), and with refSign -1 the
// reference reads -1. Frame 263498 (-4200, 420) becomes (0.1, 0.01) after the flip. Peaks are
// magnitudes before signs, 1 and 2.
TEST_F(ImportTest, AGoodFileSetsRateAndLengthAndConvertsBothChannels) {
  for (const std::size_t size : {kImpulseFileBytes, kImpulseFileLongBytes}) {
    SCOPED_TRACE(size);
    settings = MlsSettings{};
    settings.refSign = -1;  // "Invert REF" applies to a stored recording as to a fresh one
    const std::string path = Write("good.res", ResFile(size, std::string("6\0\0\0", 4), "5"));
    const ImportResult result = Import(path);

    ASSERT_EQ(result.status, ImportStatus::kImported);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(settings.rateIndex, 6);       // 96000
    EXPECT_EQ(settings.mlsLengthIndex, 5);  // 262143
    EXPECT_EQ(settings.impulseFileName, path);
    EXPECT_EQ(ref[0], -1.0f);
    EXPECT_EQ(in[0], -2.0f);
    EXPECT_EQ(ref[263'498], 0.1f);
    EXPECT_EQ(in[263'498], 0.01f);
    EXPECT_EQ(ref[60], 0.0f);  // the earlier responses are gone
    EXPECT_EQ(result.levels.ref, 1.0f);
    EXPECT_EQ(result.levels.in, 2.0f);
    // The sequence tables belong to order 18 now: the plain sequence fills L frames.
    EXPECT_NE(play[50 + 2 * 262'142], 0);
  }
  // The next choice offers the file chosen last.
  Import(std::nullopt);
  EXPECT_EQ(files.asked.back().initialPath, settings.impulseFileName);
  EXPECT_EQ(files.asked.back().filter, "MLS Impulse (*.RES)");
}

// Only the last three characters are tested, in any case. "res" alone passes and no dot is needed,
// while "es" is too short.
TEST_F(ImportTest, NameTestWantsResInAnyCase) {
  struct Case {
    const char* name;
    bool passes;
  };
  for (const Case c : {Case{"a.res", true}, Case{"B.RES", true}, Case{"c.Res", true},
                       Case{"res", true}, Case{"es", false}, Case{"", false},
                       Case{"d.rex", false}, Case{"e.res.txt", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsImpulseFileName(c.name), c.passes);
  }
}

// The value is the leading decimal number in the four bytes, stopped by a zero byte or a letter. A
// minus sign is accepted, four zeros give 0, and "9999" uses all four bytes.
TEST_F(ImportTest, IndexTextsReadTheirLeadingNumber) {
  struct Case {
    std::string bytes;
    int value;
  };
  for (const Case& c : {Case{std::string("6\0\0\0", 4), 6}, Case{"5abc", 5}, Case{"12\0x", 12},
                        Case{std::string("\0\0\0\0", 4), 0}, Case{"-1\0\0", -1},
                        Case{"9999", 9999}}) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ImpulseIndexText(std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), 4)),
              c.value);
  }
}

// The refused indices are rate 8, length 6 and rate -1. The good file's rate 6 and length 5 pass.
// Both indices default to 5, which the end of each case checks.
TEST_F(ImportTest, RefusalsSayWhyAndLeaveOrClearTheResponses) {
  struct Case {
    const char* what;
    std::optional<std::string> name;
    std::size_t size;
    std::string rate, length;
    ImportStatus status;
    std::string text, caption;  // empty text: no message
    bool kept;                  // the earlier responses survive
  };
  const std::string missing = dir.File("missing.res");
  const Case cases[] = {
      {"cancelled", std::nullopt, 0, "", "", ImportStatus::kCancelled, "", "", true},
      {"not a res name", dir.File("take.wav"), kImpulseFileBytes, "5", "5",
       ImportStatus::kNotResFile, kNotImpulseFileMessage + dir.File("take.wav"), "MLS Control",
       true},
      {"cannot open", missing, 0, "", "", ImportStatus::kCannotOpen, missing, "Unable To Open",
       true},
      {"one byte long", dir.File("long.res"), kImpulseFileBytes + 1, "5", "5",
       ImportStatus::kWrongLength, "Accepting 24bit files only", "MLS Control", false},
      {"empty", dir.File("empty.res"), 0, "", "", ImportStatus::kWrongLength,
       "Accepting 24bit files only", "MLS Control", false},
      {"rate index 8", dir.File("rate.res"), kImpulseFileBytes, "8", "5", ImportStatus::kBadIndex,
       kBadImpulseIndexMessage + dir.File("rate.res"), "MLS Control", false},
      {"length index 6", dir.File("length.res"), kImpulseFileBytes, "5", "6",
       ImportStatus::kBadIndex, kBadImpulseIndexMessage + dir.File("length.res"), "MLS Control",
       false},
      {"negative rate", dir.File("minus.res"), kImpulseFileBytes, "-1", "5",
       ImportStatus::kBadIndex, kBadImpulseIndexMessage + dir.File("minus.res"), "MLS Control",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the earlier-response marks, since some cases clear them.
    SetUp();
    messages.shown.clear();
    settings = MlsSettings{};
    // The file is written under its bare name inside the temp directory. The missing and cancelled
    // cases write nothing.
    if (c.name && *c.name != missing) Write(c.name->substr(dir.path().string().size() + 1),
                                            ResFile(c.size, c.rate, c.length));
    const ImportResult result = Import(c.name);
    EXPECT_EQ(result.status, c.status);
    if (c.text.empty()) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.text);
      EXPECT_EQ(messages.shown[0].caption, c.caption);
      EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
    }
    EXPECT_EQ(EarlierResponsesKept(), c.kept);
    // No refused file changes the rate or the length.
    EXPECT_EQ(settings.rateIndex, 5);
    EXPECT_EQ(settings.mlsLengthIndex, 5);
  }
}

// Both the FIFO and the directory have names ending in .res and pass the name test. They are
// refused as "Unable To Open", with the path, a blank line and a reason, and the earlier responses
// are kept.
TEST_F(ImportTest, AFolderOrAFifoIsRefusedWithoutBeingRead) {
  const std::string fifo = dir.File("pipe.res");
  const std::string folder = dir.File("folder.res");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directory(folder);
  for (const std::string& path : {fifo, folder}) {
    SCOPED_TRACE(path);
    SetUp();
    messages.shown.clear();
    // A FIFO opened for reading would block here for ever.
    EXPECT_EQ(Import(path).status, ImportStatus::kCannotOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind(path + "\n\n", 0), 0u) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].caption, "Unable To Open");
    EXPECT_TRUE(EarlierResponsesKept());
  }
}

}  // namespace
}  // namespace balloon
