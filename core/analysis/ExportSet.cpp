#include "analysis/ExportSet.h"

#include <cstdint>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "analysis/CsvExport.h"
#include "analysis/FrdExport.h"
#include "base/AtomicFile.h"
#include "base/PathText.h"

namespace balloon {
namespace {

// Runs one piece of work on a thread of its own and keeps its result; the thread is
// joined when the result is asked for, or when the object goes, whatever ended the export.
class Background {
 public:
  template <typename Work>
  explicit Background(Work work)
      : thread_([this, work = std::move(work)]() mutable {
          try {
            result_ = work();
          } catch (const std::bad_alloc&) {
            result_ = ExportResult{false, "out of memory", {}};
          }
        }) {}
  ~Background() {
    if (thread_.joinable()) thread_.join();
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  ExportResult Result() {
    if (thread_.joinable()) thread_.join();
    return std::move(result_);
  }

 private:
  ExportResult result_;
  std::thread thread_;  // last: starts once the result's place is made
};

ExportResult Failed(const std::string& path, const std::string& error) {
  return {false, "Unable to write " + path + ": " + error, {}};
}

}  // namespace

std::vector<ExportResult> ExportFormats(const MeasuredBalloon& balloon, const std::string& folder,
                                        const std::string& name, const ExportChoice& choice) {
  std::vector<ExportResult> results;
  const std::string base = PathIn(folder, name);
  const std::string csvPath = base + ".csv", sofaPath = base + ".sofa";

  std::optional<Background> frd;
  if (choice.frd) frd.emplace([&] { return ExportFrdFiles(balloon, folder, name); });

  // The SOFA file is built and written to its temporary file on a thread of its own, the
  // CSV table on this one (and its helper); each is put in place only once the formats
  // before it are, and dropped if one of them failed.
  std::optional<AtomicFile> sofaFile;
  std::optional<Background> sofa;
  if (choice.sofa) {
    sofa.emplace([&] {
      const SofaImage image = BuildSofa(balloon, choice.sofaDetails);
      if (!image.error.empty()) return ExportResult{false, "Unable to build " + sofaPath + ": " + image.error, {}};
      sofaFile.emplace(sofaPath);
      if (!sofaFile->Write({static_cast<const std::uint8_t*>(image.memory.get()), image.size}))
        return Failed(sofaPath, sofaFile->Error());
      return ExportResult{true, {}, {sofaPath}};
    });
  }
  std::optional<AtomicFile> csv;
  std::string csvError;
  if (choice.csv) {
    csv.emplace(csvPath);
    csvError = WriteCsv(balloon, *csv);
  }

  if (frd) {
    results.push_back(frd->Result());
    if (!results.back().ok) return results;
  }
  if (choice.csv) {
    if (csvError.empty()) {
      const WriteResult committed = csv->Commit();
      if (!committed.ok) csvError = committed.error;
    }
    if (!csvError.empty()) {
      results.push_back(Failed(csvPath, csvError));
      return results;
    }
    results.push_back({true, {}, {csvPath}});
  }
  if (sofa) {
    results.push_back(sofa->Result());
    if (!results.back().ok) return results;
    const WriteResult committed = sofaFile->Commit();
    if (!committed.ok) results.back() = Failed(sofaPath, committed.error);
  }
  return results;
}

}  // namespace balloon
