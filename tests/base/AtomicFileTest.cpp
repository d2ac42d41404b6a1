/*
 * Tests the atomic save and guarded read routines. WriteFileAtomically and AtomicFile write into a
 * temporary beside the target, and only a commit puts it in place, so refused targets, permission
 * errors and size limits must leave the old file and no ".tmp" leftovers. Further cases cover
 * links followed to their targets, kept file modes, the umask for new files, the sweep of stale
 * temporaries, a set of files committed together, "-" as standard output, and readers that refuse
 * anything but regular files. SaveInChild runs a save in a forked process so that a lowered limit
 * or identity never reaches the test process.
 */
#include "base/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utime.h>

#include "support/TempDir.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// kOld is what each target holds before a save; kNew's 4000 bytes exceed the 1000-byte file size
// limit that the full-file-system case sets.
const std::string kOld = "the old file, byte for byte\n";
const std::vector<std::uint8_t> kNew(4000, 'n');

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Leftover temporaries beside any file of the folder.
int Temporaries(const fs::path& folder) {
  int n = 0;
  // Any name containing ".tmp" counts, so a temporary left under any naming scheme fails the
  // checks.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp") != std::string::npos) ++n;
  return n;
}

// Runs `save` in a child process (for limits and identities the test itself must not take
// on) and returns what it reported: the error, or "" when the save succeeded.
std::string SaveInChild(const std::function<void()>& prepare, const std::string& path) {
  // The pipe carries the child's error text, and an empty report means the save succeeded.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  // The child leaves with _exit, which skips atexit handlers and stdio flushing, so the test
  // framework state it inherited from the fork is not wound up a second time.
  if (child == 0) {
    ::close(pipeFds[0]);
    prepare();
    const WriteResult r = WriteFileAtomically(path, kNew);
    const std::string report = r.ok ? "" : r.error;
    if (::write(pipeFds[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) report.append(buffer, std::size_t(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return report;
}

// The group is changed before the user because, once the process is no longer root, it could not
// change its group; any failure ends the child with status 3.
void DropRoot() {
  // Root writes into read-only folders; the test's saver must not.
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
}

// One target the saver must refuse: make builds it and returns its path, and reasonHolds is a
// fragment the error must contain.
struct RefusedCase {
  const char* name;
  // Makes the target in `dir` (beside "old", which holds kOld) and returns the path to save.
  std::function<std::string(const TempDir& dir)> make;
  const char* reasonHolds;  // a piece of the error
};

TEST(AtomicFileTest, RefusedTargetsLeaveEverythingAsItWas) {
  const RefusedCase cases[] = {
      {"FIFO",
       [](const TempDir& d) {
         ::mkfifo(d.File("pipe").c_str(), 0644);
         return d.File("pipe");
       },
       "a FIFO, not a regular file"},
      {"link to a FIFO",
       [](const TempDir& d) {
         ::mkfifo(d.File("pipe").c_str(), 0644);
         fs::create_symlink("pipe", d.File("link"));
         return d.File("link");
       },
       "leads to"},
      {"folder",
       [](const TempDir& d) {
         fs::create_directory(d.File("folder"));
         return d.File("folder");
       },
       "a folder"},
      {"socket",
       [](const TempDir& d) {
         // Binding a Unix socket to a path leaves a socket file there as the target; snprintf cuts
         // a path longer than sun_path instead of writing past it.
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         const std::string p = d.File("sock");
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
         ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
         ::close(s);
         return p;
       },
       "a socket"},
      {"link loop",
       [](const TempDir& d) {
         // a and b point at each other, so resolving either never reaches a file.
         fs::create_symlink("b", d.File("a"));
         fs::create_symlink("a", d.File("b"));
         return d.File("a");
       },
       "symbolic links"},
  };
  // Each case gets a fresh folder, so a FIFO or link made by one case cannot meet another.
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Put(dir.File("old"), kOld);
    const std::string path = c.make(dir);
    // symlink_status looks at the path itself, not at what a link leads to, so the later check
    // shows whether a link was replaced.
    const auto before = fs::symlink_status(path).type();
    const WriteResult r = WriteFileAtomically(path, kNew);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.reasonHolds), std::string::npos) << r.error;
    // Every refusal must state that nothing was written, as well as naming the reason.
    EXPECT_NE(r.error.find("nothing was written"), std::string::npos) << r.error;
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    EXPECT_EQ(Contents(dir.File("old")), kOld);
    EXPECT_EQ(Temporaries(dir.path()), 0);
    // CheckSaveTarget must refuse the same targets by itself, without attempting a write.
    EXPECT_FALSE(CheckSaveTarget(path).empty());
  }
}

TEST(AtomicFileTest, FailedWritesKeepTheOldFileAndSayWhy) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    fs::perms folderMode;
    const char* reason;  // the system's words
  };
  TempDir dir;
  const fs::path folder = dir.path() / "locked";
  const Case cases[] = {
      {"read-only folder",
       [] { DropRoot(); },
       fs::perms(0555),
       "Permission denied"},
      {"full file system",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         // With SIGXFSZ ignored, a write past the 1000-byte limit fails with "File too large"
         // instead of killing the child; kNew's 4000 bytes cross that limit.
         const rlimit limit{1000, 1000};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       fs::perms(0755),
       "File too large"},
  };
  fs::create_directory(folder);
  const std::string path = (folder / "box.bal").string();
  Put(path, kOld);
  // The test folder and the file are opened up so that the child, after leaving root, can still
  // reach the target.
  fs::permissions(dir.path(), fs::perms(0755));
  fs::permissions(path, fs::perms(0644));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 0555 removes write permission, so no temporary can be created beside the target; under 0755
    // a temporary is created, and the size limit stops it.
    fs::permissions(folder, c.folderMode);
    const std::string error = SaveInChild(c.prepare, path);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(Contents(path), kOld);
    EXPECT_EQ(Temporaries(folder), 0);
  }
  // Write permission is restored so that TempDir can remove the folder's contents.
  fs::permissions(folder, fs::perms(0755));
}

