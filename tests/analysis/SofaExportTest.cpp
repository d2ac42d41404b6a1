// The SOFA file read back by an independent reader, ncdump from the netCDF tools.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/SofaExport.h"
#include "support/ClosedFormBalloons.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// Runs the command through the shell and collects everything it prints, 64 KiB at a time. If the
// pipe cannot be opened, the result is empty, so the later finds and size checks fail instead of
// reading nothing.
std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// `command -v` exits with 0 only when ncdump is on the search path. The two tests that read the
// file back skip otherwise.
bool HaveNcdump() { return std::system("command -v ncdump >/dev/null 2>&1") == 0; }

// The numbers of variable `name` in ncdump's data section.
std::vector<double> DataOf(const std::string& dump, const std::string& name) {
  // The search starts at "\ndata:", so the header's declaration of the same name is passed over.
  // The leading "\n " and trailing " =" keep a name such as N from matching inside another
  // variable's line. If either find fails, the vector comes back empty.
  const std::size_t data = dump.find("\ndata:");
  std::size_t at = dump.find("\n " + name + " =", data);
  std::vector<double> values;
  if (data == std::string::npos || at == std::string::npos) return values;
  // The text between '=' and the closing ';' is the flat list of values. Commas become spaces so
  // the stream reads it number by number, e.g. " 0, 90, 2.5 ;" gives {0, 90, 2.5}.
  at = dump.find('=', at) + 1;
  const std::size_t end = dump.find(';', at);
  std::string body = dump.substr(at, end - at);
  for (char& c : body)
    if (c == ',') c = ' ';
  std::istringstream in(body);
  double x;
  while (in >> x) values.push_back(x);
  return values;
}

std::string GlobalText(const std::string& dump, const std::string& name) {
  // ncdump prints each global attribute as two tabs, a colon, the name and a quoted value. The
  // value is returned, or "<missing>" when no such line exists.
  const std::regex pattern("\\n\\t\\t:" + name + " = \"([^\"]*)\" ;");
  std::smatch m;
  return std::regex_search(dump, m, pattern) ? m[1].str() : "<missing>";
}

// Levels 60 + v + h/100 + k/1000 dB SPL, phases in the station's degrees.
struct SofaFixture {
  SofaFixture() {
    // Worked case: tilt 70 and horizontal 30 at k 0 give v 2, h 3, so the level is 62.03 dB and
    // the phase is (5 − 150) = −145. The result of `% 300 − 150` stays within −150…149, so atan2
    // at readback never wraps it. The same 57.288 multiplies there.
    test::FillBalloon(matrix, kStep10, [](int tilt, int horizontal, int k) {
      const int v = (90 - tilt) / 10, h = horizontal / 10;
      return std::polar(std::pow(10.0, (60 + v + h / 100.0 + k / 1000.0 - 90) / 20),
                        ((v + h + k) % 300 - 150) / 57.288);
    });
    // The sample rate sets the Nyquist limit, 24 kHz, that the exported frequencies must stay
    // below.
    opened = OpenMeasuredBalloon(matrix, kStep10, 3, 6, 48'000);  // 10 Hz .. 50 kHz at 48 kHz
    // These three values are compared verbatim against the file's global attributes and receiver
    // radius.
    details.dateCreated = "2024-05-06 07:08:09";
    details.radiusM = 2.5;
    details.authorContact = "lab@example.org";
  }
  BalloonMatrix matrix;
  BalloonOpening opened;
  SofaDetails details;
  test::TempDir dir;
};

TEST(SofaExport, IndependentReaderFindsTheConventionsLayout) {
  if (!HaveNcdump()) GTEST_SKIP() << "ncdump (netcdf-bin) is not installed";
  SofaFixture f;
  const std::string path = f.dir.File("box.sofa");
  const ExportResult result = ExportSofa(*f.opened.balloon, path, f.details);
  ASSERT_TRUE(result.ok) << result.error;
  // `-h` prints only the header. The path is single-quoted for the shell.
  const std::string header = Output("ncdump -h '" + path + "'");
  ASSERT_NE(header.find("netcdf box"), std::string::npos) << header;

  // 17 inner rows of 36 directions and two poles.
  const std::string n = "N = " + std::to_string(f.opened.balloon->BandEnd()) + " ;";
  // 17 × 36 + 2 gives the 614 receivers. N must equal the balloon's band end.
  for (const char* dim : {"I = 1 ;", "C = 3 ;", "M = 1 ;", "R = 614 ;", "E = 1 ;", n.c_str()})
    EXPECT_NE(header.find(dim), std::string::npos) << dim;
  EXPECT_NE(GlobalText(header, "Comment").find("a positive TT1 angle turns the loudspeaker "
                                               "counter-clockwise seen from above"),
            std::string::npos)
      << GlobalText(header, "Comment");
  const std::map<std::string, std::string> fixed = {
      {"Conventions", "SOFA"},         {"Version", "2.1"},
      {"SOFAConventions", "FreeFieldDirectivityTF"},
      {"SOFAConventionsVersion", "1.1"}, {"DataType", "TF"},
      {"RoomType", "free field"},      {"DateCreated", "2024-05-06 07:08:09"},
      {"AuthorContact", "lab@example.org"},
  };
  for (const auto& [name, value] : fixed) EXPECT_EQ(GlobalText(header, name), value) << name;
  // These attributes only have to exist; their text is not fixed.
  for (const char* name : {"Title", "DateModified", "APIName", "APIVersion", "Organization",
                           "License", "DatabaseName", "SourceType", "SourceManufacturer"})
    EXPECT_NE(GlobalText(header, name), "<missing>") << name;

  for (const char* declaration :
       {"double Data.Real(M, R, N) ;", "double Data.Imag(M, R, N) ;", "double N(N) ;",
        "double ReceiverPosition(R, C) ;", "double ListenerPosition(I, C) ;",
        "double ListenerView(I, C) ;", "double ListenerUp(I, C) ;",
        "double SourcePosition(I, C) ;", "double SourceView(I, C) ;", "double SourceUp(I, C) ;",
        "double EmitterPosition(E, C) ;", "ReceiverPosition:Type = \"spherical\" ;",
        "ReceiverPosition:Units = \"degree, degree, metre\" ;", "N:Units = \"hertz\" ;",
        "N:LongName = \"frequency\" ;", "SourcePosition:Reference = ", "SourceView:Reference = ",
        "SourceUp:Reference = "})
    EXPECT_NE(header.find(declaration), std::string::npos) << declaration;
}

TEST(SofaExport, ReceiversAreEachDirectionOnceAndDataArePascalsBelowNyquist) {
  if (!HaveNcdump()) GTEST_SKIP() << "ncdump (netcdf-bin) is not installed";
  SofaFixture f;
  const std::string path = f.dir.File("box.sofa");
  ASSERT_TRUE(ExportSofa(*f.opened.balloon, path, f.details).ok);
  // `-p 9,17` prints floats with 9 and doubles with 17 significant digits, enough for the 1e-4 dB
  // and 1e-3 phase tolerances below.
  const std::string dump = Output("ncdump -p 9,17 -v ReceiverPosition,N,Data.Real,Data.Imag '" + path + "'");

  const std::vector<double> positions = DataOf(dump, "ReceiverPosition");
  // Each receiver has three coordinates: azimuth, elevation and radius.
  ASSERT_EQ(positions.size(), 614u * 3);
  std::set<std::pair<int, int>> seen;
  for (std::size_t r = 0; r < 614; ++r) {
    const int azimuth = int(positions[3 * r]), elevation = int(positions[3 * r + 1]);
    EXPECT_EQ(positions[3 * r + 2], 2.5);
    EXPECT_TRUE(azimuth >= 0 && azimuth < 360) << azimuth;
    if (std::abs(elevation) == 90) {
      EXPECT_EQ(azimuth, 0);
    }
    // A second insert of the same (azimuth, elevation) pair fails, which catches a direction
    // written twice.
    EXPECT_TRUE(seen.insert({azimuth, elevation}).second) << azimuth << "," << elevation;
  }
  // The order runs from the top pole to the bottom pole.
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 90);
  EXPECT_EQ(positions[3 * 613 + 1], -90);

