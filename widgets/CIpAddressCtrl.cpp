#include "widgets/CIpAddressCtrl.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace zemra {

namespace {

// Digits only, at most three, never more than 255: a larger number is cut back to 255 as it is
// typed, so the field can never hold a value no address has.
class OctetValidator final : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& pos) const override {
    if (input.isEmpty()) return Acceptable;
    if (input.size() > 3) return Invalid;
    for (QChar c : input) {
      if (c < u'0' || c > u'9') return Invalid;
    }
    if (input.toInt() > CIpAddressCtrl::kFieldMax) {
      input = QString::number(CIpAddressCtrl::kFieldMax);
      pos = static_cast<int>(input.size());
    }
    return Acceptable;
  }
};

}  // namespace

int OctetFromText(std::string_view part) {
  std::size_t i = 0;
  while (i < part.size() && (part[i] == ' ' || (part[i] >= '\t' && part[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
  long value = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
    value = value * 10 + (part[i] - '0');
    if (value > CIpAddressCtrl::kFieldMax) value = CIpAddressCtrl::kFieldMax + 1;  // no overflow
  }
  if (negative) return 0;
  return static_cast<int>(std::min<long>(value, CIpAddressCtrl::kFieldMax));
}

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  // As wide as four three-digit parts, like an edit for an address: it does not grow with the
  // form.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 1, 4, 1);
  layout->setSpacing(0);
  for (int i = 0; i < kFieldCount; ++i) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("field%1").arg(i));
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setValidator(new OctetValidator(field));
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
    m_fields[static_cast<std::size_t>(i)] = field;
    layout->addWidget(field);
    if (i + 1 < kFieldCount) layout->addWidget(new QLabel(QStringLiteral("."), this));
  }
  setFocusProxy(m_fields[0]);
  ShowEnabledState();
}

void CIpAddressCtrl::SetAddress(std::string_view dotted) {
  std::array<int, kFieldCount> fields{};
  for (int i = 0; i < kFieldCount; ++i) {
    const std::size_t dot = dotted.find('.');
    fields[static_cast<std::size_t>(i)] = OctetFromText(dotted.substr(0, dot));
    if (dot == std::string_view::npos) break;
    dotted.remove_prefix(dot + 1);
  }
  SetFields(fields);
}

void CIpAddressCtrl::SetFields(const std::array<int, kFieldCount>& fields) {
  m_movedOnTo = -1;
  for (int i = 0; i < kFieldCount; ++i) {
    const int value = std::clamp(fields[static_cast<std::size_t>(i)], 0, kFieldMax);
    Field(i)->setText(QString::number(value));
  }
}

void CIpAddressCtrl::ClearAddress() {
  m_movedOnTo = -1;
  for (QLineEdit* field : m_fields) field->clear();
}

std::array<int, CIpAddressCtrl::kFieldCount> CIpAddressCtrl::Fields() const {
  std::array<int, kFieldCount> fields{};
  for (int i = 0; i < kFieldCount; ++i) {
    // The validator keeps each field to three digits of at most 255; empty reads as 0.
    fields[static_cast<std::size_t>(i)] = std::min(Field(i)->text().toInt(), kFieldMax);
  }
  return fields;
}

std::string CIpAddressCtrl::Address() const {
  const std::array<int, kFieldCount> f = Fields();
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", f[0], f[1], f[2], f[3]);
  return text;
}

bool CIpAddressCtrl::IsBlank() const {
  for (const QLineEdit* field : m_fields) {
    if (!field->text().isEmpty()) return false;
  }
  return true;
}

bool CIpAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index >= 0 && event->type() == QEvent::KeyPress) {
    auto& key = *static_cast<QKeyEvent*>(event);
    const bool dot = key.key() == Qt::Key_Period || key.key() == Qt::Key_Comma;
    // People type the dot after a full part anyway: it belongs to the part just ended.
    const bool movedOnHere = std::exchange(m_movedOnTo, -1) == index;
    if (dot && movedOnHere) return true;
    if (HandleKey(index, key)) return true;
  } else if (index >= 0 && event->type() == QEvent::MouseButtonPress) {
    m_movedOnTo = -1;
  }
  return QFrame::eventFilter(watched, event);
}

int CIpAddressCtrl::IndexOf(QObject* field) const {
  for (int i = 0; i < kFieldCount; ++i) {
    if (Field(i) == field) return i;
  }
  return -1;
}

// True when the key was taken here rather than by the field.
bool CIpAddressCtrl::HandleKey(int index, QKeyEvent& key) {
  QLineEdit* field = Field(index);
  const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
  const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();
  if (key.matches(QKeySequence::Paste)) {
    const QString pasted = QGuiApplication::clipboard()->text().trimmed();
    if (!pasted.contains(u'.')) return false;  // a single number goes into this field
    SetAddress(pasted.toStdString());
    emit addressEdited();
    return true;
  }
  switch (key.key()) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
      // As in any address field: the dot ends this part; with nothing typed yet it is ignored.
      if (!field->text().isEmpty() && index + 1 < kFieldCount) MoveTo(index + 1, true, false);
      return true;
    case Qt::Key_Backspace:
      if (!atStart || index == 0) return false;
      MoveTo(index - 1, false, true);
      return true;
    case Qt::Key_Left:
      if (!atStart || index == 0) return false;
      MoveTo(index - 1, false, true);
      return true;
    case Qt::Key_Right:
      if (!atEnd || index + 1 == kFieldCount) return false;
      MoveTo(index + 1, false, false);
      return true;
    default:
      return false;
  }
}

void CIpAddressCtrl::MoveTo(int index, bool selectAll, bool atEnd) {
  QLineEdit* field = Field(index);
  field->setFocus(Qt::OtherFocusReason);
  if (selectAll) {
    field->selectAll();
  } else {
    field->deselect();
    field->setCursorPosition(atEnd ? static_cast<int>(field->text().size()) : 0);
  }
}

void CIpAddressCtrl::OnFieldEdited(int index) {
  QLineEdit* field = Field(index);
  // A full part moves on by itself, as the dot would.
  if (field->text().size() == 3 && field->cursorPosition() == 3 && index + 1 < kFieldCount) {
    MoveTo(index + 1, true, false);
    m_movedOnTo = index + 1;
  }
  emit addressEdited();
}

void CIpAddressCtrl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) ShowEnabledState();
  QFrame::changeEvent(event);
}

void CIpAddressCtrl::ShowEnabledState() {
  // Like an edit: the input colour while it takes typing, the window's colour while disabled.
  setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
}

}  // namespace zemra