TEST(AtomicFileTest, LinksAreFollowedAndStayLinks) {
  TempDir dir;
  fs::create_directory(dir.File("real"));
  fs::create_directory(dir.File("links"));
  Put(dir.File("real/box.bal"), kOld);
  // links/box.bal leads to the real file, again.bal reaches it through a second link, and
  // dangling.bal leads to real/new.bal, which does not exist yet.
  fs::create_symlink("../real/box.bal", dir.File("links/box.bal"));
  fs::create_symlink("box.bal", dir.File("links/again.bal"));
  fs::create_symlink("../real/new.bal", dir.File("links/dangling.bal"));

  for (const char* link : {"links/box.bal", "links/again.bal", "links/dangling.bal"}) {
    SCOPED_TRACE(link);
    const WriteResult r = WriteFileAtomically(dir.File(link), kNew);
    ASSERT_TRUE(r.ok) << r.error;
    // The link itself must remain, with the new bytes in the file it leads to; saving through the
    // dangling link creates real/new.bal.
    EXPECT_TRUE(fs::is_symlink(dir.File(link)));
    EXPECT_EQ(Contents(dir.File(link)), std::string(kNew.begin(), kNew.end()));
  }
  EXPECT_EQ(Contents(dir.File("real/new.bal")), std::string(kNew.begin(), kNew.end()));
  EXPECT_EQ(Temporaries(dir.File("real")) + Temporaries(dir.File("links")), 0);
}

TEST(AtomicFileTest, KeepsAFilesModeAndGivesNewFilesTheUmask) {
  TempDir dir;
  Put(dir.File("private.pre"), kOld);
  fs::permissions(dir.File("private.pre"), fs::perms(0600));
  // Under umask 027 a new file comes out 0640, with group write and all other-user bits masked,
  // while the existing 0600 file keeps its own mode.
  const mode_t old = ::umask(027);
  const bool savedOver = WriteFileAtomically(dir.File("private.pre"), kNew).ok;
  const bool savedNew = WriteFileAtomically(dir.File("new.pre"), kNew).ok;
  ::umask(old);
  ASSERT_TRUE(savedOver && savedNew);
  EXPECT_EQ(fs::status(dir.File("private.pre")).permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(dir.File("new.pre")).permissions(), fs::perms(0640));
}

TEST(AtomicFileTest, SweepsOnlyStaleTemporariesOfTheSameFile) {
  TempDir dir;
  // age writes a file and sets its access and modification times the given number of seconds in
  // the past.
  const auto age = [&](const std::string& name, int seconds) {
    Put(dir.File(name), "left over");
    const utimbuf times{std::time(nullptr) - seconds, std::time(nullptr) - seconds};
    ::utime(dir.File(name).c_str(), &times);
  };
  age("box.bal.tmpAb3xQ9", kStaleTemporarySeconds + 60);  // a killed save: swept
  age("box.bal.tmpZZ12zz", 5);                            // maybe a save in flight: kept
  age("other.bal.tmpAb3xQ9", kStaleTemporarySeconds + 60); // another file's: kept
  age("box.bal.tmp-notours", kStaleTemporarySeconds + 60); // not our pattern: kept
  // Of the four leftovers, only the temporary of box.bal that is older than kStaleTemporarySeconds
  // and in the expected form is removed; a young one may belong to a save still in progress.
  ASSERT_TRUE(WriteFileAtomically(dir.File("box.bal"), kNew).ok);
  EXPECT_FALSE(fs::exists(dir.File("box.bal.tmpAb3xQ9")));
  EXPECT_TRUE(fs::exists(dir.File("box.bal.tmpZZ12zz")));
  EXPECT_TRUE(fs::exists(dir.File("other.bal.tmpAb3xQ9")));
  EXPECT_TRUE(fs::exists(dir.File("box.bal.tmp-notours")));
}

