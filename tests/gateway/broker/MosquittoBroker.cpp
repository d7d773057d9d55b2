/*
 * Runs a real mosquitto for a test: the constructor refuses non-loopback addresses, makes a
 * temporary folder, picks a free port, writes the configuration (a TLS listener and a password
 * file when the options ask), then starts the process and polls until it accepts connections. Stop
 * sends SIGTERM and reaps it; the destructor stops it and deletes the folder. Start can be called
 * again after Stop and reuses the same configuration and port. JsonMember is a plain text search
 * for one member's value.
 */
#include "MosquittoBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace zemra::test {

namespace {

// IPv4 address and port in network byte order.
sockaddr_in LoopbackAddress(const std::string& address, std::uint16_t port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  return where;
}

// Binding port 0 lets the kernel choose; getsockname reads the chosen port back, and the socket is
// closed before the port is returned.
std::uint16_t FreePort(const std::string& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where = LoopbackAddress(address, 0);
  socklen_t size = sizeof where;
  if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
    ADD_FAILURE() << "no free port on " << address;
  }
  close(fd);
  return ntohs(where.sin_port);
}

// A successful connect means something listens there; the socket is closed right away.
bool Accepts(const std::string& address, std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in where = LoopbackAddress(address, port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
  close(fd);
  return ok;
}

}  // namespace

MosquittoBroker::MosquittoBroker(BrokerOptions options) : options_(std::move(options)) {
  if ((ntohl(LoopbackAddress(options_.address, 0).sin_addr.s_addr) >> 24) != 127) {
    throw std::invalid_argument("the test broker listens on loopback only");
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "zemra-broker-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; on failure folder_ stays empty.
  folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
  port_ = FreePort(options_.address);
  WriteConfiguration();
  Start();
}

MosquittoBroker::~MosquittoBroker() {
  Stop();
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

void MosquittoBroker::WriteConfiguration() {
  std::ofstream conf(folder_ + "/mosquitto.conf");
  conf << "user root\n"
       << "listener " << port_ << ' ' << options_.address << '\n'
       << "max_qos " << options_.maxQos << '\n'
       << "log_dest file " << folder_ << "/mosquitto.log\n"
       << "log_type all\n"
       << "max_queued_messages 100000\n"
       << "persistence " << (options_.persistent ? "true" : "false") << '\n'
       << "persistence_location " << folder_ << "/\n";
  if (options_.tls) WriteTlsListener(conf);
  if (!options_.login) {
    conf << "allow_anonymous true\n";
    return;
  }
  conf << "allow_anonymous false\n"
       << "password_file " << folder_ << "/passwords\n";
  // -c creates the password file, and -b takes the password from the command line.
  const std::string command = "mosquitto_passwd -c -b " + folder_ + "/passwords " +
                              options_.login->first + ' ' + options_.login->second;
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "mosquitto_passwd failed";
}

void MosquittoBroker::WriteTlsListener(std::ostream& conf) {
  tlsPort_ = FreePort(options_.address);
  // A self-signed certificate valid for two days, with the address as CN and as an IP
  // subjectAltName, so a client trusting CaFile accepts it for that IP.
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " +
                              folder_ + "/key.pem -out " + folder_ +
                              "/cert.pem -subj /CN=" + options_.address +
                              " -addext subjectAltName=IP:" + options_.address + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "openssl cannot make a certificate";
  // Listener options after this line belong to the TLS listener.
  conf << "listener " << tlsPort_ << ' ' << options_.address << '\n'
       << "certfile " << folder_ << "/cert.pem\n"
       << "keyfile " << folder_ << "/key.pem\n";
}

void MosquittoBroker::Start() {
  const std::string conf = folder_ + "/mosquitto.conf";
  const std::string output = folder_ + "/output.log";
  // The child sends its output to output.log and runs mosquitto found on PATH; if exec fails,
  // _exit(127) ends it without running the parent's exit handlers.
  pid_ = fork();
  if (pid_ == 0) {
    // Its warning about running as root would only clutter the test's output.
    const int log = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    execlp("mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Up to 250 tries, 20 ms apart, so about five seconds; stops early once the child has exited.
  for (int i = 0; i < 250; ++i) {
    if (Accepts(options_.address, port_)) return;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The failure message carries mosquitto.log so the cause shows in the test output.
  ADD_FAILURE() << "mosquitto did not start on " << HostPort() << "\n" << Log();
}

void MosquittoBroker::Stop() {
  // pid_ is -1 when nothing runs, so a second Stop does nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string MosquittoBroker::Log() const {
  std::ifstream log(folder_ + "/mosquitto.log");
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

// Looks for "key": followed by one space and returns the text up to the next comma or closing
// brace; for {"a": 1, "ok": true}, "ok" gives "true", and a missing key gives an empty string.
std::string JsonMember(const std::string& json, const std::string& key) {
  const std::string quoted = "\"" + key + "\": ";
  const std::size_t at = json.find(quoted);
  if (at == std::string::npos) return {};
  const std::size_t start = at + quoted.size();
  return json.substr(start, json.find_first_of(",}", start) - start);
}

}  // namespace zemra::test
