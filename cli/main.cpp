// balloon-cli: the station without a window.

#include <QGuiApplication>
#include <signal.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "cli/Commands.h"

namespace {

// Qt's notes about the runtime folder are noise for a command-line tool.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg && message.startsWith("QStandardPaths:")) return;
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietMessages);
  // A file beyond the size limit (ulimit -f) is a write error the writer reports, not a
  // silent death.
  ::signal(SIGXFSZ, SIG_IGN);
  // Pictures are drawn with QPainter on images; no display is needed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  // Typed numbers and files always use a decimal point, whatever the desktop language.
  std::setlocale(LC_NUMERIC, "C");
  balloon::cli::Args args(argv + 1, argv + argc);
  return balloon::cli::RunCli(args);
}
