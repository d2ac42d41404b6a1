/*
 * Reads a SOFA FreeFieldDirectivityTF file from bytes into imported curves, one per measurement
 * and receiver whose direction lies on the 5-degree grid. ParseSofa opens an in-memory copy with
 * netCDF and checks the convention, the M, R, N and C dimensions, and the shapes of Data.Real,
 * Data.Imag, N and ReceiverPosition. It reads the frequencies and positions whole and the
 * pressures one measurement at a time. Every refusal clears the curves and returns a message, and
 * OpenFile closes the netCDF handle on every return.
 */
#include "analysis/SofaImport.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/MeasuredBalloon.h"
#include "analysis/SofaExport.h"

namespace balloon {

namespace {

// More values than this are not a loudspeaker balloon; refusing them keeps memory bounded.
constexpr std::size_t kMostValues = 20'000'000;

std::string NetcdfError(int status) { return nc_strerror(status); }

// Returns empty when the global attribute is missing, is not text or is longer than 4096
// characters. Trailing NULs are stripped before the text is compared with a convention name.
std::string GlobalText(int ncid, const char* name) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid, NC_GLOBAL, name, &type, &length) != NC_NOERR || type != NC_CHAR || length > 4096) return {};
  std::string text(length, '\0');
  if (nc_get_att_text(ncid, NC_GLOBAL, name, text.data()) != NC_NOERR) return {};
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Applies the same checks as GlobalText to a variable's attribute but keeps trailing NULs; it is
// used only with a prefix test.
std::string VariableText(int ncid, int var, const char* name) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid, var, name, &type, &length) != NC_NOERR || type != NC_CHAR || length > 4096) return {};
  std::string text(length, '\0');
  if (nc_get_att_text(ncid, var, name, text.data()) != NC_NOERR) return {};
  return text;
}

// Dimension ids, −1 until found, and the lengths of those dimensions.
struct Dims {
  int m = -1, r = -1, n = -1, c = -1;
  std::size_t mLength = 0, rLength = 0, nLength = 0, cLength = 0;
};

// Closes the file whatever way the reader leaves.
struct OpenFile {
  int ncid = -1;
  ~OpenFile() {
    if (ncid >= 0) nc_close(ncid);
  }
};

}  // namespace

