/*
 * Runs a thread of its own that keeps a connection to the broker and feeds it readings and
 * retained state. Publish and Retain may be called from other threads and touch only queue_,
 * retained_ and retainedChanged_, under mutex_. The thread moves readings from the queue into the
 * library, at most kInFlightWindow of them unacknowledged at a time. Their ids are held in
 * readingsInFlight_ and removed by OnDelivered. Run repeats connect, serve and back off until
 * Stop; a refusal that a retry cannot help, or a broker without QoS 1, sets fatal_ and ends the
 * thread. Stop wakes the thread, lets it drain for a while, joins it and reports what was left
 * unsent.
 */
#include "gateway/MqttPublisher.h"

#include <vector>

namespace zemra::gateway {

namespace {

using Clock = std::chrono::steady_clock;

// Readings handed to the library at once. The rest wait in our own queue, where the bound and
// the order of dropping are ours to keep.
constexpr std::size_t kInFlightWindow = 100;
// How long one turn of the network loop may sleep; new readings wait at most this long.
constexpr int kLoopMs = 10;
constexpr std::chrono::seconds kDropReportInterval{10};
constexpr std::chrono::seconds kGoodbyeWait{2};

}  // namespace

// Its callbacks come on the thread that runs Loop, which is the publisher's own thread, so
// answer_, refusal_, readingsInFlight_ and goodbyeId_ are set without the mutex; connected_ is
// also read through Connected from other threads, so it is set under the lock.
class MqttPublisher::Listener final : public MqttListener {
 public:
  explicit Listener(MqttPublisher& publisher) : p_(publisher) {}

  // Any nonzero reason is kept in refusal_, for ConnectOnce to explain and judge.
  void OnConnected(int reason) override {
    p_.refusal_ = reason;
    p_.answer_ = reason == 0 ? Answer::kAccepted : Answer::kRefused;
  }
  void OnDelivered(int messageId) override {
    // Ids of retained messages never enter readingsInFlight_, so for them this erase finds
    // nothing.
    p_.readingsInFlight_.erase(messageId);
    if (p_.goodbyeId_ == messageId) p_.goodbyeId_.reset();
  }
  void OnDisconnected() override {
    std::lock_guard lock(p_.mutex_);
    p_.connected_ = false;
  }

