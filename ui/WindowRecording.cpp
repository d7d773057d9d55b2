// Recording every poll to a CSV file chosen by the user: the same rows as the command-line
// monitor writes, each flushed as it is written. The status line shows the file and the rows.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <ctime>

#include "ui/CQorvelControllerDlg.h"
#include "ui/LivePoll.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

QString ProposedFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() || !QDir(documents).exists() ? QDir::homePath() : documents;
}

}  // namespace

bool CQorvelControllerDlg::IsRecording() const {
  return m_recorder && m_recorder->IsRecording();
}

QString CQorvelControllerDlg::RecordingStatusText() const {
  return m_recordingStatus ? m_recordingStatus->text() : QString();
}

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

void CQorvelControllerDlg::StartRecording() {
  if (!m_connected || IsRecording()) return;
  const auto* serial = Control<QLineEdit>(ctl::kSerialNumberEdit);
  const QString name =
      QStringLiteral("zemra-%1-%2.csv")
          .arg(serial && !serial->text().isEmpty() ? serial->text() : QStringLiteral("unit"),
               QDate::currentDate().toString(Qt::ISODate));
  const QString path = m_prompts.SaveFileName(this, QStringLiteral("Start Recording"),
                                              QDir(ProposedFolder()).filePath(name),
                                              QStringLiteral("CSV files (*.csv);;All files (*)"));
  if (path.isEmpty()) return;
  if (!m_recorder) m_recorder = std::make_unique<ReadingRecorder>();
  if (!m_recorder->Start(QFile::encodeName(path).toStdString())) {
    const QString error = QString::fromLocal8Bit(m_recorder->Error());
    ShowRecordingStatus(QStringLiteral("Not recording: %1 cannot be written (%2)")
                            .arg(QFileInfo(path).fileName(), error));
    m_prompts.Message(this, QStringLiteral("Cannot record to %1:\n%2").arg(path, error),
                      ModuleString(1), PromptIcon::kExclamation);
    return;
  }
  ShowRecordingStatus(QStringLiteral("Recording to %1: 0 rows").arg(QFileInfo(path).fileName()));
  UpdateCommandUi();
}

void CQorvelControllerDlg::StopRecording() {
  if (!IsRecording()) return;
  m_recorder->Stop();
  const QString file = QFileInfo(QFile::decodeName(m_recorder->Path().c_str())).fileName();
  ShowRecordingStatus(QStringLiteral("Recorded %1 rows to %2").arg(m_recorder->Rows()).arg(file));
  UpdateCommandUi();
}

void CQorvelControllerDlg::RecordPoll(const PollResult& result) {
  // A poll that could not read the laser records the state last read.
  if (result.laserRead) m_lastLaserOn = result.laserOn;
  if (!IsRecording()) return;
  const PollReading reading{std::time(nullptr), m_temperature, m_internalTemperature, m_statusFlags,
                            m_lastLaserOn};
  const QString file = QFileInfo(QFile::decodeName(m_recorder->Path().c_str())).fileName();
  if (m_recorder->Append(reading)) {
    ShowRecordingStatus(
        QStringLiteral("Recording to %1: %2 rows").arg(file).arg(m_recorder->Rows()));
    return;
  }
  // Polling goes on; only the recording ends, and the rows already written stay in the file.
  ShowRecordingStatus(
      QStringLiteral("Recording stopped: %1 could not be written (%2); %3 rows kept")
          .arg(file, QString::fromLocal8Bit(m_recorder->Error()))
          .arg(m_recorder->Rows()));
  UpdateCommandUi();
}

}  // namespace zemra
