// What the window says about itself: the Help menu (the guide and About), the tooltips of the
// live display, and the shortcut in every command's tooltip.
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtGlobal>

#include "res/ProgramResources.h"
#include "ui/CQorvelControllerDlg.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

// The unit's short information text, one trimmed line under another.
QString FirmwareLines(const std::string& text) {
  // Splits on any run of carriage returns and line feeds, trims each line and drops blank ones.
  // The join indents every line after the first by four spaces, matching the indent AboutText
  // gives the first, so "A\r\n\r\n B \r\n" becomes "A" and "    B" on two lines.
  QStringList lines;
  const QString all = QString::fromLatin1(text.data(), qsizetype(text.size()));
  for (const QString& line : all.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
  return lines.join(QStringLiteral("\n    "));
}

// The status-flag lamps: lamp, what it reports.
const std::pair<int, const char*> kFlagLamps[] = {
    {ctl::kAlarm1Lamp, "Alarm 1: red while the thermometer reports alarm 1 (status bit 0x200)"},
    {ctl::kAlarm2Lamp, "Alarm 2: red while the thermometer reports alarm 2 (status bit 0x800)"},
    {ctl::kSignalLamp,
     "Signal: red while the thermometer reports its signal flag (status bit "
     "0x400)"},
    {ctl::kObscurationLamp,
     "Obscuration: red while the ratio thermometer reports obscuration "
     "(status bit 0x40)"},
    {ctl::kLaserLamp, "Laser: red while the aiming laser is on"},
    {ctl::kCalibrationLamp,
     "Calibration: red while the user calibration is not 1000, so the "
     "readings are scaled"},
};

}  // namespace

void CQorvelControllerDlg::BuildHelpMenu() {
  // These handlers are registered before the menu-bar check, so the help commands have them even
  // when no menu bar was built; both always return true.
  m_updateHandlers[cmd::kHelpGuide] = [] { return true; };
  m_updateHandlers[cmd::kAbout] = [] { return true; };
  if (!m_menu) return;
  QMenu* menu = m_menu->addMenu(QStringLiteral("&Help"));
  QAction* guide = CommandAction(cmd::kHelpGuide, QStringLiteral("&Guide to the Window"));
  guide->setShortcut(QKeySequence::HelpContents);
  menu->addAction(guide);
  menu->addSeparator();
  menu->addAction(CommandAction(cmd::kAbout, QStringLiteral("&About ZEMRAnet")));
}

void CQorvelControllerDlg::ShowShortcutsInToolTips() {
  // Menu items and toolbar buttons share their actions: the toolbar's tooltip names the key.
  for (const auto& [id, action] : m_commandActions) {
    // Actions that never got a text keep their tooltip as it is.
    if (action->text().isEmpty()) continue;
    // The tip is rebuilt from the text each time rather than added to the current tooltip, so a
    // second call does not name the key twice; "&Open..." with Ctrl+O gives "Open (Ctrl+O)".
    QString tip = PlainCommandText(id);
    if (!action->shortcut().isEmpty())
      tip += QStringLiteral(" (%1)").arg(action->shortcut().toString(QKeySequence::NativeText));
    action->setToolTip(tip);
  }
}

void CQorvelControllerDlg::ShowGuide() {
  // The guide dialog is built once and kept, and later calls only bring it back to the front. A
  // guide file that cannot be opened leaves the browser empty.
  if (!m_guide) {
    m_guide = new QDialog(this);
    m_guide->setObjectName(QStringLiteral("guide"));
    m_guide->setWindowTitle(QStringLiteral("Guide to the Window"));
    auto* layout = new QVBoxLayout(m_guide);
    auto* text = new QTextBrowser(m_guide);
    text->setObjectName(QStringLiteral("guideText"));
    QFile file(ProgramGuidePath());
    if (file.open(QIODevice::ReadOnly)) text->setHtml(QString::fromUtf8(file.readAll()));
    layout->addWidget(text);
    m_guide->resize(560, 520);
  }
  m_guide->show();
  m_guide->raise();
  m_guide->activateWindow();
}

