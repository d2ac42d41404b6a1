/*
 * Writes a measured balloon as a SOFA FreeFieldDirectivityTF file that netCDF builds in memory and
 * that is then written to disk whole. BuildSofa picks the measured directions and creates an
 * in-memory netCDF-4 file. WriteSofa(ncid, …) defines the attributes, dimensions and variables,
 * leaves define mode and fills the variables; any failure aborts the file. The closed image lives
 * in a SofaImage, which MakeSofaBytes copies into a byte vector and WriteSofa(image, path) passes
 * to WriteFileAtomically.
 */
#include "analysis/SofaExport.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <ctime>
#include <string_view>

#include "base/AtomicFile.h"
#include "base/Version.h"

namespace balloon {

namespace {

// The current UTC time, in the same form as SofaDetails::dateCreated, used for DateCreated and
// DateModified when no date is given.
std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// Every netCDF call goes through Check; the first failure is kept and later calls skipped,
// so the writer reads as the file's layout rather than as error handling.
class Writer {
 public:
  explicit Writer(int ncid) : ncid_(ncid) {}

  bool Failed() const { return status_ != NC_NOERR; }
  // Only meaningful once Failed() is true: it joins netCDF's message for the first failing status
  // with the label of the call that gave it.
  std::string Error() const { return std::string("netCDF: ") + nc_strerror(status_) + " at " + where_; }

  // Keeps only the first failure, because later errors cannot overwrite status_ and where_. The
  // report therefore names the call that started the trouble.
  void Check(int status, const char* where) {
    if (status_ == NC_NOERR && status != NC_NOERR) {
      status_ = status;
      where_ = where;
    }
  }
  // Returns −1 on failure or after an earlier one. Any call that later gets this id is skipped
  // anyway, because every helper tests Failed() first.
  int Dim(const char* name, std::size_t length) {
    int id = -1;
    if (!Failed()) Check(nc_def_dim(ncid_, name, length, &id), name);
    return id;
  }
  // Every variable is a double. ids holds at most four dimensions, and the callers here pass two
  // or three.
  int Var(const char* name, std::initializer_list<int> dims) {
    int id = -1;
    std::array<int, 4> ids{};
    std::size_t n = 0;
    for (int d : dims) ids[n++] = d;
    if (!Failed()) Check(nc_def_var(ncid_, name, NC_DOUBLE, int(n), ids.data(), &id), name);
    return id;
  }
  void Text(int var, const char* name, const std::string& value) {
    if (!Failed()) Check(nc_put_att_text(ncid_, var, name, value.size(), value.c_str()), name);
  }
  void Put(int var, const double* values, const char* where) {
    if (!Failed()) Check(nc_put_var_double(ncid_, var, values), where);
  }

