/*
 * Shows the station's operator messages and file choices as Qt dialogs, owned by an optional
 * parent widget. Show and both choosers block in a modal dialog until the operator answers, while
 * Notify only opens a box and returns. A cancelled chooser yields no value rather than an empty
 * path.
 */
#include "platform/QtOutside.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace balloon {

namespace {
QString ToQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
}  // namespace

void QtMessages::Notify(std::string_view text, std::string_view caption, MessageIcon icon) {
  // The box is allocated on the heap and deleted by Qt when closed (WA_DeleteOnClose), because it
  // stays open after this call returns.
  auto* box = new QMessageBox(owner_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setWindowTitle(ToQString(caption));
  box->setText(ToQString(text));
  // kQuestion and kNone both get the information icon here, unlike in Show.
  box->setIcon(icon == MessageIcon::kError     ? QMessageBox::Critical
               : icon == MessageIcon::kWarning ? QMessageBox::Warning
                                               : QMessageBox::Information);
  box->setStandardButtons(QMessageBox::Ok);
  box->show();
}

MessageAnswer QtMessages::Show(std::string_view text, std::string_view caption, MessageIcon icon,
                               MessageButtons buttons) {
  QMessageBox box(owner_);
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  switch (icon) {
    case MessageIcon::kInformation: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::kWarning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::kError: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
    // With kNone the box shows no icon.
    case MessageIcon::kNone: break;
  }
  switch (buttons) {
    case MessageButtons::kOk: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageButtons::kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::kRetrySkipStop: {
      // Because these buttons are custom, exec() returns no standard-button value, so the answer
      // comes from clickedButton(). Any button other than Retry or Skip counts as Stop.
      QAbstractButton* retry = box.addButton("Retry", QMessageBox::AcceptRole);
      QAbstractButton* skip = box.addButton("Skip", QMessageBox::DestructiveRole);
      box.addButton("Stop", QMessageBox::RejectRole);
      box.exec();
      if (box.clickedButton() == retry) return MessageAnswer::kRetry;
      if (box.clickedButton() == skip) return MessageAnswer::kSkip;
      return MessageAnswer::kStop;
    }
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::kYes;
    case QMessageBox::No: return MessageAnswer::kNo;
    case QMessageBox::Cancel: return MessageAnswer::kCancel;
    // Ok, or any other result, reads as kOk, except that a Yes/No box answers kNo.
    default: return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
  }
}

// Every beep kind gives the same application beep.
void QtMessages::Beep(BeepKind) { QApplication::beep(); }

std::optional<std::string> QtFileChooser::ChooseOpen(const FileChoice& choice) {
  const QString path = QFileDialog::getOpenFileName(owner_, ToQString(choice.title),
                                                    ToQString(choice.initialPath),
                                                    ToQString(choice.filter));
  // The dialog returns an empty path on cancel, which is reported as no choice.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtFileChooser::ChooseSave(const FileChoice& choice) {
  QFileDialog dialog(owner_, ToQString(choice.title), ToQString(choice.initialPath),
                     ToQString(choice.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets the default one.
  if (!choice.defaultExtension.empty()) dialog.setDefaultSuffix(ToQString(choice.defaultExtension));
  // Cancel, or an accepted dialog with no selected file, yields no choice; otherwise the first
  // selected file is used.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace balloon
