/*
 * Gives tests an MQTT client that subscribes to one topic filter and records every message it
 * receives, so a test can wait until the subscription or a given message has arrived. The
 * constructor connects and starts the library's network thread. On that thread the connect
 * callback subscribes, the subscribe callback sets a flag and the message callback appends topic,
 * payload and retain flag to a list. The callbacks and every query share one State through its
 * mutex, and each change wakes the condition variable that the Wait helpers sleep on.
 */
#include <mosquitto.h>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "MosquittoBroker.h"

namespace zemra::test {

// Lives on the heap, and its address is the user pointer the library hands to every callback, so
// the callbacks and the subscriber reach the same object; the destructor frees it only after the
// network thread has stopped.
struct MqttSubscriber::State {
  std::string filter;
  mosquitto* handle = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  bool subscribed = false;
  std::vector<ReceivedMessage> messages;

  // Returns true as soon as `done` holds under the lock, checking before sleeping and after each
  // notify; returns false if it still fails when the timeout runs out.
  template <typename Done>
  bool Wait(std::chrono::milliseconds timeout, Done done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, done);
  }
};

namespace {

using State = MqttSubscriber::State;

void OnConnect(mosquitto* handle, void* object, int reason) {
  auto* state = static_cast<State*>(object);
  // Subscribes only on a successful connect (reason 0), at QoS 1; because this runs on every
  // connect, a reconnect after a drop subscribes again.
  if (reason == 0) mosquitto_subscribe(handle, nullptr, state->filter.c_str(), 1);
}

void OnSubscribe(mosquitto*, void* object, int, int, const int*) {
  auto* state = static_cast<State*>(object);
  std::lock_guard lock(state->mutex);
  state->subscribed = true;
  state->changed.notify_all();
}

void OnMessage(mosquitto*, void* object, const mosquitto_message* message) {
  auto* state = static_cast<State*>(object);
  std::lock_guard lock(state->mutex);
  // Copies the payload by its length rather than as a C string, so payloads with zero bytes or no
  // terminator are kept whole.
  state->messages.push_back({message->topic,
                             std::string(static_cast<const char*>(message->payload),
                                         static_cast<std::size_t>(message->payloadlen)),
                             message->retain});
  state->changed.notify_all();
}

}  // namespace

MqttSubscriber::MqttSubscriber(const MosquittoBroker& broker, std::string filter,
                               std::string clientId, bool keepSession)
    : state_(new State) {
  mosquitto_lib_init();
  state_->filter = std::move(filter);
  // The clean-session flag is the inverse of keepSession; state_ becomes the user pointer seen by
  // each callback.
  state_->handle = mosquitto_new(clientId.c_str(), !keepSession, state_);
  mosquitto_connect_callback_set(state_->handle, OnConnect);
  mosquitto_subscribe_callback_set(state_->handle, OnSubscribe);
  mosquitto_message_callback_set(state_->handle, OnMessage);
  // Reconnects after a drop every second, without growing the delay.
  mosquitto_reconnect_delay_set(state_->handle, 1, 1, false);
  // Either failure is only a non-fatal test failure, so the object still exists and WaitSubscribed
  // returns false once its timeout passes.
  if (mosquitto_connect(state_->handle, broker.Address().c_str(), broker.Port(), 5) !=
          MOSQ_ERR_SUCCESS ||
      mosquitto_loop_start(state_->handle) != MOSQ_ERR_SUCCESS) {
    ADD_FAILURE() << "the subscriber cannot reach " << broker.HostPort();
  }
}

// Disconnects before stopping the loop so the thread can finish, and deletes State last, once no
// callback can run.
MqttSubscriber::~MqttSubscriber() {
  mosquitto_disconnect(state_->handle);
  mosquitto_loop_stop(state_->handle, false);
  mosquitto_destroy(state_->handle);
  delete state_;
}

bool MqttSubscriber::WaitSubscribed(std::chrono::milliseconds timeout) {
  return state_->Wait(timeout, [this] { return state_->subscribed; });
}

std::vector<ReceivedMessage> MqttSubscriber::Messages() {
  // Returns a copy taken under the lock, so callers can iterate it while the network thread keeps
  // appending.
  std::lock_guard lock(state_->mutex);
  return state_->messages;
}

std::vector<ReceivedMessage> MqttSubscriber::On(const std::string& topic) {
  std::vector<ReceivedMessage> on;
  // Iterates the temporary copy, so moving its elements out leaves the shared list intact.
  for (ReceivedMessage& m : Messages()) {
    if (m.topic == topic) on.push_back(std::move(m));
  }
  return on;
}

bool MqttSubscriber::WaitFor(const std::string& topic, std::size_t count,
                             std::chrono::milliseconds timeout) {
  // Counts matching topics afresh on each wake-up; messages that arrived before the call count
  // too.
  return state_->Wait(timeout, [&] {
    std::size_t n = 0;
    for (const ReceivedMessage& m : state_->messages) n += m.topic == topic ? 1 : 0;
    return n >= count;
  });
}

bool MqttSubscriber::WaitForLast(const std::string& topic, const std::string& payload,
                                 std::chrono::milliseconds timeout) {
  // Looks only at the newest message on the topic: with payloads "a" then "b" and "a" wanted, this
  // stays false and keeps waiting.
  return state_->Wait(timeout, [&] {
    for (auto m = state_->messages.rbegin(); m != state_->messages.rend(); ++m) {
      if (m->topic == topic) return m->payload == payload;
    }
    return false;
  });
}

}  // namespace zemra::test
