// The address field as a user types into it, and as the dialogs set and read it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "DialogRig.h"
#include "widgets/CIpAddressCtrl.h"

namespace zemra::test {
namespace {

using Fields = std::array<int, 4>;

class IpAddressField : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    field = new CIpAddressCtrl(window.get());
    layout->addWidget(field);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return field->Field(0)->hasFocus(); }, 2000));
  }

  // Each key goes where the keyboard focus is, as a user's would.
  void Type(const QString& keys) {
    for (QChar key : keys) QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
  }
  void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  int FocusedField() const {
    for (int i = 0; i < 4; ++i) {
      if (field->Field(i)->hasFocus()) return i;
    }
    return -1;
  }
  QString Texts() const {
    QStringList texts;
    for (int i = 0; i < 4; ++i) texts << field->Field(i)->text();
    return texts.join(u'|');
  }

  std::unique_ptr<QWidget> window;
  CIpAddressCtrl* field = nullptr;
};

TEST_F(IpAddressField, aDottedTextIsReadPartByPartAsAtoiReadsANumber) {
  struct Case {
    const char* text;
    Fields fields;
  };
  const Case cases[] = {
      {"192.168.0.50", {192, 168, 0, 50}},
      {"10.1", {10, 1, 0, 0}},            // missing parts are 0
      {" 7x.08.-3.999", {7, 8, 0, 255}},  // trailing text ignored; kept within 0 to 255
      {"1.2.3.4.5", {1, 2, 3, 4}},
      {"", {0, 0, 0, 0}},
      {"abc.def", {0, 0, 0, 0}},
      {"99999999999999999999.1.1.1", {255, 1, 1, 1}},  // no overflow
  };
  for (const Case& c : cases) {
    field->SetAddress(c.text);
    EXPECT_EQ(field->Fields(), c.fields) << c.text;
  }
  field->SetAddress("10.1.10.200");
  EXPECT_EQ(field->Address(), "10.1.10.200");
}

TEST_F(IpAddressField, anEmptyFieldReadsAsZero) {
  field->SetAddress("1.2.3.4");
  field->Field(2)->clear();
  EXPECT_EQ(field->Address(), "1.2.0.4");
  field->ClearAddress();
  EXPECT_TRUE(field->IsBlank());
  EXPECT_EQ(field->Address(), "0.0.0.0");
}

TEST_F(IpAddressField, aDotOrAThirdDigitMovesToTheNextField) {
  Type(QStringLiteral("192.168.0.50"));
  EXPECT_EQ(field->Address(), "192.168.0.50");
  EXPECT_EQ(FocusedField(), 3);

  field->ClearAddress();
  field->Field(0)->setFocus();
  Type(QStringLiteral("1921681"));  // no dots: each third digit moves on
  EXPECT_EQ(Texts(), QStringLiteral("192|168|1|"));
  EXPECT_EQ(FocusedField(), 2);
}

TEST_F(IpAddressField, typedSequencesGiveTheAddressTheirTypistMeant) {
  // Typed over an address the field already shows, from its first part on, as in the dialogs.
  struct Case {
    const char* shown;
    const char* keys;
    const char* address;
  };
  const Case cases[] = {
      {"10.1.10.200", "127.0.1.9", "127.0.1.9"},
      {"10.1.10.200", "192.168.10.20", "192.168.10.20"},
      {"1.2.3.4", "192.168.0.50", "192.168.0.50"},
      {"0.0.0.0", "10.0.0.254", "10.0.0.254"},
      // Without dots every third digit moves on; what is not typed keeps its value.
      {"1.2.3.4", "1921681", "192.168.1.4"},
      {"1.2.3.4", "123456789012", "123.255.255.12"},
      // Only the dot right after the move is the typist's own: a second one moves on.
      {"1.2.3.4", "255..7", "255.2.7.4"},
      {"1.2.3.4", "12.34", "12.34.3.4"},
      // A dot in a part typed short still ends it.
      {"10.1.10.200", "10.2.3.4", "10.2.3.4"},
  };
  for (const Case& c : cases) {
    field->SetAddress(c.shown);
    field->Field(0)->setFocus();
    field->Field(0)->selectAll();
    Type(QString::fromLatin1(c.keys));
    EXPECT_EQ(field->Address(), c.address) << c.shown << " typed over with " << c.keys;
  }
}

TEST_F(IpAddressField, aDotAfterAClickIsNoLongerTheMovedOnPartsOwn) {
  field->SetAddress("1.2.3.4");
  field->Field(0)->selectAll();
  Type(QStringLiteral("192"));
  ASSERT_EQ(FocusedField(), 1);
  QTest::mouseClick(field->Field(1), Qt::LeftButton);
  Type(QStringLiteral("."));
  EXPECT_EQ(FocusedField(), 2);
}

TEST_F(IpAddressField, aDotInAnEmptyFieldIsIgnored) {
  Type(QStringLiteral(".10..2"));
  EXPECT_EQ(Texts(), QStringLiteral("10|2||"));
}

TEST_F(IpAddressField, lettersAreRefusedAndNoFieldHoldsMoreThan255) {
  Type(QStringLiteral("a9b99"));
  EXPECT_EQ(field->Field(0)->text(), QStringLiteral("255"));  // "999" is cut back as typed
  EXPECT_EQ(FocusedField(), 1);
  Type(QStringLiteral("x-3 7"));
  EXPECT_EQ(field->Field(1)->text(), QStringLiteral("37"));
  for (int i = 0; i < 4; ++i) {
    field->Field(i)->setFocus();
    field->Field(i)->selectAll();
    Type(QStringLiteral("999"));
    EXPECT_LE(field->Fields()[static_cast<std::size_t>(i)], 255);
  }
  EXPECT_EQ(field->Address(), "255.255.255.255");
}

TEST_F(IpAddressField, backspaceInAnEmptyFieldGoesBackAndDeletesFromThere) {
  Type(QStringLiteral("10.2"));
  Press(Qt::Key_Backspace);  // deletes the 2
  EXPECT_EQ(FocusedField(), 1);
  Press(Qt::Key_Backspace);  // the field is empty: back to the first, at its end
  EXPECT_EQ(FocusedField(), 0);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(Texts(), QStringLiteral("1|||"));
}

TEST_F(IpAddressField, arrowKeysCrossFromOneFieldToTheNext) {
  field->SetAddress("1.2.3.4");
  field->Field(0)->setFocus();
  field->Field(0)->setCursorPosition(1);
  Press(Qt::Key_Right);
  EXPECT_EQ(FocusedField(), 1);
  Press(Qt::Key_Left);
  EXPECT_EQ(FocusedField(), 0);
}

TEST_F(IpAddressField, pastingADottedAddressFillsEveryField) {
  QGuiApplication::clipboard()->setText(QStringLiteral(" 172.16.5.4 "));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->Address(), "172.16.5.4");
}

}  // namespace
}  // namespace zemra::test
