// Recording every poll to a CSV file chosen by the user: the same rows as the command-line
// monitor writes, each flushed as it is written. The status line shows the file and the rows.
#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <ctime>
#include <optional>

#include "link/Information.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/LivePoll.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

// Readings further apart than this many poll periods have a gap between them.
constexpr int kGapPollPeriods = 4;

// Uses the singular only for exactly one row: 0 gives "0 rows", 1 gives "1 row", 2 gives "2 rows".
QString RowCount(long rows) {
  return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

// Takes the last character of the unit text as the unit's letter, or 0 when there is no unit text;
// polls compare this letter to notice a change of units.
char UnitLetter(const std::string& unitText) {
  return unitText.empty() ? 0 : unitText.back();
}

std::string Latin1(const QString& text) {
  return text.toLatin1().toStdString();
}

// Proposes the user's documents folder, or the home folder when no documents location is known or
// it does not exist on disk.
QString ProposedFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() || !QDir(documents).exists() ? QDir::homePath() : documents;
}

}  // namespace

// The recorder is created on the first start only, so a null recorder means no recording was ever
// started.
bool CQorvelControllerDlg::IsRecording() const {
  return m_recorder && m_recorder->IsRecording();
}

QString CQorvelControllerDlg::RecordingStatusText() const {
  return m_recordingStatus ? m_recordingStatus->text() : QString();
}

// Creates the status-bar label on first use, and only once a status bar exists; an empty text
// hides the label, and the tooltip carries the recorder's full path.
void CQorvelControllerDlg::ShowRecordingStatus(const QString& text) {
  if (!m_recordingStatus && m_statusBar) {
    m_recordingStatus = new QLabel(m_statusBar);
    m_recordingStatus->setObjectName(QStringLiteral("recordingStatus"));
    m_statusBar->addPermanentWidget(m_recordingStatus);
  }
  if (!m_recordingStatus) return;
  m_recordingStatus->setText(text);
  m_recordingStatus->setToolTip(m_recorder ? QFile::decodeName(m_recorder->Path().c_str())
                                           : QString());
  m_recordingStatus->setVisible(!text.isEmpty());
}

// Recording needs a connected unit and no recording already running; the recorder object is kept
// and reused for later recordings.
void CQorvelControllerDlg::StartRecording() {
  if (!m_connected || IsRecording()) return;
  const auto* serial = Control<QLineEdit>(ctl::kSerialNumberEdit);
  // The proposed name is "zemra-<serial>-<ISO date>.csv", with "unit" standing in for an empty or
  // absent serial number.
  const QString name =
      QStringLiteral("zemra-%1-%2.csv")
          .arg(serial && !serial->text().isEmpty() ? serial->text() : QStringLiteral("unit"),
               QDate::currentDate().toString(Qt::ISODate));
  const QString path = m_prompts.SaveFileName(this, QStringLiteral("Start Recording"),
                                              QDir(ProposedFolder()).filePath(name),
                                              QStringLiteral("CSV files (*.csv);;All files (*)"));
  if (path.isEmpty()) return;
  if (!m_recorder) m_recorder = std::make_unique<ReadingRecorder>();
  // Set before the first row so that a recording does not open with a units-change row for the
  // units it started in.
  m_recordedUnit = UnitLetter(m_unitText);
  // A failed start leaves the recording off and reports it twice: in the status line and in a
  // message box.
  if (!m_recorder->Start(QFile::encodeName(path).toStdString(),
                         ReadingCsvComments(RecordingSource()))) {
    const QString error = QString::fromLocal8Bit(m_recorder->Error());
    ShowRecordingStatus(QStringLiteral("Not recording: %1 cannot be written (%2)")
                            .arg(QFileInfo(path).fileName(), error));
    m_prompts.Message(this, QStringLiteral("Cannot record to %1:\n%2").arg(path, error),
                      ModuleString(1), PromptIcon::kExclamation);
    return;
  }
  ShowRecordingStatus(
      QStringLiteral("Recording to %1: %2").arg(QFileInfo(path).fileName(), RowCount(0)));
  UpdateCommandUi();
}

// The status keeps the final row count and file name after the recorder stops.
void CQorvelControllerDlg::StopRecording() {
  if (!IsRecording()) return;
  m_recorder->Stop();
  const QString file = QFileInfo(QFile::decodeName(m_recorder->Path().c_str())).fileName();
  ShowRecordingStatus(QStringLiteral("Recorded %1 to %2").arg(RowCount(m_recorder->Rows()), file));
  UpdateCommandUi();
}

