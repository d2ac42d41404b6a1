/*
 * Writes and reads the text form of a balloon's field expansion. FieldFileText prints a magic
 * line, six header lines in a fixed order, then for each frequency an "f" line followed by one "RE
 * IM" line per coefficient, and a closing "end". ParseFieldFile walks the same layout with the
 * Lines splitter, checking each header name, word count and value range. It returns the contents
 * only when every check passes; otherwise it returns the line number and the reason. ReadFieldFile
 * caps the bytes read before parsing, and LooksLikeFieldFile checks only the leading magic.
 */
#include "field/FieldFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace balloon {

namespace {

// 512 × 2^20 = 536,870,912 bytes; ReadFieldFile refuses a truncated read rather than parse a
// cut-off text.
constexpr std::size_t kMaxFileBytes = 512u << 20;
// A 5° grid holds order 35; a file claiming much more is not ours.
constexpr int kMaxOrder = 40;

// snprintf returns the length it wanted, so n is clamped to 0..255: a negative n appends nothing,
// and a longer line is cut at 255 characters.
void Append(std::string& out, const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  out.append(line, std::size_t(std::max(0, std::min(n, int(sizeof line) - 1))));
}

// Walks the text line by line, splitting each into words; numbers must fill their word.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // Moves to the next line holding any word, skipping blank lines and lines whose first word
  // starts with '#'. number_ counts every line, skipped ones too, so errors name the file's own
  // line. Words are views into the text, which must outlive them.
  bool Next() {
    while (!text_.empty()) {
      const std::size_t end = text_.find('\n');
      std::string_view line = text_.substr(0, end);
      text_ = end == std::string_view::npos ? std::string_view{} : text_.substr(end + 1);
      ++number_;
      // Files with "\r\n" endings split the same as those with "\n".
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      words_.clear();
      std::size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) words_.push_back(line.substr(i, j - i));
        i = j;
      }
      // words_[0] has at least one character, because only non-empty words are pushed.
      if (words_.empty() || words_[0][0] == '#') continue;
      return true;
    }
    return false;
  }
  const std::vector<std::string_view>& Words() const { return words_; }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  std::vector<std::string_view> words_;
  int number_ = 0;
};

// from_chars must consume the whole word and the value must be finite: "1.5x", "inf" and "+1" all
// fail.
bool Number(std::string_view word, double& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}
bool Whole(std::string_view word, int& value, int low, int high) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

}  // namespace

std::string FieldFileText(const BalloonFieldExpansion& f, const BalloonFileSettings& s) {
  std::string out;
  out.reserve(64 + f.fields.size() * 40 * 64);
  out += kFieldFileMagic;
  out += "\n# Outgoing spherical waves of a balloon, one block per frequency:\n"
         "# p(r, theta, phi) = sum b_nm * h_n(k r) / h_n(k r0) * Y_nm(theta, phi)  (docs/file-formats.md)\n";
  Append(out, "origin_m %.6f %.6f %.6f\n", f.origin.x, f.origin.y, f.origin.z);
  Append(out, "measured_distance_m %.9g\n", f.measuredDistanceM);
  Append(out, "speed_of_sound_mps %.9g\n", f.speedOfSoundMps);
  Append(out, "grid %d %d\n", f.stepDeg, f.gridOrder);
  Append(out, "trailer %d %d %d %d %d %d %d\n", s.windowType, s.rateIndex, s.smoothingIndex,
         s.fftWindowStart, s.fromIndex, s.toIndex, s.angleStep);
  Append(out, "frequencies %d %zu\n", f.bandBegin, f.fields.size());
  for (const FrequencyField& field : f.fields) {
    const WaveCoefficients& c = field.coefficients;
    // The parser checks this word order, HZ ORDER RESIDUAL HELD R0. The wave number is not
    // written; reading rebuilds it from hz and the speed of sound.
    Append(out, "f %.9g %d %.6g %d %.9g\n", field.hz, c.order, field.residual, field.held ? 1 : 0,
           c.referenceRadius);
    for (const auto& b : c.b) Append(out, "%.10g %.10g\n", b.real(), b.imag());
  }
  out += "end\n";
  return out;
}