TEST(AtomicFileTest, PiecesOfAnySizeMakeTheWholeFileOnlyOnCommit) {
  TempDir dir;
  const std::string path = dir.File("box.bal");
  Put(path, kOld);
  // Small pieces gathered in the buffer, one larger than the buffer written straight
  // through, an empty one, and pieces that straddle the buffer's end.
  std::string expected;
  // The loop adds 2000 pieces of 97 to 396 bytes, with lengths cycling every 300 pieces and
  // letters every 26.
  std::vector<std::string> pieces = {"head,", std::string(300'000, 'b'), "", "x"};
  for (int i = 0; i < 2000; ++i) pieces.push_back(std::string(std::size_t(97 + i % 300), char('a' + i % 26)));
  AtomicFile file(path);
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(file.Write(piece));
    expected += piece;
    // The target must still hold kOld after every piece, however much has gone into the temporary.
    EXPECT_EQ(Contents(path), kOld);  // nothing in place before the commit
  }
  ASSERT_TRUE(file.Commit().ok);
  EXPECT_EQ(Contents(path), expected);
  EXPECT_EQ(Temporaries(dir.path()), 0);

  {
    AtomicFile abandoned(path);
    // This write is larger than the 300,000-byte piece that goes straight through, so it reaches
    // the temporary on disk; the destructor, running without a Commit, must remove it.
    abandoned.Write(std::string(500'000, 'z'));
    EXPECT_TRUE(fs::exists(abandoned.TemporaryPath()));
  }  // destroyed without a commit: the file stays as it was
  EXPECT_EQ(Contents(path), expected);
  EXPECT_EQ(Temporaries(dir.path()), 0);
}

TEST(AtomicFileTest, ASetIsPutInPlaceTogetherAndAFailedFileIsLeftOut) {
  TempDir dir;
  fs::create_directory(dir.File("folder.frd"));
  Put(dir.File("b.frd"), kOld);
  // Each file is written and finished on its own, and folder.frd's failure is only required after
  // CommitTogether.
  std::vector<AtomicFile> files;
  for (const char* name : {"a.frd", "b.frd", "folder.frd", "c.frd"}) {
    files.emplace_back(dir.File(name));
    files.back().Write(std::string(name) + " new\n");
    files.back().Finish();
    if (std::string(name) != "folder.frd") {
      EXPECT_FALSE(files.back().Failed()) << name;
    }
  }
  EXPECT_FALSE(fs::exists(dir.File("a.frd")));  // nothing in place before the commit
  EXPECT_EQ(Contents(dir.File("b.frd")), kOld);
  // CommitTogether reports the folder's failure but still puts the other three files in place,
  // marking only files[2] as failed and leaving the folder as it was.
  const WriteResult r = CommitTogether(files);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("it is a folder"), std::string::npos) << r.error;
  EXPECT_TRUE(files[2].Failed());
  EXPECT_EQ(Contents(dir.File("a.frd")), "a.frd new\n");
  EXPECT_EQ(Contents(dir.File("b.frd")), "b.frd new\n");
  EXPECT_EQ(Contents(dir.File("c.frd")), "c.frd new\n");
  EXPECT_TRUE(fs::is_directory(dir.File("folder.frd")));
  EXPECT_EQ(Temporaries(dir.path()), 0);
}

TEST(AtomicFileTest, DashWritesTextToStandardOutput) {
  TempDir dir;
  const std::string text = "750 lines\n";
  testing::internal::CaptureStdout();
  // "-" as the path sends the bytes to standard output, and no file named "-" appears in the
  // working folder.
  const WriteResult r = WriteFileOrStdout("-", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  // fflush pushes out any bytes still in the stdio buffer before the capture ends, so none are
  // missing from the captured text.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(fs::exists("-"));
}

TEST(AtomicFileTest, ReadersTakeRegularFilesOnly) {
  TempDir dir;
  ::mkfifo(dir.File("pipe").c_str(), 0644);  // nobody writes: a blocking open would hang
  fs::create_directory(dir.File("folder"));
  Put(dir.File("file"), kOld);
  struct Case {
    const char* name;
    const char* holds;
  } cases[] = {{"pipe", "a FIFO"}, {"folder", "a folder"}, {"missing", "No such file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each refused path must give opened false with the reason in error, and CheckReadableFile
    // must give the same reason without reading.
    const ReadResult r = ReadFilePrefix(dir.File(c.name), 100);
    EXPECT_FALSE(r.opened);
    EXPECT_NE(r.error.find(c.holds), std::string::npos) << r.error;
    EXPECT_NE(CheckReadableFile(dir.File(c.name)).find(c.holds), std::string::npos);
  }
  // A limit of 5 on the longer kOld returns its first 5 bytes and sets truncated.
  const ReadResult r = ReadFilePrefix(dir.File("file"), 5);
  EXPECT_TRUE(r.opened && r.truncated);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), kOld.substr(0, 5));
  EXPECT_EQ(CheckReadableFile(dir.File("file")), "");
}

}  // namespace
}  // namespace balloon
