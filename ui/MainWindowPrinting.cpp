#include "ui/MainWindowPrinting.h"

#include <QAction>
#include <QKeySequence>

#include "app/MainWindowLayout.h"
#include "ui/MainWindow.h"
#include "ui/PrintSettingsDialog.h"

namespace balloon {

MainWindowPrinting::MainWindowPrinting(MainWindow& window, OperatorMessages& messages)
    : QObject(&window),
      window_(window),
      messages_(messages),
      host_(
          &window, [&window] { return window.ClientImage(); },
          [this](PrintSettings& s) { return EditSettings(s); }) {
  // No control of the window sends command 103: a shortcut and a context-menu entry do.
  auto* print = new QAction("Print...", &window);
  print->setShortcut(QKeySequence::Print);
  print->setShortcutContext(Qt::WindowShortcut);
  connect(print, &QAction::triggered, &window, [&window] { window.Logic().OnCommand(cmd::kPrint); });
  window.addAction(print);
  window.setContextMenuPolicy(Qt::ActionsContextMenu);
  window.Logic().onPrint = [this] { Print(); };
}

PrintOutcome MainWindowPrinting::Print() { return PrintMainWindow(settings_, host_, messages_); }

void MainWindowPrinting::ScreenCopy() { CopyScreen(host_, messages_); }

bool MainWindowPrinting::EditSettings(PrintSettings& settings) {
  PrintSettingsDialog dialog(settings, &window_);
  dialog.onScreenCopy = [this] { ScreenCopy(); };
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace balloon
