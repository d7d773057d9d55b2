#include "StallProbe.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "StallWatch.h"
#include "bench/CountingClock.h"
#include "bench/CountingSerialBackend.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/ModuleLoading.h"
#include "widgets/ScriptedPrompts.h"

namespace zemra::bench {

namespace {

constexpr int kAttempts = 3;
constexpr int kPolls = 10;
constexpr int kGiveUpMs = 180000;

void Print(const char* name, double value) {
  std::printf("%s %.3f\n", name, value);
  std::fflush(stdout);
}

// A pseudo-terminal whose far end is held open and never read or answered: a serial line with
// no unit on it.
class SilentLine {
 public:
  SilentLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 &&
        ::ptsname_r(master_, name, sizeof name) == 0) {
      device_ = name;
    }
  }
  ~SilentLine() {
    if (master_ >= 0) ::close(master_);
  }
  SilentLine(const SilentLine&) = delete;
  SilentLine& operator=(const SilentLine&) = delete;
  const std::string& Device() const { return device_; }

 private:
  int master_ = -1;
  std::string device_;
};

// Counts the stretches of link work the window goes through (a connection attempt, a poll):
// each ends when `busy` turns false after it was true.
class Stretches {
 public:
  void See(bool busy) {
    if (busy_ && !busy) ++count_;
    busy_ = busy;
  }
  int Count() const { return count_; }

 private:
  bool busy_ = false;
  int count_ = 0;
};

// The run itself, driven from the stall watch's ticks on the window's thread.
class Run {
 public:
  Run(const StallRun& run, CQorvelControllerDlg& window, CountingClock* clock,
      std::shared_ptr<LineBytes> bytes)
      : run_(run), window_(window), clock_(clock), bytes_(std::move(bytes)), watch_([this] {
          Tick();
        }) {
    // Between F5 and the end of the read, its end is looked for every millisecond rather than
    // at the 10 ms ticks, so the read's wall time is not rounded up to a tick.
    readEnd_.setTimerType(Qt::PreciseTimer);
    readEnd_.setInterval(1);
    QObject::connect(&readEnd_, &QTimer::timeout, [this] { LookForReadEnd(); });
  }
  void Start() { watch_.Start(); }
  bool Done() const { return done_; }

 private:
  bool Settled() const {
    return window_.IsConnected() && window_.IsLinkIdle() && !window_.IsBusy();
  }
  void Tick();
  void TickRead();
  void PressRead();
  void LookForReadEnd();
  void Finish(const char* counted, int count);

  const StallRun& run_;
  CQorvelControllerDlg& window_;
  CountingClock* clock_;
  std::shared_ptr<LineBytes> bytes_;
  StallWatch watch_;
  QTimer readEnd_;
  QElapsedTimer readClock_;
  Stretches stretches_;
  bool measuring_ = false;
  bool done_ = false;
};

void Run::Tick() {
  if (done_) return;
  // The settings file must name the line the mode is about: polls over TCP, the rest serial.
  if (window_.Comms().UseTcpMode != (run_.mode == StallRun::Mode::kPoll)) {
    std::fputs("zemra_bench_window: the settings name the wrong kind of line\n", stderr);
    QCoreApplication::exit(1);
    return;
  }
  switch (run_.mode) {
    case StallRun::Mode::kWaiting:
      // Measured from the start: the window waits for a unit from its first moment.
      stretches_.See(window_.IsBusy());
      if (window_.IsConnected()) {
        std::fputs("zemra_bench_window: something answered on the silent line\n", stderr);
        QCoreApplication::exit(1);
      } else if (stretches_.Count() >= kAttempts) {
        Finish("attempts", stretches_.Count());
      }
      return;
    case StallRun::Mode::kPoll:
      if (!measuring_) {
        // Connected, its read and first poll done: from here on only the poll timer works.
        if (!Settled()) return;
        measuring_ = true;
        watch_.Restart();
        return;
      }
      stretches_.See(!window_.IsLinkIdle());
      if (stretches_.Count() >= kPolls) Finish("polls", stretches_.Count());
      return;
    case StallRun::Mode::kRead:
      TickRead();
      return;
  }
}

void Run::TickRead() {
  if (measuring_ || !Settled()) return;
  // The menu's shortcuts reach an active window only.
  if (QApplication::activeWindow() != &window_) {
    window_.activateWindow();
    return;
  }
  PressRead();
}

