// The publisher against a real mosquitto on loopback: order and QoS 1, retained state and the
// last will, a broker that is away or slow, a full queue, and brokers that turn it away.

#include "gateway/MqttPublisher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "MosquittoBroker.h"

namespace zemra::gateway {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::BrokerAt;
using test::BrokerOptions;
using test::MosquittoBroker;
using test::MqttSubscriber;

// The will ("offline") and the online message ("online") share this topic, so its retained value
// shows whether the gateway is there.
const char kStatus[] = "t/gateway/gw/status";

// Collects notices from the publisher under a mutex. WaitFor polls every 20 ms until the text
// appears or the timeout has passed.
class Notices {
 public:
  MqttPublisher::Notice Sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_ += line + "\n";
    };
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool WaitFor(const std::string& text, milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (Text().find(text) == std::string::npos) {
      // The deadline is checked only after a failed search, so text that is there at the deadline
      // is still found.
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::string lines_;
};

PublisherSettings SettingsFor(const MosquittoBroker& broker, std::size_t queue = 1000) {
  PublisherSettings settings;
  settings.broker.host = broker.Address();
  settings.broker.port = broker.Port();
  settings.broker.clientId = "gw";
  settings.broker.will = {kStatus, "offline"};
  settings.online = {kStatus, "online"};
  settings.queueLimit = queue;
  return settings;
}

// Payloads are consecutive numbers, so order, gaps and duplicates can be checked against
// Numbers().
void PublishNumbered(MqttPublisher& publisher, int from, int to) {
  for (int n = from; n <= to; ++n) publisher.Publish({"t/r", std::to_string(n)});
}

std::vector<std::string> Payloads(const std::vector<test::ReceivedMessage>& messages) {
  std::vector<std::string> payloads;
  for (const auto& m : messages) payloads.push_back(m.payload);
  return payloads;
}

std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(std::to_string(n));
  return numbers;
}

// 500 readings arrive in order and are not retained. A subscriber that comes later gets the
// retained status and unit info, but no readings. After Stop, the status turns to "offline".
TEST(MqttPublisher, readingsArriveInOrderAndStateIsRetained) {
  MosquittoBroker broker(BrokerAt("127.0.28.1"));
  MqttSubscriber subscriber(broker, "t/#", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  Notices notices;
  MqttPublisher publisher(SettingsFor(broker), notices.Sink());
  ASSERT_EQ(publisher.Start(), "");
  publisher.Retain({"t/u/info", "{\"serial\": \"u\"}"});
  PublishNumbered(publisher, 1, 500);
  ASSERT_TRUE(subscriber.WaitFor("t/r", 500, seconds(20)));
  EXPECT_EQ(Payloads(subscriber.On("t/r")), Numbers(1, 500));
  EXPECT_FALSE(subscriber.On("t/r").front().retained);

  // Someone who subscribes later is told the gateway's presence and the unit's state.
  MqttSubscriber late(broker, "t/#", "late");
  ASSERT_TRUE(late.WaitFor(kStatus, 1, seconds(10)));
  ASSERT_TRUE(late.WaitFor("t/u/info", 1, seconds(10)));
  EXPECT_EQ(late.On(kStatus).back().payload, "online");
  EXPECT_TRUE(late.On(kStatus).back().retained);
  EXPECT_TRUE(late.On("t/u/info").back().retained);
  EXPECT_TRUE(late.On("t/r").empty());

  publisher.Stop(seconds(2));
  EXPECT_TRUE(subscriber.WaitForLast(kStatus, "offline", seconds(5)));
  EXPECT_NE(notices.Text().find("connected to the broker at " + broker.HostPort()),
            std::string::npos);
}

// The broker is stopped before the publisher starts. Readings 1 to 20 wait in the queue through at
// least one retry, then 21 to 40 are added. Once the broker is up, all 40 must arrive in order.
TEST(MqttPublisher, aBrokerAwayAtStartIsRetriedAndGetsEveryReadingInOrder) {
  BrokerOptions options = BrokerAt("127.0.28.2");
  options.persistent = true;
  MosquittoBroker broker(options);
  MqttSubscriber subscriber(broker, "t/r", "sub", true);
  ASSERT_TRUE(subscriber.WaitSubscribed());
  broker.Stop();
  Notices notices;
  MqttPublisher publisher(SettingsFor(broker), notices.Sink());
  ASSERT_EQ(publisher.Start(), "");
  PublishNumbered(publisher, 1, 20);
  ASSERT_TRUE(notices.WaitFor("cannot reach the broker at " + broker.HostPort() +
                                  " (Connection refused); trying again in 1 s",
                              seconds(5)))
      << notices.Text();
  // Two seconds let at least one more retry, one second apart, fail while the readings wait.
  std::this_thread::sleep_for(seconds(2));
  PublishNumbered(publisher, 21, 40);
  broker.Start();
  ASSERT_TRUE(subscriber.WaitFor("t/r", 40, seconds(30))) << notices.Text();
  EXPECT_EQ(Payloads(subscriber.On("t/r")), Numbers(1, 40));
}

TEST(MqttPublisher, readingsPublishedWhileTheBrokerRestartsArriveInOrderWithoutGaps) {
  BrokerOptions options = BrokerAt("127.0.28.3");
  options.persistent = true;
  MosquittoBroker broker(options);
  MqttSubscriber subscriber(broker, "t/r", "sub", true);
  ASSERT_TRUE(subscriber.WaitSubscribed());
  Notices notices;
  MqttPublisher publisher(SettingsFor(broker), notices.Sink());
  ASSERT_EQ(publisher.Start(), "");
  PublishNumbered(publisher, 1, 100);
  ASSERT_TRUE(subscriber.WaitFor("t/r", 100, seconds(20)));
  broker.Stop();
  // 200 readings in batches of ten, 20 ms apart, published while the broker is down.
  for (int n = 101; n <= 300; n += 10) {
    PublishNumbered(publisher, n, n + 9);
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_TRUE(notices.WaitFor("lost the broker", seconds(5))) << notices.Text();
  broker.Start();
  ASSERT_TRUE(subscriber.WaitForLast("t/r", "300", seconds(30))) << notices.Text();
  // QoS 1 sends again what the broker had taken when its acknowledgement was lost with the
  // connection; in the order of first arrival nothing is missing or out of place.
  std::vector<std::string> firsts;
  for (const std::string& p : Payloads(subscriber.On("t/r"))) {
    if (std::find(firsts.begin(), firsts.end(), p) == firsts.end()) firsts.push_back(p);
  }
  EXPECT_EQ(firsts, Numbers(1, 300));
}

// With a queue of 5 and the broker away, readings 1 to 8 overflow it by 3, so the three oldest are
// dropped and the notice counts them. Reading 9, published after the subscriber is in, shows that
// the publisher still delivers.
TEST(MqttPublisher, aFullQueueDropsTheOldestReadingsAndSaysHowMany) {
  MosquittoBroker broker(BrokerAt("127.0.28.4"));
  broker.Stop();
  Notices notices;
  MqttPublisher publisher(SettingsFor(broker, 5), notices.Sink());
  ASSERT_EQ(publisher.Start(), "");
  PublishNumbered(publisher, 1, 8);
  ASSERT_TRUE(notices.WaitFor("the queue for the broker is full (5 readings): dropped the 3 oldest",
                              seconds(5)))
      << notices.Text();
  broker.Start();
  MqttSubscriber subscriber(broker, "t/r", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  PublishNumbered(publisher, 9, 9);
  ASSERT_TRUE(subscriber.WaitFor("t/r", 1, seconds(20)));
  publisher.Stop(seconds(2));
}

TEST(MqttPublisher, refusedCredentialsEndThePublisherWithAClearMessage) {
  BrokerOptions options = BrokerAt("127.0.28.5");
  options.login = {{"plant", "secret"}};
  MosquittoBroker broker(options);
  PublisherSettings settings = SettingsFor(broker);
  settings.broker.username = "plant";
  settings.broker.password = "wrong";
  Notices notices;
  MqttPublisher publisher(settings, notices.Sink());
  ASSERT_EQ(publisher.Start(), "");
  // Polls up to 250 times at 20 ms, about 5 s, for the publisher to give up.
  for (int i = 0; i < 250 && !publisher.Fatal(); ++i) std::this_thread::sleep_for(milliseconds(20));
  ASSERT_TRUE(publisher.Fatal());
  EXPECT_NE(
      publisher.Fatal()->find("the broker at " + broker.HostPort() + " refused the connection: "),
      std::string::npos)
      << *publisher.Fatal();

  // The same settings with the right password connect, so the failure came from the credentials
  // alone.
  settings.broker.password = "secret";
  MqttPublisher welcome(settings, notices.Sink());
  ASSERT_EQ(welcome.Start(), "");
  EXPECT_TRUE(notices.WaitFor("connected to the broker", seconds(10))) << notices.Text();
  EXPECT_FALSE(welcome.Fatal());
}

TEST(MqttPublisher, aBrokerThatRefusesQos1EndsThePublisher) {
  BrokerOptions options = BrokerAt("127.0.28.6");
  // maxQos 0 makes the broker refuse anything above QoS 0.
  options.maxQos = 0;
  MosquittoBroker broker(options);
  MqttPublisher publisher(SettingsFor(broker), Notices().Sink());
  ASSERT_EQ(publisher.Start(), "");
  for (int i = 0; i < 250 && !publisher.Fatal(); ++i) std::this_thread::sleep_for(milliseconds(20));
  ASSERT_TRUE(publisher.Fatal());
  // The last will is at QoS 1 too, so such a broker refuses the connection already.
  EXPECT_NE(publisher.Fatal()->find(
                "the broker at " + broker.HostPort() +
                " refused the connection: QoS not supported (the gateway publishes at "
                "QoS 1, so that no reading is lost)"),
            std::string::npos)
      << *publisher.Fatal();
}

// Readings 1 to 3 reach the TLS listener using the CA file. Without the CA file, the same port
// never gets the publisher in; reading 4 is never delivered, and the count stays at 3.
TEST(MqttPublisher, overTlsReadingsArriveAndPlainMqttIsNotLetIn) {
  BrokerOptions options = BrokerAt("127.0.28.8");
  options.tls = true;
  MosquittoBroker broker(options);
  MqttSubscriber subscriber(broker, "t/r", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  PublisherSettings settings = SettingsFor(broker);
  settings.broker.port = broker.TlsPort();
  settings.broker.caFile = broker.CaFile();
  Notices notices;
  MqttPublisher publisher(settings, notices.Sink());
  ASSERT_EQ(publisher.Start(), "");
  PublishNumbered(publisher, 1, 3);
  ASSERT_TRUE(subscriber.WaitFor("t/r", 3, seconds(20))) << notices.Text() << broker.Log();
  EXPECT_EQ(Payloads(subscriber.On("t/r")), Numbers(1, 3));
  publisher.Stop(seconds(2));

  // Plain MQTT to the TLS listener is not let in; nothing is published.
  settings.broker.caFile.reset();
  Notices plain;
  MqttPublisher unprotected(settings, plain.Sink());
  ASSERT_EQ(unprotected.Start(), "");
  PublishNumbered(unprotected, 4, 4);
  EXPECT_TRUE(plain.WaitFor("cannot reach the broker", seconds(15))) << plain.Text();
  unprotected.Stop();
  EXPECT_EQ(subscriber.On("t/r").size(), 3u);
}

// No host is set. The unreadable CA file alone makes Start return an error, whose text starts with
// the file's name.
TEST(MqttPublisher, anUnreadableAuthorityFileStopsTheStart) {
  PublisherSettings settings;
  settings.broker.clientId = "gw";
  settings.broker.will = {kStatus, "offline"};
  settings.broker.caFile = "/nonexistent/ca.pem";
  MqttPublisher publisher(settings, Notices().Sink());
  EXPECT_EQ(publisher.Start().rfind("cannot use /nonexistent/ca.pem for TLS: ", 0), 0u);
}

// Takes connections and never says a word.
class SilentBroker {
 public:
  explicit SilentBroker(const std::string& address) {
    // The port field stays zero from the zeroed sockaddr, so bind lets the system choose the port,
    // and getsockname reads it back.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    socklen_t size = sizeof where;
    bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where);
    // The socket listens but never accepts. The system still completes connections into the
    // backlog, so the publisher connects and then never gets an answer to CONNECT.
    listen(fd_, 8);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &size);
    port_ = ntohs(where.sin_port);
  }
  ~SilentBroker() { close(fd_); }
  std::uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

TEST(MqttPublisher, aBrokerThatNeverAnswersIsGivenUpOnAndTriedAgain) {
  SilentBroker silent("127.0.28.7");
  PublisherSettings settings;
  settings.broker.host = "127.0.28.7";
  settings.broker.port = silent.Port();
  settings.broker.clientId = "gw";
  settings.broker.will = {kStatus, "offline"};
  settings.online = {kStatus, "online"};
  // A 300 ms wait for CONNECT's answer makes the give-up notice show within the 5 s the test
  // waits.
  settings.connectAnswerWait = milliseconds(300);
  Notices notices;
  MqttPublisher publisher(settings, notices.Sink());
  ASSERT_EQ(publisher.Start(), "");
  PublishNumbered(publisher, 1, 3);
  EXPECT_TRUE(
      notices.WaitFor("(no answer to CONNECT within 300 ms); trying again in 1 s", seconds(5)))
      << notices.Text();
  const auto before = std::chrono::steady_clock::now();
  // Stop is given 5 s but must return within 3. The three readings it never sent are counted in a
  // notice.
  publisher.Stop(seconds(5));
  EXPECT_LT(std::chrono::steady_clock::now() - before, seconds(3));
  EXPECT_NE(notices.Text().find("3 readings were not sent to the broker"), std::string::npos)
      << notices.Text();
}

}  // namespace
}  // namespace zemra::gateway