 private:
  MqttPublisher& p_;
};

MqttPublisher::MqttPublisher(PublisherSettings settings, Notice notice)
    : settings_(std::move(settings)),
      notice_(std::move(notice)),
      listener_(std::make_unique<Listener>(*this)),
      queue_(settings_.queueLimit) {}

MqttPublisher::~MqttPublisher() {
  Stop();
}

// Call once. The thread starts only when the client was made and configured; otherwise the problem
// is returned, and a later Stop finds no thread to join.
std::string MqttPublisher::Start() {
  client_ = std::make_unique<MqttClient>(settings_.broker, *listener_);
  if (!client_->SetupProblem().empty()) return client_->SetupProblem();
  thread_ = std::thread(&MqttPublisher::Run, this);
  return {};
}

void MqttPublisher::Publish(MqttMessage reading) {
  std::lock_guard lock(mutex_);
  // When the queue is full, what it drops is counted there and reported by ReportDrops.
  queue_.Push(std::move(reading));
}

void MqttPublisher::Retain(MqttMessage state) {
  std::lock_guard lock(mutex_);
  std::string& held = retained_[state.topic];
  // Only the latest payload of each topic is held. A payload equal to the held one is not marked
  // again, so Retain({t, "21.5"}) twice publishes once. An empty payload is marked every time.
  if (held == state.payload && !state.payload.empty()) return;
  held = std::move(state.payload);
  retainedChanged_.insert(std::move(state.topic));
}

void MqttPublisher::Stop(std::chrono::milliseconds drain) {
  {
    std::lock_guard lock(mutex_);
    // There is nothing to stop when Start failed or was never called, or when an earlier Stop
    // already joined the thread.
    if (!thread_.joinable()) return;
    stopping_ = true;
    // Serve keeps sending until the queue and the unacknowledged readings are empty, or until this
    // time passes, and only then says goodbye.
    drainUntil_ = Clock::now() + drain;
  }
  wake_.notify_all();
  thread_.join();
  ReportDrops(true);
  std::size_t unsent = 0;
  {
    std::lock_guard lock(mutex_);
    unsent = queue_.Size();
  }
  // The thread has ended, so readingsInFlight_ is read here without the lock.
  unsent += readingsInFlight_.size();
  if (unsent > 0) notice_(std::to_string(unsent) + " readings were not sent to the broker");
}

std::optional<std::string> MqttPublisher::Fatal() const {
  std::lock_guard lock(mutex_);
  return fatal_;
}

bool MqttPublisher::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

void MqttPublisher::Run() {
  while (!Stopping()) {
    const std::string problem = ConnectOnce();
    // A fatal refusal ends the thread before any further attempt or notice.
    if (Fatal()) return;
    if (problem.empty()) {
      // A connection that was accepted restarts the backoff, so the first wait after a loss is the
      // shortest again.
      backoff_.Reset();
      notice_("connected to the broker at " + Where());
      Serve();
      if (Fatal() || Stopping()) return;
      const std::chrono::seconds wait = backoff_.Next();
      notice_("lost the broker at " + Where() + "; trying again in " +
              std::to_string(wait.count()) + " s");
      WaitBeforeRetry(wait);
    } else if (!Stopping()) {
      const std::chrono::seconds wait = backoff_.Next();
      notice_("cannot reach the broker at " + Where() + " (" + problem + "); trying again in " +
              std::to_string(wait.count()) + " s");
      WaitBeforeRetry(wait);
    }
  }
}

std::string MqttPublisher::ConnectOnce() {
  // The answer is reset first, so that an answer left over from an earlier attempt is not taken
  // for this one.
  answer_ = Answer::kWaiting;
  if (std::string problem = client_->Connect(); !problem.empty()) return problem;
  const auto deadline = Clock::now() + settings_.connectAnswerWait;
  while (answer_ == Answer::kWaiting && Clock::now() < deadline && !Stopping()) {
    if (!client_->Loop(kLoopMs)) break;
  }
  if (answer_ == Answer::kAccepted) {
    std::lock_guard lock(mutex_);
    connected_ = true;
    return {};
  }
  if (answer_ == Answer::kRefused) {
    const std::string reason = MqttClient::ReasonText(refusal_);
    if (!MqttClient::RetryHelps(refusal_)) {
      SetFatal("the broker at " + Where() + " refused the connection: " + reason);
    }
    return "it refused the connection: " + reason;
  }
  // Here no answer came, because of the deadline, a stop or a failed loop, so the half-made
  // connection is dropped. The wait is given in seconds when whole: 5000 ms reads "5 s", 2500 ms
  // reads "2500 ms".
  client_->Disconnect();
  const auto wait = settings_.connectAnswerWait.count();
  return "no answer to CONNECT within " +
         (wait % 1000 == 0 ? std::to_string(wait / 1000) + " s" : std::to_string(wait) + " ms");
}

void MqttPublisher::Serve() {
  // Each new connection starts by publishing the online message and all retained state, whether it
  // changed or not.
  PublishRetained(true);
  while (!Fatal()) {
    bool stopping = false;
    Clock::time_point drainUntil;
    {
      std::lock_guard lock(mutex_);
      if (!connected_) return;
      stopping = stopping_;
      drainUntil = drainUntil_;
    }
    // When stopping, both the queued readings and those the broker has not yet acknowledged must
    // be gone before goodbye, unless the drain time has passed.
    if (stopping && (Drained() || Clock::now() >= drainUntil)) {
      SayGoodbye();
      return;
    }
    HandOverReadings();
    PublishRetained(false);
    if (!client_->Loop(kLoopMs)) {
      std::lock_guard lock(mutex_);
      connected_ = false;
      return;
    }
    ReportDrops(false);
  }
}

void MqttPublisher::PublishRetained(bool all) {
  std::vector<MqttMessage> messages;
  {
    std::lock_guard lock(mutex_);
    if (all) messages.push_back(settings_.online);
    for (const auto& [topic, payload] : retained_) {
      if (all || retainedChanged_.count(topic) > 0) messages.push_back({topic, payload});
    }
    retainedChanged_.clear();
  }
  for (const MqttMessage& message : messages) {
    int id = 0;
    std::string problem;
    const PublishOutcome outcome = client_->Publish(message, true, id, problem);
    if (outcome == PublishOutcome::kQosRefused) {
      SetFatal("the broker at " + Where() +
               " does not take messages at QoS 1, which the gateway needs so that no reading "
               "is lost");
      return;
    }
    // A message the library refuses is given up with a notice; the rest are still sent.
    if (outcome == PublishOutcome::kUnpublishable) {
      notice_("cannot publish to " + message.topic + ": " + problem);
    }
  }
}

void MqttPublisher::HandOverReadings() {
  while (readingsInFlight_.size() < kInFlightWindow) {
    std::optional<MqttMessage> reading;
    {
      std::lock_guard lock(mutex_);
      reading = queue_.Pop();
    }
    if (!reading) return;
    int id = 0;
    std::string problem;
    switch (client_->Publish(*reading, false, id, problem)) {
      case PublishOutcome::kTaken:
        readingsInFlight_.insert(id);
        break;
      case PublishOutcome::kQosRefused:
        SetFatal("the broker at " + Where() + " does not take messages at QoS 1");
        return;
      // A refused reading is dropped, not retried, and it does not count against the window.
      case PublishOutcome::kUnpublishable:
        notice_("cannot publish to " + reading->topic + ": " + problem);
        break;
    }
  }
}

bool MqttPublisher::Drained() {
  std::lock_guard lock(mutex_);
  return queue_.Empty() && readingsInFlight_.empty();
}

// A clean DISCONNECT makes the broker forget the last will, so the gateway says "offline"
// itself first.
void MqttPublisher::SayGoodbye() {
  // The offline message carries the will's payload on the online topic, the same thing the broker
  // would have published.
  MqttMessage offline{settings_.online.topic, settings_.broker.will.payload};
  int id = 0;
  std::string problem;
  if (client_->Publish(offline, true, id, problem) == PublishOutcome::kTaken) {
    goodbyeId_ = id;
    const auto deadline = Clock::now() + kGoodbyeWait;
    // Runs the network for up to kGoodbyeWait, until OnDelivered clears goodbyeId_ or the
    // connection fails.
    while (goodbyeId_ && Clock::now() < deadline && client_->Loop(kLoopMs)) {
    }
  }
  client_->Disconnect();
  std::lock_guard lock(mutex_);
  connected_ = false;
}

void MqttPublisher::WaitBeforeRetry(std::chrono::seconds wait) {
  const auto deadline = Clock::now() + wait;
  std::unique_lock lock(mutex_);
  while (!stopping_ && Clock::now() < deadline) {
    // Wakes at least once a second to report drops while there is no broker; Stop wakes it through
    // wake_. The lock is let go around ReportDrops because ReportDrops takes mutex_ itself.
    wake_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::seconds(1)));
    lock.unlock();
    ReportDrops(false);
    lock.lock();
  }
}

void MqttPublisher::ReportDrops(bool now) {
  const auto time = Clock::now();
  // At most one notice per kDropReportInterval unless `now`; the interval starts again only when
  // something was reported. With 37 dropped from a queue of 1000 the notice reads "(1000
  // readings): dropped the 37 oldest".
  if (!now && time - lastDropReport_ < kDropReportInterval) return;
  std::uint64_t dropped = 0;
  std::size_t limit = 0;
  {
    std::lock_guard lock(mutex_);
    dropped = queue_.TakeNewlyDropped();
    limit = queue_.Limit();
  }
  if (dropped == 0) return;
  lastDropReport_ = time;
  notice_("the queue for the broker is full (" + std::to_string(limit) +
          " readings): dropped the " + std::to_string(dropped) + " oldest");
}

void MqttPublisher::SetFatal(std::string message) {
  std::lock_guard lock(mutex_);
  // The first fatal message is kept and later ones are ignored, so Fatal reports the first cause.
  if (!fatal_) fatal_ = std::move(message);
}

bool MqttPublisher::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

std::string MqttPublisher::Where() const {
  return settings_.broker.host + ":" + std::to_string(settings_.broker.port);
}

}  // namespace zemra::gateway