void Run::PressRead() {
  // The worker is idle: nothing touches the counts meanwhile.
  clock_->Clear();
  *bytes_ = LineBytes{};
  measuring_ = true;
  watch_.Restart();
  readClock_.start();
  QTest::keySequence(&window_, QKeySequence(Qt::Key_F5));
  if (!window_.IsBusy()) {
    std::fputs("zemra_bench_window: F5 started no read\n", stderr);
    QCoreApplication::exit(1);
    return;
  }
  readEnd_.start();
}

void Run::LookForReadEnd() {
  if (done_ || window_.IsBusy() || !window_.IsLinkIdle()) return;
  const double wallMs = static_cast<double>(readClock_.nsecsElapsed()) / 1e6;
  readEnd_.stop();
  // A read cut short by a lost unit would look quick; it is no figure.
  if (!window_.IsConnected() || !window_.IsPanelInSync()) {
    std::fputs("zemra_bench_window: the read did not bring the unit's configuration\n", stderr);
    QCoreApplication::exit(1);
    return;
  }
  // The worker is idle again, and the next poll is two seconds away.
  const double msPerByte = 10.0 * 1000.0 / run_.baudRate;
  double wireMs = 0;
  double beyondMs = 0;
  const double floorMs = LineFloorMs(clock_->Waits(), *bytes_, msPerByte, wireMs, beyondMs);
  Print("read_wall_ms", wallMs);
  Print("read_floor_ms", floorMs);
  Print("read_waits_ms", static_cast<double>(clock_->TotalMs()));
  Print("read_wire_ms", wireMs);
  Print("read_wire_beyond_waits_ms", beyondMs);
  Finish("exchanges", static_cast<int>(bytes_->exchanges.size()));
}

void Run::Finish(const char* counted, int count) {
  done_ = true;
  Print(counted, count);
  Print("ticks", static_cast<double>(watch_.Ticks()));
  Print("max_stall_at_ms", watch_.MaxGapAtMs());
  Print("max_stall_cpu_ms", watch_.MaxGapCpuMs());
  Print("max_stall_ms", watch_.MaxGapMs());
  QCoreApplication::exit(0);
}

}  // namespace

int RunStallProbe(const StallRun& run) {
  SilentLine silent;
  CountingClock clock;
  auto bytes = std::make_shared<LineBytes>();
  std::string device = run.mode == StallRun::Mode::kRead ? run.device : silent.Device();
  if (device.empty()) {
    std::fputs("zemra_bench_window: no serial line to use\n", stderr);
    return 1;
  }
  ScriptedPrompts prompts;
  WindowSetup setup;
  setup.prompts = &prompts;
  setup.openModule = SearchFolders({run.moduleFolder});
  setup.resolveDataFolder = [folder = run.dataFolder] { return folder; };
  // Over TCP the program's own link, untouched. On a serial line the same link on the real
  // serial backend, with COM1 being the pty, and a count of the bytes and waits for the floor.
  if (run.mode != StallRun::Mode::kPoll) {
    setup.makeLink = [&clock, bytes, device, folder = run.dataFolder](EventPoster poster) {
      auto backend = std::make_unique<CountingSerialBackend>(MakeTermiosBackend(), bytes, &clock);
      return std::make_unique<CQRVSerialPort>(std::move(poster), clock, std::move(backend),
                                              std::make_shared<FixedPortResolver>(device),
                                              TrafficLog(folder + "ZEMRAnet.log"));
    };
  }
  int status = 1;
  {
    CQorvelControllerDlg window(std::move(setup));
    Run measured(run, window, &clock, bytes);
    // Once the modal run has begun and the window is up.
    QTimer::singleShot(0, &window, [&window, &measured] {
      window.activateWindow();
      measured.Start();
    });
    QTimer::singleShot(kGiveUpMs, [] { QCoreApplication::exit(1); });
    window.DoModal();
    status = measured.Done() ? 0 : 1;
  }
  if (status != 0) std::fputs("zemra_bench_window: the run did not finish\n", stderr);
  for (const auto& shown : prompts.shown())
    std::fprintf(stderr, "zemra_bench_window: it said: %s\n", shown.text.toUtf8().constData());
  return status;
}

}  // namespace zemra::bench