// Builds the heading written as CSV comments; the emissivity part appears only for
// single-wavelength and ratio thermometers.
RecordingHeading CQorvelControllerDlg::RecordingSource() const {
  RecordingHeading heading;
  heading.program = "ZEMRAnet " ZEMRA_VERSION;
  if (const auto* identity = Control<QLabel>(ctl::kIdentityText))
    heading.identity = Latin1(identity->text());
  if (const auto* serial = Control<QLineEdit>(ctl::kSerialNumberEdit))
    heading.serialNumber = Latin1(serial->text());
  heading.label = m_unitLabel;
  heading.address = Latin1(ConnectionTarget());
  if (m_typeClass == kTypeSingleWavelength || m_typeClass == kTypeRatio) {
    heading.emissivityName = m_typeClass == kTypeRatio ? "non-grey ratio" : "emissivity";
    const auto* value = Control<QLineEdit>(ctl::kEmissivityEdit);
    const auto* analogue = Control<QAbstractButton>(ctl::kEmissivityAnalogueButton);
    heading.emissivity = value ? Latin1(value->text()) : std::string();
    if (analogue && analogue->isChecked()) heading.emissivity += " (analogue input)";
  }
  heading.unit = UnitLetter(m_unitText);
  return heading;
}

// The last reading's time and both counters are taken on every call, so each gap is reported once.
// The first reading is never a gap. Otherwise a lost unit always counts as a gap. With a poll
// period of 1000 ms, a gap needs more than 4000 ms; after 4500 ms with no loss and no message the
// text is "gap: polls held, 4.5 s without readings".
std::optional<QString> CQorvelControllerDlg::TakeReadingGap(std::int64_t nowMsecs) {
  const bool first = m_lastReadingMsecs == 0;
  const bool lost = m_linksClosed != m_readingLinksClosed;
  const bool message = m_linkMessages != m_readingMessages;
  const std::int64_t since = nowMsecs - m_lastReadingMsecs;
  m_lastReadingMsecs = nowMsecs;
  m_readingLinksClosed = m_linksClosed;
  m_readingMessages = m_linkMessages;
  if (first || (!lost && since <= std::int64_t{kGapPollPeriods} * m_pollPeriod)) return {};
  // A unit lost and found again is a gap however soon it came back: the readings on either side
  // need not be of the same unit.
  const QString reason = lost      ? QStringLiteral("unit lost")
                         : message ? QStringLiteral("message open")
                                   : QStringLiteral("polls held");
  return QStringLiteral("gap: %1, %2 s without readings")
      .arg(reason)
      .arg(since / 1000.0, 0, 'f', 1);
}

// Updates the laser state and label even when not recording, so the next recording's rows and
// heading have them.
void CQorvelControllerDlg::RecordPoll(const PollResult& result, std::int64_t nowMsecs,
                                      const std::optional<QString>& gap) {
  // A poll that could not read the laser records the state last read.
  if (result.laserRead) m_lastLaserOn = result.laserOn;
  if (result.full) m_unitLabel = result.label;
  if (!IsRecording()) return;
  // Splits milliseconds into whole seconds and the remainder: 5250 gives 5 s and 250 ms.
  PollReading reading{static_cast<std::time_t>(nowMsecs / 1000),
                      m_temperature,
                      m_internalTemperature,
                      m_statusFlags,
                      m_lastLaserOn,
                      UnitLetter(m_unitText),
                      static_cast<int>(nowMsecs % 1000)};
  std::string lines;
  if (gap) lines += ReadingCsvGapRow(reading, Latin1(*gap));
  if (reading.unit != m_recordedUnit) lines += ReadingCsvUnitsChange(reading);
  m_recordedUnit = reading.unit;
  const QString file = QFileInfo(QFile::decodeName(m_recorder->Path().c_str())).fileName();
  // Writes the gap and units-change lines before the reading itself, and skips that step when
  // there are none.
  if ((lines.empty() || m_recorder->AppendLines(lines)) && m_recorder->Append(reading)) {
    ShowRecordingStatus(
        QStringLiteral("Recording to %1: %2").arg(file, RowCount(m_recorder->Rows())));
    return;
  }
  // Polling goes on; only the recording ends, and the rows already written stay in the file.
  ShowRecordingStatus(
      QStringLiteral("Recording stopped: %1 could not be written (%2); %3 kept")
          .arg(file, QString::fromLocal8Bit(m_recorder->Error()), RowCount(m_recorder->Rows())));
  UpdateCommandUi();
}

}  // namespace zemra