WriteResult WriteFieldFile(const std::string& path, const BalloonFieldExpansion& field,
                           const BalloonFileSettings& settings) {
  const std::string text = FieldFileText(field, settings);
  return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

FieldFileRead ParseFieldFile(std::string_view text) {
  FieldFileRead read;
  Lines lines(text);
  const auto fail = [&](const std::string& what) {
    read.contents.reset();
    read.error = "line " + std::to_string(lines.Number()) + ": " + what;
    return read;
  };
  // The magic may follow blank or '#' lines here, but it must be exactly two words.
  if (!lines.Next() || lines.Words().size() != 2 || lines.Words()[0] != "balloon-field" || lines.Words()[1] != "1")
    return fail("not a sound field file (it must start with \"balloon-field 1\")");
  FieldFileContents c;
  BalloonFieldExpansion& f = c.field;
  BalloonFileSettings& s = c.settings;
  const char* headers[] = {"origin_m", "measured_distance_m", "speed_of_sound_mps", "grid", "trailer", "frequencies"};
  int count = 0;
  for (const char* header : headers) {
    if (!lines.Next() || lines.Words()[0] != header) return fail(std::string("expected \"") + header + "\"");
    const auto& w = lines.Words();
    const std::string_view name = header;
    bool ok = true;
    if (name == "origin_m") {
      ok = w.size() == 4 && Number(w[1], f.origin.x) && Number(w[2], f.origin.y) && Number(w[3], f.origin.z) &&
           f.origin.Norm() < 10;
    } else if (name == "measured_distance_m") {
      ok = w.size() == 2 && Number(w[1], f.measuredDistanceM) && f.measuredDistanceM > 0.05 && f.measuredDistanceM < 1000;
    } else if (name == "speed_of_sound_mps") {
      ok = w.size() == 2 && Number(w[1], f.speedOfSoundMps) && f.speedOfSoundMps > 100 && f.speedOfSoundMps < 2000;
    } else if (name == "grid") {
      ok = w.size() == 3 && Whole(w[1], f.stepDeg, 5, 10) && (f.stepDeg == 5 || f.stepDeg == 10) &&
           Whole(w[2], f.gridOrder, 0, kMaxOrder);
    } else if (name == "trailer") {
      ok = w.size() == 8 && Whole(w[1], s.windowType, 0, 9) && Whole(w[2], s.rateIndex, 0, 7) &&
           Whole(w[3], s.smoothingIndex, 0, 5) && Whole(w[4], s.fftWindowStart, 0, 400) &&
           Whole(w[5], s.fromIndex, 0, 9) && Whole(w[6], s.toIndex, 0, 7) && Whole(w[7], s.angleStep, 0, 1);
    } else {
      // count is bounded so that bandBegin + count never exceeds kUsedValuesPerPoint.
      ok = w.size() == 3 && Whole(w[1], f.bandBegin, 0, kUsedValuesPerPoint - 1) &&
           Whole(w[2], count, 0, kUsedValuesPerPoint - f.bandBegin);
    }
    if (!ok) return fail(std::string("\"") + header + "\" holds no valid values");
  }
  for (int i = 0; i < count; ++i) {
    FrequencyField field;
    WaveCoefficients& co = field.coefficients;
    // w refers to the Lines object's own vector, so after lines.Next() below it already holds the
    // new line's words.
    const auto& w = lines.Words();
    int held = 0;
    if (!lines.Next() || w.size() != 6 || w[0] != "f" || !Number(w[1], field.hz) || !(field.hz > 0) ||
        !Whole(w[2], co.order, 0, kMaxOrder) || !Number(w[3], field.residual) || !Whole(w[4], held, 0, 1) ||
        !Number(w[5], co.referenceRadius) || !(co.referenceRadius > 0))
      return fail("expected \"f HZ ORDER RESIDUAL HELD R0\" for frequency " + std::to_string(i + 1));
    field.held = held == 1;
    // k = 2πf / c; for example, 1000 Hz at 343 m/s gives about 18.32 rad/m.
    co.waveNumber = 2 * 3.14159265358979323846 * field.hz / f.speedOfSoundMps;
    // (order + 1)² coefficient lines follow, e.g. 16 for order 3.
    co.b.resize(std::size_t(CoefficientCount(co.order)));
    for (auto& b : co.b) {
      double re = 0, im = 0;
      if (!lines.Next() || w.size() != 2 || !Number(w[0], re) || !Number(w[1], im))
        return fail("expected a coefficient \"RE IM\"");
      b = {re, im};
    }
    f.fields.push_back(std::move(field));
  }
  if (!lines.Next() || lines.Words().size() != 1 || lines.Words()[0] != "end")
    return fail("expected \"end\" after the last frequency");
  read.contents = std::move(c);
  return read;
}

FieldFileRead ReadFieldFile(const std::string& path) {
  const ReadResult file = ReadFilePrefix(path, kMaxFileBytes);
  FieldFileRead read;
  if (!file.opened) {
    read.error = "cannot open: " + file.error;
    return read;
  }
  if (file.truncated) {
    read.error = "larger than a sound field file can be (512 MB)";
    return read;
  }
  return ParseFieldFile({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()});
}

bool LooksLikeFieldFile(const std::string& path) {
  // Reads only the 15 bytes that "balloon-field 1" takes, so a file opening with a comment or
  // blank line fails here even though ParseFieldFile would accept it.
  const ReadResult file = ReadFilePrefix(path, 15);
  return file.opened && std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size())
                                .starts_with(kFieldFileMagic);
}

}  // namespace balloon
