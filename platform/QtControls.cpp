/*
 * Reads and writes the core's controls by number on a Qt widget tree, and turns scroll-bar actions
 * into the station's scroll codes. Each call first resolves the number through Find, then picks
 * the widget's kind with qobject_cast. A number that names no widget, or a widget of a kind the
 * call does not handle, changes nothing and reads back as empty text, unchecked, -1 or 0. Setters
 * hold a QSignalBlocker while they change a widget, so a value set from the core raises none of
 * that widget's own signals.
 */
#include "platform/QtControls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace balloon {

namespace {
// The size is passed, so the view need not be null-terminated; the text is read as UTF-8.
QString ToQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
}  // namespace

// The root is checked first because findChild searches only the root's children, never the root
// itself.
QWidget* QtControls::Find(int id) const {
  const QString name = QString::number(id);
  if (root_.objectName() == name) return &root_;
  return root_.findChild<QWidget*>(name);
}

void QtControls::SetText(int id, std::string_view text) {
  QWidget* w = Find(id);
  const QSignalBlocker block(w);
  // Buttons, labels, line edits and group boxes take the text directly; a combo box takes it as
  // its current text.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(ToQString(text));
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(ToQString(text));
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(ToQString(text));
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(ToQString(text));
  else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentText(ToQString(text));
}

std::string QtControls::GetText(int id) const {
  QWidget* w = Find(id);
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
  else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
  else if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
  // toStdString gives UTF-8, the same encoding SetText reads.
  return text.toStdString();
}

void QtControls::SetCheck(int id, bool checked) {
  if (auto* b = qobject_cast<QAbstractButton*>(Find(id))) {
    const QSignalBlocker block(b);
    b->setChecked(checked);
  }
}

bool QtControls::GetCheck(int id) const {
  auto* b = qobject_cast<QAbstractButton*>(Find(id));
  return b && b->isChecked();
}

void QtControls::SetListItems(int id, const std::vector<std::string>& items) {
  QWidget* w = Find(id);
  const QSignalBlocker block(w);
  if (auto* list = qobject_cast<QListWidget*>(w)) {
    // The old entries are cleared first, so the widget then holds exactly `items`, in order; an
    // empty vector leaves it empty.
    list->clear();
    for (const auto& item : items) list->addItem(QString::fromStdString(item));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->clear();
    for (const auto& item : items) combo->addItem(QString::fromStdString(item));
  }
}

void QtControls::SetListSelection(int id, int index) {
  QWidget* w = Find(id);
  const QSignalBlocker block(w);
  if (auto* list = qobject_cast<QListWidget*>(w)) list->setCurrentRow(index);
  else if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(index);
}

int QtControls::GetListSelection(int id) const {
  QWidget* w = Find(id);
  if (auto* list = qobject_cast<QListWidget*>(w)) return list->currentRow();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
  return -1;
}

void QtControls::SetScrollRange(int id, int minimum, int maximum) {
  if (auto* s = qobject_cast<QAbstractSlider*>(Find(id))) {
    const QSignalBlocker block(s);
    // setRange can move the value into the new range, and the blocker keeps that move from
    // reaching the core.
    s->setRange(minimum, maximum);
  }
}

void QtControls::SetScrollPosition(int id, int position) {
  if (auto* s = qobject_cast<QAbstractSlider*>(Find(id))) {
    const QSignalBlocker block(s);
    // Inside an action handler Qt propagates the slider position after the handler
    // returns, so both are set.
    s->setSliderPosition(position);
    s->setValue(position);
  }
}

int QtControls::GetScrollPosition(int id) const {
  auto* s = qobject_cast<QAbstractSlider*>(Find(id));
  // value() is the committed position, which ForwardScrollBar keeps apart from the thumb's
  // proposed position.
  return s ? s->value() : 0;
}

// Both connections end when `context` is destroyed, and `bar` is used by pointer inside them.
void ForwardScrollBar(QAbstractSlider* bar, QObject* context,
                      std::function<void(ScrollCode code, int thumb)> onScroll) {
  QObject::connect(bar, &QAbstractSlider::actionTriggered, context, [bar, onScroll](int action) {
    ScrollCode code;
    // Actions with no matching scroll code are ignored.
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::kLineUp; break;
      case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::kLineDown; break;
      case QAbstractSlider::SliderPageStepSub: code = ScrollCode::kPageUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::kPageDown; break;
      case QAbstractSlider::SliderToMinimum: code = ScrollCode::kTop; break;
      case QAbstractSlider::SliderToMaximum: code = ScrollCode::kBottom; break;
      case QAbstractSlider::SliderMove: code = ScrollCode::kThumbTrack; break;
      default: return;
    }
    // The action has already proposed a position; put the bar back where it was.
    const int proposed = bar->sliderPosition();
    // Restoring the old position cancels Qt's own move, and the core then places the bar through
    // SetScrollPosition. For example, with a single step of 1, a line step from 10 proposes 11:
    // the bar goes back to 10 and onScroll receives (kLineDown, 11).
    bar->setSliderPosition(bar->value());
    onScroll(code, proposed);
    // A drag gets no kEndScroll here, because the release handler below sends kThumbPosition and
    // then kEndScroll.
    if (code != ScrollCode::kThumbTrack) onScroll(ScrollCode::kEndScroll, 0);
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, context, [bar, onScroll] {
    // The thumb's position at release is reported as the final thumb position.
    onScroll(ScrollCode::kThumbPosition, bar->sliderPosition());
    onScroll(ScrollCode::kEndScroll, 0);
  });
}

}  // namespace balloon