QString CQorvelControllerDlg::AboutText(const QString& firmware) const {
  QStringList lines;
  // qVersion() is the Qt library loaded at run time and QT_VERSION_STR the one the program was
  // compiled against, so the line shows both when they differ.
  lines << QStringLiteral("ZEMRAnet %1").arg(QStringLiteral(ZEMRA_VERSION));
  lines << QStringLiteral("Qt %1 (built with %2)")
               .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
  lines << QString();
  // Without a connection the box stops after the program lines and the blank one.
  if (!m_connected) {
    lines << QStringLiteral("No thermometer connected.");
    return lines.join(QLatin1Char('\n'));
  }
  const auto* identity = Control<QLabel>(ctl::kIdentityText);
  const auto* serial = Control<QLineEdit>(ctl::kSerialNumberEdit);
  lines << QStringLiteral("Thermometer: %1").arg(identity ? identity->text() : QString());
  lines << QStringLiteral("Serial number: %1").arg(serial ? serial->text() : QString());
  lines << QStringLiteral("Firmware (IFO 0):\n    %1")
               .arg(firmware.isEmpty() ? QStringLiteral("could not be read") : firmware);
  lines << QStringLiteral("Connected to %1").arg(ConnectionTarget());
  return lines.join(QLatin1Char('\n'));
}

Task<> CQorvelControllerDlg::OnAbout() {
  QString firmware;
  // The firmware is asked for when About opens, in its turn on the link; while a command holds
  // the link, the box says what it knows without it.
  if (m_connected && !LinkCommandsHeld()) {
    auto job = [](CQRVSerialPort& link) {
      std::string text;
      // A failed ReadIFO0 yields an empty string, whatever it left in text.
      return link.ReadIFO0(text) == LinkResult::kOk ? text : std::string();
    };
    firmware = FirmwareLines(co_await m_worker->Run(nullptr, "firmware", 0, job));
  }
  // m_going is checked after the read, so once it has been set no box is shown.
  if (m_going) co_return;
  m_prompts.Message(this, AboutText(firmware), QStringLiteral("About ZEMRAnet"),
                    PromptIcon::kInformation);
}

void CQorvelControllerDlg::UpdateLiveToolTips() {
  const QString unit = QString::fromLatin1(m_unitText.data(), qsizetype(m_unitText.size()));
  const double span = m_gaugeHigh - m_gaugeLow;
  // mark maps a fraction of the gauge scale to a whole degree, rounding half up: on a 0 to 100
  // scale, 0.04, 0.48 and 0.56 give 4, 48 and 56.
  const auto mark = [&](double fraction) { return int(m_gaugeLow + fraction * span + 0.5); };
  // Each arg() fills the lowest-numbered placeholder still left, so the calls below fill %1 to %7
  // in order, and the unit fills every %7. Orange's end and red's start both come from mark(0.56).
  const QString gauge = QStringLiteral(
                            "Internal temperature of the thermometer, scale %1 to %2%7.\n"
                            "Blue: up to %3%7 (cold). Green: to %4%7 (normal).\n"
                            "Orange: to %5%7 (warm). Red: above %6%7 (too hot).")
                            .arg(m_gaugeLow)
                            .arg(m_gaugeHigh)
                            .arg(mark(0.04))
                            .arg(mark(0.48))
                            .arg(mark(0.56))
                            .arg(mark(0.56))
                            .arg(unit);
  // %6 is 4 when the output is set to 4 to 20 mA and 0 otherwise, so the tip reads either 4 to 20
  // mA or 0 to 20 mA.
  const QString bar = QStringLiteral(
                          "Live temperature on the measuring range %1 to %2%5.\n"
                          "Red: inside the analogue output span, %3 to %4%5 (%6 to 20 mA).\n"
                          "^^^^ above the range, vvvv below it.")
                          .arg(m_rangeLow)
                          .arg(m_rangeHigh)
                          .arg(m_outputLow)
                          .arg(m_outputHigh)
                          .arg(unit)
                          .arg(m_output4to20 ? 4 : 0);
  const QString internalLamp = QStringLiteral("Internal temperature: red at or above %1%2")
                                   .arg(m_internalAlarmLevel)
                                   .arg(unit);
  const std::pair<int, QString> tips[] = {{ctl::kInternalGauge, gauge},
                                          {ctl::kTemperatureBar, bar},
                                          {ctl::kInternalLamp, internalLamp}};
  // Each live tip is compared first, so an unchanged tip is not set again on every call.
  for (const auto& [id, tip] : tips)
    if (QWidget* control = Control(id); control && control->toolTip() != tip)
      control->setToolTip(tip);
  // The flag-lamp tips never change, so they are set only while the lamp has no tooltip.
  for (const auto& [id, tip] : kFlagLamps)
    if (QWidget* control = Control(id); control && control->toolTip().isEmpty())
      control->setToolTip(QString::fromLatin1(tip));
}

}  // namespace zemra
