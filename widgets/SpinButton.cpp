#include "widgets/SpinButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zemra {

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton* arrow : {m_up, m_down}) {
    arrow->setArrowType(arrow == m_up ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    arrow->setIconSize(QSize(7, 7));
    layout->addWidget(arrow);
    const int direction = arrow == m_up ? 1 : -1;
    connect(arrow, &QToolButton::pressed, this, [this, direction] { ArrowPressed(direction); });
    connect(arrow, &QToolButton::clicked, this, [this, arrow, direction] {
      // While held, auto-repeat re-emits released, clicked and pressed with the arrow still
      // down; the clicked of the final release (arrow up) brings no step of its own.
      if (arrow->isDown()) ArrowRepeated(direction);
    });
    connect(arrow, &QToolButton::released, this, [this, arrow] {
      if (!arrow->isDown()) m_held.invalidate();
    });
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void SpinButton::SetBuddy(QLineEdit* buddy) {
  if (m_buddy) m_buddy->removeEventFilter(this);
  m_buddy = buddy;
  if (m_buddy) m_buddy->installEventFilter(this);
}

void SpinButton::Step(int delta) {
  OnDeltaPos(delta);
  emit deltaPos(delta);
}

void SpinButton::setVisible(bool visible) {
  QWidget::setVisible(visible);
  if (m_buddy) m_buddy->setVisible(visible);
}

QString SpinButton::BuddyText() const {
  return m_buddy ? m_buddy->text() : QString();
}

void SpinButton::SetBuddyText(const QString& text) {
  if (m_buddy) m_buddy->setText(text);
}

bool SpinButton::eventFilter(QObject* watched, QEvent* event) {
  // The event's type first: the buddy reports its own destruction here too, and a look at the
  // guarded pointer then would take a half-destroyed widget for a line edit.
  if (event->type() == QEvent::KeyPress && watched == m_buddy && isEnabled()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      Step(key->key() == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SpinButton::ArrowPressed(int direction) {
  // The hold starts with the press and its first step; the pressed signals auto-repeat emits
  // again while the arrow stays down belong to the same hold.
  if (m_held.isValid()) return;
  m_held.start();
  Step(direction);
}

void SpinButton::ArrowRepeated(int direction) {
  const double seconds = m_held.isValid() ? m_held.elapsed() / 1000.0 : 0.0;
  Step(direction * AccelIncrement(m_accels, seconds));
}

}  // namespace zemra
