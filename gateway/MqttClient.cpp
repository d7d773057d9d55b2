/*
 * Wraps one libmosquitto handle for the gateway. The constructor initialises the library once per
 * process and makes the handle with the listener as its user object. Configure then sets MQTT 5,
 * the three callbacks, the last will, the credentials and TLS, and the first problem met is kept
 * in setupProblem_. The library's callbacks run inside mosquitto_loop; each one casts the user
 * object back to MqttListener and passes the event on. Connect does a full connect the first time
 * and a reconnect after that, and Publish sorts the library's return codes into three outcomes.
 */
#include "gateway/MqttClient.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace zemra::gateway {

namespace {

// The broker hears from us at least this often, so it notices a vanished gateway (and
// publishes its last will) within one and a half times this.
constexpr int kKeepAliveSeconds = 10;

// mosquitto_lib_init must run before any handle is made; call_once keeps it to a single call
// however many clients are built, from any thread.
void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// The user object given to mosquitto_new is &listener_, so the void* of every callback is that
// MqttListener.
MqttListener& ListenerOf(void* object) {
  return *static_cast<MqttListener*>(object);
}

void OnConnect(mosquitto*, void* object, int reason, int, const mosquitto_property*) {
  ListenerOf(object).OnConnected(reason);
}

void OnPublish(mosquitto*, void* object, int messageId, int, const mosquitto_property*) {
  ListenerOf(object).OnDelivered(messageId);
}

void OnDisconnect(mosquitto*, void* object, int, const mosquitto_property*) {
  ListenerOf(object).OnDisconnected();
}

// MOSQ_ERR_ERRNO means the library left the cause in errno, so its text comes from strerror and
// must be read before anything else can change errno.
std::string ErrorText(int rc) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(rc);
}

}  // namespace

MqttClient::MqttClient(const MqttSettings& settings, MqttListener& listener)
    : listener_(listener), host_(settings.host), port_(settings.port) {
  InitialiseLibrary();
  // The true asks for a clean session; when the handle cannot be made, the cause is read from
  // errno.
  handle_ = mosquitto_new(settings.clientId.c_str(), true, &listener_);
  setupProblem_ = handle_ == nullptr ? "cannot make an MQTT client: " + ErrorText(MOSQ_ERR_ERRNO)
                                     : Configure(settings);
}

MqttClient::~MqttClient() {
  if (handle_ != nullptr) mosquitto_destroy(handle_);
}

std::string MqttClient::Configure(const MqttSettings& settings) {
  mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(handle_, OnConnect);
  mosquitto_publish_v5_callback_set(handle_, OnPublish);
  mosquitto_disconnect_v5_callback_set(handle_, OnDisconnect);
  const MqttMessage& will = settings.will;
  // The will goes at QoS 1 and retained, so the broker keeps the offline state for anyone who
  // subscribes later.
  int rc = mosquitto_will_set(handle_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                              will.payload.data(), 1, true);
  if (rc != MOSQ_ERR_SUCCESS) return "cannot set the last will: " + ErrorText(rc);
  if (settings.username) {
    // Without a password, a null pointer passes the user name alone.
    const char* password = settings.password ? settings.password->c_str() : nullptr;
    rc = mosquitto_username_pw_set(handle_, settings.username->c_str(), password);
    if (rc != MOSQ_ERR_SUCCESS) return "cannot use the user name: " + ErrorText(rc);
  }
  if (settings.caFile) {
    // Only the CA file is given, with no client certificate or key: TLS checks the broker, and the
    // gateway proves itself only by user name and password, if any.
    rc = mosquitto_tls_set(handle_, settings.caFile->c_str(), nullptr, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      return "cannot use " + *settings.caFile + " for TLS: " + ErrorText(rc);
    }
  }
  return {};
}

std::string MqttClient::Connect() {
  // connectedBefore_ is set whatever rc was, so even a failed first attempt is tried again through
  // mosquitto_reconnect.
  const int rc = connectedBefore_
                     ? mosquitto_reconnect(handle_)
                     : mosquitto_connect(handle_, host_.c_str(), port_, kKeepAliveSeconds);
  // After the first attempt the library keeps host, port and the messages it holds.
  connectedBefore_ = true;
  return rc == MOSQ_ERR_SUCCESS ? std::string() : ErrorText(rc);
}

bool MqttClient::Loop(int timeoutMs) {
  // One packet at most per call; any return code but success, a lost connection included, gives
  // false.
  return mosquitto_loop(handle_, timeoutMs, 1) == MOSQ_ERR_SUCCESS;
}

PublishOutcome MqttClient::Publish(const MqttMessage& message, bool retain, int& messageId,
                                   std::string& problem) {
  // Every message goes at QoS 1; the library fills messageId, which OnDelivered later receives
  // when the broker acknowledges it.
  const int rc = mosquitto_publish(handle_, &messageId, message.topic.c_str(),
                                   static_cast<int>(message.payload.size()), message.payload.data(),
                                   1, retain);
  switch (rc) {
    case MOSQ_ERR_SUCCESS:
    // The message is queued in the library; it goes out once a connection is made again.
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_ERRNO:
      return PublishOutcome::kTaken;
    case MOSQ_ERR_QOS_NOT_SUPPORTED:
      return PublishOutcome::kQosRefused;
    // Any other code counts as a fault of the message itself, and only here is `problem` set.
    default:
      problem = ErrorText(rc);
      return PublishOutcome::kUnpublishable;
  }
}

void MqttClient::Disconnect() {
  mosquitto_disconnect(handle_);
  // Sends the DISCONNECT packet.
  mosquitto_loop(handle_, 100, 1);
}

std::string MqttClient::ReasonText(int reason) {
  std::string text = mosquitto_reason_string(reason);
  // The gateway cannot lower its QoS, so the text says why this refusal cannot be worked around.
  if (reason == MQTT_RC_QOS_NOT_SUPPORTED) {
    text += " (the gateway publishes at QoS 1, so that no reading is lost)";
  }
  return text;
}

bool MqttClient::RetryHelps(int reason) {
  // These codes concern the protocol version, the client's identity, credentials, permissions,
  // retain or QoS, none of which change on another attempt; any other code, including codes not
  // listed, counts as worth a retry.
  switch (reason) {
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
    case MQTT_RC_CLIENTID_NOT_VALID:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
    case MQTT_RC_NOT_AUTHORIZED:
    case MQTT_RC_BANNED:
    case MQTT_RC_BAD_AUTHENTICATION_METHOD:
    case MQTT_RC_RETAIN_NOT_SUPPORTED:
    case MQTT_RC_QOS_NOT_SUPPORTED:
      return false;
    default:
      return true;
  }
}

}  // namespace zemra::gateway
