#include "analysis/ExportSet.h"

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

  // The CSV table goes into its temporary file meanwhile; it is put in place only after
  // the FRD set is, and dropped if the set failed.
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
    if (!csvError.empty()) {
      results.push_back(Failed(csvPath, csvError));
      return results;
    }
    // The table's flush and its rename on the thread while the SOFA file is built.
    Background committed([&] {
      const WriteResult written = csv->Commit();
      return written.ok ? ExportResult{true, {}, {csvPath}} : Failed(csvPath, written.error);
    });
    std::optional<SofaImage> sofa;
    if (choice.sofa) sofa.emplace(BuildSofa(balloon, choice.sofaDetails));
    results.push_back(committed.Result());
    if (!results.back().ok) return results;
    if (sofa) results.push_back(WriteSofa(*sofa, sofaPath));
    return results;
  }
  if (choice.sofa) results.push_back(ExportSofa(balloon, sofaPath, choice.sofaDetails));
  return results;
}

}  // namespace balloon
