// One offscreen QApplication on one screen of the size and scale ZEMRA_SCREEN names
// ("1280x720@1.5": logical pixels, then the scale factor), for the whole test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "ScreenEnvironment.h"

namespace zemra {
namespace {

ScreenSpec g_screen;

class ScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const QString screenText = qEnvironmentVariable("ZEMRA_SCREEN", QStringLiteral("1280x720@1"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@([\\d.]+)$")).match(screenText);
    ASSERT_TRUE(m.hasMatch()) << "ZEMRA_SCREEN " << screenText.toStdString();
    g_screen = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toDouble()};
    // The platform's screen is in device pixels; the scale makes them the logical size.
    const QString json =
        QStringLiteral(
            "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %1, "
            "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
            "\"dpr\": 1}]}")
            .arg(qRound(g_screen.width * g_screen.scale))
            .arg(qRound(g_screen.height * g_screen.scale));
    const QString config = m_folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json.toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", m.captured(3).toLatin1());
    static int argc = 1;
    static char name[] = "zemra_ui_screen_tests";
    static char* argv[] = {name, nullptr};
    m_app = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { m_app.reset(); }

 private:
  QTemporaryDir m_folder;
  std::unique_ptr<QApplication> m_app;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

}  // namespace

const ScreenSpec& TestScreen() {
  return g_screen;
}

}  // namespace zemra