SofaReadResult ParseSofa(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  SofaReadResult result;
  // Clears any curves already read, so a refusal never returns part of a file.
  auto fail = [&](const std::string& what) {
    result.curves.clear();
    result.error = what;
    return result;
  };
  if (bytes.size() < 8) return fail("not a SOFA file: too short");
  // nc_open_mem takes a non-const buffer, so the bytes are copied. copy is declared before file,
  // so it is destroyed after the handle closes.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  OpenFile file;
  const int opened = nc_open_mem("import.sofa", NC_NOWRITE, copy.size(), copy.data(), &file.ncid);
  if (opened != NC_NOERR) {
    // Reset so that OpenFile's destructor does not close a handle that never opened.
    file.ncid = -1;
    return fail("not a SOFA (netCDF-4) file: " + NetcdfError(opened));
  }
  const int ncid = file.ncid;
  const std::string conventions = GlobalText(ncid, "SOFAConventions");
  if (conventions != "FreeFieldDirectivityTF")
    return fail("not a FreeFieldDirectivityTF SOFA file: SOFAConventions is \"" + conventions.substr(0, 60) + "\"");

  Dims d;
  for (auto [name, id, length] : {std::tuple{"M", &d.m, &d.mLength}, std::tuple{"R", &d.r, &d.rLength},
                                  std::tuple{"N", &d.n, &d.nLength}, std::tuple{"C", &d.c, &d.cLength}}) {
    if (nc_inq_dimid(ncid, name, id) != NC_NOERR || nc_inq_dimlen(ncid, *id, length) != NC_NOERR)
      return fail(std::string("the dimension ") + name + " is missing");
  }
  if (d.cLength != 3) return fail("the dimension C is not 3");
  if (d.mLength == 0 || d.rLength == 0 || d.nLength == 0) return fail("the file holds no data");
  // The product is tested in division form so that M × R × N cannot overflow: with N = 1000, M × R
  // may reach 20000.
  if (d.mLength * d.rLength > kMostValues / d.nLength || d.nLength > kMostValues)
    return fail("the file holds more than " + std::to_string(kMostValues) + " values");

  int dataReal = -1, dataImag = -1, frequencies = -1, receivers = -1;
  for (auto [name, id] : {std::pair{"Data.Real", &dataReal}, std::pair{"Data.Imag", &dataImag},
                          std::pair{"N", &frequencies}, std::pair{"ReceiverPosition", &receivers}})
    if (nc_inq_varid(ncid, name, id) != NC_NOERR) return fail(std::string("the variable ") + name + " is missing");
  for (int var : {dataReal, dataImag}) {
    int ndims = 0;
    std::array<int, NC_MAX_VAR_DIMS> ids{};
    nc_inq_varndims(ncid, var, &ndims);
    if (ndims != 3 || nc_inq_vardimid(ncid, var, ids.data()) != NC_NOERR || ids[0] != d.m || ids[1] != d.r ||
        ids[2] != d.n)
      return fail("Data.Real and Data.Imag must be M x R x N");
  }
  int frequencyDims = 0, frequencyDim = -1;
  nc_inq_varndims(ncid, frequencies, &frequencyDims);
  if (frequencyDims != 1 || nc_inq_vardimid(ncid, frequencies, &frequencyDim) != NC_NOERR || frequencyDim != d.n)
    return fail("the frequencies N must be a list of N values");
  int positionDims = 0;
  std::array<int, NC_MAX_VAR_DIMS> positionIds{};
  nc_inq_varndims(ncid, receivers, &positionDims);
  if (positionDims < 2 || positionDims > 3 || nc_inq_vardimid(ncid, receivers, positionIds.data()) != NC_NOERR ||
      positionIds[0] != d.r || positionIds[1] != d.c)
    return fail("ReceiverPosition must be R x C, R x C x I or R x C x M");
  // Stays 1 for R × C. A third dimension must either have length 1 or be M itself, in which case
  // there is one position set per measurement.
  std::size_t positionSets = 1;
  if (positionDims == 3) {
    nc_inq_dimlen(ncid, positionIds[2], &positionSets);
    if (positionSets != 1 && !(positionIds[2] == d.m))
      return fail("ReceiverPosition must be R x C, R x C x I or R x C x M");
  }
  // Measurements told apart by something else (a turned source, SourceView per M) would
  // all land on the same receiver directions.
  if (d.mLength > 1 && positionSets == 1)
    return fail("the " + std::to_string(d.mLength) +
                " measurements share one set of receiver positions; only directions given by "
                "ReceiverPosition are read");
  const std::string type = VariableText(ncid, receivers, "Type");
  // A Type that begins with "spherical" makes the positions azimuth, elevation and radius; any
  // other Type, or none, makes them cartesian x, y, z.
  const bool spherical = type.rfind("spherical", 0) == 0;

  std::vector<double> hz(d.nLength), positions(d.rLength * 3 * positionSets);
  if (int s = nc_get_var_double(ncid, frequencies, hz.data()); s != NC_NOERR)
    return fail("cannot read N: " + NetcdfError(s));
  if (int s = nc_get_var_double(ncid, receivers, positions.data()); s != NC_NOERR)
    return fail("cannot read ReceiverPosition: " + NetcdfError(s));
  // Frequencies at or below 0 Hz have no place on a log axis; the rest must rise.
  std::vector<std::size_t> used;
  // Non-positive and non-finite frequencies are skipped, not refused, and used keeps the indices
  // of the rest, which must strictly rise. So 100, 0, 200 keeps indices 0 and 2, while 100, 100 is
  // refused at value 2.
  for (std::size_t k = 0; k < hz.size(); ++k) {
    if (!(hz[k] > 0) || !std::isfinite(hz[k])) continue;
    if (!used.empty() && !(hz[k] > hz[used.back()]))
      return fail("the frequencies N do not rise at value " + std::to_string(k + 1));
    used.push_back(k);
  }
  if (used.empty()) return fail("the frequencies N hold no value above 0 Hz");

  // Buffers for one measurement's R × N slab, reused for each m.
  std::vector<double> re(d.rLength * d.nLength), im(d.rLength * d.nLength);
  for (std::size_t m = 0; m < d.mLength; ++m) {
    const std::size_t start[3] = {m, 0, 0}, count[3] = {1, d.rLength, d.nLength};
    if (int s = nc_get_vara_double(ncid, dataReal, start, count, re.data()); s != NC_NOERR)
      return fail("cannot read Data.Real: " + NetcdfError(s));
    if (int s = nc_get_vara_double(ncid, dataImag, start, count, im.data()); s != NC_NOERR)
      return fail("cannot read Data.Imag: " + NetcdfError(s));
    for (std::size_t r = 0; r < d.rLength; ++r) {
      // Positions are stored R x C (x sets): entry (r, c, set) at (r * 3 + c) * sets + set.
      const std::size_t set = positionSets == 1 ? 0 : m;
      double p[3];
      for (std::size_t c = 0; c < 3; ++c) p[c] = positions[(r * 3 + c) * positionSets + set];
      double azimuth = p[0], elevation = p[1];
      if (!spherical) {
        // Converts cartesian to degrees: (0, 1, 0) gives azimuth 90 and elevation 0.
        azimuth = std::atan2(p[1], p[0]) * 180 / std::numbers::pi;
        elevation = std::atan2(p[2], std::hypot(p[0], p[1])) * 180 / std::numbers::pi;
      }
      // Snaps to the 5-degree grid and refuses any direction more than 0.01 degree off it:
      // elevation 10.005 snaps to 10, while 12 is off the grid. Azimuth is first wrapped into
      // 0..360, so −90 becomes 270.
      const double tilt = std::round(elevation / 5) * 5;
      double horizontal = std::fmod(std::fmod(azimuth, 360.0) + 360.0, 360.0);
      const double snapped = std::round(horizontal / 5) * 5;
      // At a tilt of ±90 every azimuth is the same point, so the azimuth is not checked there and
      // is stored as 0.
      const bool pole = std::abs(tilt) == 90;
      if (!std::isfinite(elevation) || !std::isfinite(azimuth) || std::abs(elevation - tilt) > 0.01 ||
          std::abs(tilt) > 90 || (!pole && std::abs(horizontal - snapped) > 0.01)) {
        // Counts every receiver skipped for being off the grid or non-finite.
        ++result.offGrid;
        continue;
      }
      // A snapped value of 360 (from 359.999) wraps to 0.
      horizontal = pole ? 0 : std::fmod(snapped, 360.0);
      ImportedCurve curve;
      curve.tiltDeg = int(tilt);
      curve.horizontalDeg = int(horizontal);
      curve.source = fileName + ", measurement " + std::to_string(m + 1) + ", receiver " + std::to_string(r + 1);
      for (std::size_t k : used) {
        const std::complex<double> pressure(re[r * d.nLength + k], im[r * d.nLength + k]);
        // Level re 90 dB: a magnitude of kPascalAt90Db gives 20·log10(1) + 90 = 90 dB, and a tenth
        // of it gives 70 dB.
        const double magnitude = std::abs(pressure);
        curve.hz.push_back(hz[k]);
        // A pressure of nothing is a frequency this direction was not measured at.
        curve.levelDb.push_back(magnitude > 0 && std::isfinite(magnitude)
                                    ? 20 * std::log10(magnitude / kPascalAt90Db) + 90
                                    : NAN);
        // A real part of exactly zero, −0 included, becomes 1e-9, so a zero pressure reads as
        // phase 0 rather than 180. A non-finite magnitude gives phase 0.
        const double real = pressure.real() == 0 ? 1e-9 : pressure.real();
        curve.phaseDeg.push_back(std::isfinite(magnitude) ? std::atan2(pressure.imag(), real) * kDegreesPerRadian : 0);
      }
      result.curves.push_back(std::move(curve));
    }
  }
  // There is no error even when every receiver was off the grid; the curves are then empty and
  // offGrid says why.
  return result;
}

}  // namespace balloon