 private:
  int ncid_;
  int status_ = NC_NOERR;
  const char* where_ = "";
};

}  // namespace

// The text of the Comment attribute. It states both turntable senses and that azimuth = 360 − TT1
// angle; when mirrored, a note is added that azimuth then equals the TT1 angle.
std::string TurningSense(bool mirrored) {
  return std::string(
             "Turning sense: a positive TT1 angle turns the loudspeaker counter-clockwise seen "
             "from above, so the microphone lies to the loudspeaker's right; a positive TT2 "
             "angle tilts its front down, so the microphone looks at it from above (+90: over "
             "its top). ReceiverPosition gives the microphone's direction in this file's frame: "
             "azimuth counter-clockwise seen from above (90: the loudspeaker's left), so "
             "azimuth = 360 - TT1 angle.") +
         (mirrored ? " Exported mirrored (--mirror-horizontal): a rig whose TT1 turns the "
                     "other way, azimuth = TT1 angle."
                   : "");
}

namespace {

// The measured directions, each once.
std::vector<GridDirection> MeasuredDirections(const MeasuredBalloon& balloon) {
  std::vector<GridDirection> directions;
  for (const GridDirection& d : UniqueDirections(balloon.Grid()))
    if (balloon.DirectionMeasured(d.v, d.h)) directions.push_back(d);
  return directions;
}

// Defines and fills the file's layout in the open netCDF file `ncid`; returns the first
// failure, empty when every call succeeded. The pressures go one receiver at a time, so
// the whole Data.Real and Data.Imag arrays (30 MB for a 5-degree balloon) are never in
// memory at once.
std::string WriteSofa(int ncid, const MeasuredBalloon& balloon, const SofaDetails& details,
                      const std::vector<GridDirection>& directions) {
  // r is the receiver count and n the band width. The band runs from BandBegin up to BandEnd
  // exclusive, so BandBegin 10 and BandEnd 700 give N = 690.
  const std::size_t r = directions.size();
  const int first = balloon.BandBegin();
  const std::size_t n = std::size_t(balloon.BandEnd() - first);
  const std::string comment =
      TurningSense(balloon.MirrorHorizontal()) + (details.comment.empty() ? "" : " " + details.comment);
  Writer w(ncid);
  // DateModified receives the same date as DateCreated.
  const std::string date = details.dateCreated.empty() ? NowUtc() : details.dateCreated;
  const struct {
    const char* name;
    std::string value;
  } globals[] = {
      {"Conventions", "SOFA"},
      {"Version", "2.1"},
      {"SOFAConventions", "FreeFieldDirectivityTF"},
      {"SOFAConventionsVersion", "1.1"},
      {"DataType", "TF"},
      {"RoomType", "free field"},
      {"Title", details.title},
      {"DateCreated", date},
      {"DateModified", date},
      {"APIName", "Balloon Station"},
      {"APIVersion", kStationVersion},
      {"AuthorContact", details.authorContact},
      {"Organization", details.organization},
      {"License", details.license},
      {"ApplicationName", "Balloon Station"},
      {"ApplicationVersion", kStationVersion},
      {"Comment", comment},
      {"DatabaseName", details.databaseName},
      {"SourceType", details.sourceType},
      {"SourceManufacturer", details.sourceManufacturer},
      {"EmitterDescription", "the loudspeaker as a whole"},
      {"Description", "balloon measured on a " + std::to_string(balloon.Grid().stepDeg) +
                          " degree grid; level = 20 log10(|p| / 20 uPa)"},
  };
  for (const auto& g : globals) w.Text(NC_GLOBAL, g.name, g.value);

  const int dI = w.Dim("I", 1), dC = w.Dim("C", 3), dM = w.Dim("M", 1), dR = w.Dim("R", r),
            dE = w.Dim("E", 1), dN = w.Dim("N", n);

  // Defines a variable and marks it as cartesian in metres; used for the listener, source and
  // emitter vectors.
  auto cartesian = [&](const char* name, std::initializer_list<int> dims) {
    const int id = w.Var(name, dims);
    w.Text(id, "Type", "cartesian");
    w.Text(id, "Units", "metre");
    return id;
  };
  const int listenerPosition = cartesian("ListenerPosition", {dI, dC});
  const int listenerView = cartesian("ListenerView", {dI, dC});
  const int listenerUp = w.Var("ListenerUp", {dI, dC});
  // ReceiverPosition is R × C and spherical: each row holds azimuth, elevation and radius.
  const int receiverPosition = w.Var("ReceiverPosition", {dR, dC});
  w.Text(receiverPosition, "Type", "spherical");
  w.Text(receiverPosition, "Units", "degree, degree, metre");
  const int sourcePosition = cartesian("SourcePosition", {dI, dC});
  w.Text(sourcePosition, "Reference", "The turntables' centre of rotation");
  const int sourceView = cartesian("SourceView", {dI, dC});
  w.Text(sourceView, "Reference",
         "The loudspeaker's front: the direction at 0 degrees horizontal and 0 degrees tilt");
  const int sourceUp = w.Var("SourceUp", {dI, dC});
  w.Text(sourceUp, "Reference", "The loudspeaker's top: the direction at +90 degrees tilt");
  const int emitterPosition = cartesian("EmitterPosition", {dE, dC});
  // A phase referred to the acoustic centre: the emitter stands there.
  if (balloon.PhaseOrigin())
    w.Text(emitterPosition, "Reference",
           "The acoustic centre every phase is referred to, from the turntables' centre of rotation");
  const int dataReal = w.Var("Data.Real", {dM, dR, dN});
  const int dataImag = w.Var("Data.Imag", {dM, dR, dN});
  // The delay taken out of every receiver's phase (the balloon's one timing reference).
  int delay = -1;
  // Data.Delay exists only when the balloon has a timing. Otherwise delay stays −1 and the Put
  // below is skipped.
  if (balloon.TimingMs()) {
    delay = w.Var("Data.Delay", {dI, dR});
    w.Text(delay, "Units", "second");
  }
  const int frequencies = w.Var("N", {dN});
  w.Text(frequencies, "LongName", "frequency");
  w.Text(frequencies, "Units", "hertz");
  // Leaves define mode. Every dimension, variable and attribute must be defined before this call,
  // and every Put must come after it.
  if (!w.Failed()) w.Check(nc_enddef(ncid), "enddef");

  // Listener and source share the origin, face +x and have +z up. This frame is the one in which
  // the ReceiverPosition azimuths are read.
  const double origin[3] = {0, 0, 0}, front[3] = {1, 0, 0}, up[3] = {0, 0, 1};
  w.Put(listenerPosition, origin, "ListenerPosition");
  w.Put(listenerView, front, "ListenerView");
  w.Put(listenerUp, up, "ListenerUp");
  w.Put(sourcePosition, origin, "SourcePosition");
  w.Put(sourceView, front, "SourceView");
  w.Put(sourceUp, up, "SourceUp");
  // Without a phase origin the emitter is written at (0, 0, 0), the turntables' centre.
  const std::array<double, 3> emitter = balloon.PhaseOrigin().value_or(std::array<double, 3>{});
  w.Put(emitterPosition, emitter.data(), "EmitterPosition");

  std::vector<double> positions;
  positions.reserve(3 * r);
  for (const GridDirection& d : directions) {
    // The station's horizontal angle puts the microphone to the loudspeaker's right.
    const double azimuth = d.azimuthDeg == 0 ? 0.0 : 360.0 - d.azimuthDeg;
    positions.insert(positions.end(), {azimuth, d.elevationDeg, details.radiusM});
  }
  w.Put(receiverPosition, positions.data(), "ReceiverPosition");
  if (delay >= 0) {
    // Every receiver gets the same delay, converted from milliseconds to seconds: 2.5 ms is
    // written as 0.0025.
    const std::vector<double> delays(r, *balloon.TimingMs() / 1000);
    w.Put(delay, delays.data(), "Data.Delay");
  }

  // Only the band's frequencies are written, so the list has exactly N values.
  std::vector<double> hz(balloon.Frequencies().begin() + first,
                        balloon.Frequencies().begin() + first + std::ptrdiff_t(n));
  w.Put(frequencies, hz.data(), "N");

  // re and im hold one receiver's n values and are reused for each receiver, so only one row of
  // each array is in memory at a time.
  std::vector<double> re(n), im(n);
  for (std::size_t i = 0; i < r && !w.Failed(); ++i) {
    for (std::size_t k = 0; k < n; ++k) {
      const int point = first + int(k);
      // A band point this direction never measured is written as NaN in both parts.
      if (!balloon.Measured(directions[i].v, directions[i].h, point)) {
        re[k] = im[k] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      const auto z = balloon.Value(directions[i].v, directions[i].h, point);
      // Scales a magnitude-1 matrix value to kPascalAt90Db pascals, the pressure of 90 dB SPL.
      re[k] = double(z.real()) * kPascalAt90Db;
      im[k] = double(z.imag()) * kPascalAt90Db;
    }
    // The slab is measurement 0, receiver i, all n frequencies.
    const std::size_t start[3] = {0, i, 0}, count[3] = {1, 1, n};
    w.Check(nc_put_vara_double(ncid, dataReal, start, count, re.data()), "Data.Real");
    if (!w.Failed()) w.Check(nc_put_vara_double(ncid, dataImag, start, count, im.data()), "Data.Imag");
  }
  return w.Failed() ? w.Error() : std::string();
}

}  // namespace

SofaImage BuildSofa(const MeasuredBalloon& balloon, const SofaDetails& details) {
  SofaImage image;
  const std::vector<GridDirection> directions = MeasuredDirections(balloon);
  if (directions.empty()) {
    image.error = "no direction of the balloon holds a measurement";
    return image;
  }
  const std::size_t n = std::size_t(balloon.BandEnd() - balloon.BandBegin());
  int ncid = -1;
  const int created = nc_create_mem("balloon.sofa", NC_NETCDF4, 4 * directions.size() * n * 8, &ncid);
  if (created != NC_NOERR) {
    image.error = std::string("netCDF: ") + nc_strerror(created);
    return image;
  }
  if (std::string error = WriteSofa(ncid, balloon, details, directions); !error.empty()) {
    // nc_abort discards the unfinished file, so a failed build carries an error and no memory.
    nc_abort(ncid);
    image.error = error;
    return image;
  }
  NC_memio memory{};
  // nc_close_memio hands netCDF's buffer over. image.memory takes ownership and frees it with
  // std::free, even when closing reported an error.
  const int closed = nc_close_memio(ncid, &memory);
  image.memory.reset(memory.memory);
  image.size = memory.size;
  if (closed != NC_NOERR) image.error = std::string("netCDF: ") + nc_strerror(closed);
  return image;
}

// Copies the image into a vector. On failure the bytes stay empty and only the error is passed on.
SofaBytes MakeSofaBytes(const MeasuredBalloon& balloon, const SofaDetails& details) {
  const SofaImage image = BuildSofa(balloon, details);
  if (!image.error.empty()) return {{}, image.error};
  const auto* bytes = static_cast<const std::uint8_t*>(image.memory.get());
  return {{bytes, bytes + image.size}, {}};
}

// A build error is reported before any file is touched. The path is listed as written only on
// success.
ExportResult WriteSofa(const SofaImage& image, const std::string& path) {
  if (!image.error.empty()) return {false, "Unable to build " + path + ": " + image.error, {}};
  const WriteResult written =
      WriteFileAtomically(path, {static_cast<const std::uint8_t*>(image.memory.get()), image.size});
  if (!written.ok) return {false, "Unable to write " + path + ": " + written.error, {}};
  return {true, {}, {path}};
}

ExportResult ExportSofa(const MeasuredBalloon& balloon, const std::string& path,
                        const SofaDetails& details) {
  // netCDF's own image of the file goes to the disk as it is, without a copy.
  return WriteSofa(BuildSofa(balloon, details), path);
}

}  // namespace balloon