  const std::vector<double> hz = DataOf(dump, "N");
  const std::size_t n = std::size_t(f.opened.balloon->BandEnd());
  ASSERT_EQ(hz.size(), n);
  EXPECT_NEAR(hz[0], 10.114, 0.001);
  EXPECT_LT(hz[n - 1], 24'000.0);
  EXPECT_GT(hz[n - 1], 23'500.0);

  const std::vector<double> re = DataOf(dump, "Data.Real"), im = DataOf(dump, "Data.Imag");
  // Data is laid out (M = 1, R, N), so receiver r at frequency k sits at r·n + k.
  ASSERT_EQ(re.size(), 614u * n);
  ASSERT_EQ(im.size(), re.size());
  for (std::size_t r : {std::size_t(0), std::size_t(1), std::size_t(30), std::size_t(300), std::size_t(613)}) {
    // Azimuth counts counter-clockwise, the station's angle towards the loudspeaker's right.
    const int v = (90 - int(positions[3 * r + 1])) / 10, h = (360 - int(positions[3 * r])) % 360 / 10;
    for (std::size_t k : {std::size_t(0), std::size_t(377), n - 1}) {
      const double p = std::hypot(re[r * n + k], im[r * n + k]);
      // The magnitude is in pascals, referred to 20 µPa. Receiver 0 (the top pole, v 0, h 0) at k
      // 377 should read 60.377 dB.
      EXPECT_NEAR(20 * std::log10(p / 20e-6), 60 + v + h / 100.0 + k / 1000.0, 1e-4) << r << " " << k;
      const double phaseDeg = std::atan2(im[r * n + k], re[r * n + k]) * 57.288;
      EXPECT_NEAR(phaseDeg, double((v + h + int(k)) % 300 - 150), 1e-3) << r << " " << k;
    }
  }
}

TEST(SofaExport, AnUnwritablePathIsReportedAndLeavesNoFile) {
  SofaFixture f;
  // The parent folder does not exist, so the export cannot create the file.
  const std::string path = f.dir.File("missing/box.sofa");
  const ExportResult result = ExportSofa(*f.opened.balloon, path, f.details);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
  // A failed export must not leave a partial file behind.
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.path()));
}

// The file is written by netCDF straight to the disk; the bytes built in memory are the
// same file.
TEST(SofaExport, TheFileOnDiskHoldsExactlyTheBytesBuiltInMemory) {
  SofaFixture f;
  const std::string path = f.dir.File("box.sofa");
  ASSERT_TRUE(ExportSofa(*f.opened.balloon, path, f.details).ok);
  const SofaBytes memory = MakeSofaBytes(*f.opened.balloon, f.details);
  ASSERT_TRUE(memory.error.empty()) << memory.error;
  std::ifstream in(path, std::ios::binary);
  // Each char read from the file becomes one uint8_t, so the two vectors compare byte for byte.
  const std::vector<std::uint8_t> disk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(disk, memory.bytes);
  // Exactly one entry means the export left no temporary file beside the result.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()), {}), 1);  // no temporary left
}

}  // namespace
}  // namespace balloon
