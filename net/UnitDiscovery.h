#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/AddpMessages.h"
#include "platform/Adapters.h"
#include "platform/Clock.h"
#include "platform/Udp.h"

namespace zemra {

// One Ethernet thermometer found by a search. Also the record the settings dialogs edit and
// hand back for SetIpSettings.
struct UnitInfo {
  std::string ipAddress;   // "%d.%d.%d.%d"
  std::string subnetMask;  // "%d.%d.%d.%d"
  std::string macAddress;  // "%02X:%02X:%02X:%02X:%02X:%02X"
  std::string gateway;     // "%d.%d.%d.%d"
  bool isStatic = false;   // false: the unit takes its address by DHCP

  friend bool operator==(const UnitInfo&, const UnitInfo&) = default;
};

UnitInfo UnitInfoFromReply(const addp::DiscoveryReply& reply);

// False for a unit listed with an address no datagram should go to (0.0.0.0, a broadcast or
// multicast address, a zero mask, see addp::IsUnicastHost) or with text that is no address.
// Such a unit is listed so that the user sees it exists, but is never sent anything.
bool CanBeAddressed(const UnitInfo& unit);

// How the last search ended, for the Communication Settings dialog and the command-line tool
// to tell the user.
enum class SearchResult {
  kUnitsFound,          // at least one unit answered
  kNoneAnswered,        // the request went out on every adapter and no unit answered
  kNoBroadcastAdapter,  // no adapter to send the request on: nothing was sent
  kSocketFailed,        // no socket, or a send failed (the socket is then given up); the units
                        // found before a failed send stay in the table
};

struct SearchOutcome {
  SearchResult result = SearchResult::kNoneAnswered;
  // With kSocketFailed: the errno value of the failed send, or of the failed socket set-up
  // when there is no socket; 0 when none is known (InitSocket never called).
  int error = 0;
  // The system's text for `error`; empty when `error` is 0.
  std::string errorText;

  friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

// Results of SetIpSettings and Reboot, which the settings dialog and the command-line tool
// report.
inline constexpr int kUnitRequestsSent = 0;
inline constexpr int kUnitNotFound = 1;         // no unit of the last search has that MAC
inline constexpr int kUnitSettingsInvalid = 2;  // an address or MAC text is not well formed
inline constexpr int kUnitSendFailed = 3;       // no socket, or a send failed and closed it
// The unit was found at an address that is no single host's (CanBeAddressed is false): nothing
// is sent, and the socket stays open for the other units.
inline constexpr int kUnitNotAddressable = 4;
// The unit answered that it will not (a wrong password): LastRefusal() has its words. Nothing
// was changed.
inline constexpr int kUnitRefused = 5;
// The unit did not answer the configuration request within its wait: it was not restarted,
// and whether it took the settings is unknown.
inline constexpr int kUnitNoAnswer = 6;

// The UDP ports of a search: the units' port every request goes to, and the local port the
// socket is bound to, where the answers come back. The protocol fixes both; tests may move them
// so that they never meet a real unit's service.
struct AddpPorts {
  std::uint16_t unit = addp::kUnitPort;
  std::uint16_t local = addp::kLocalPort;
};

// Finds the thermometers on the local networks by ADDP broadcast and changes a found unit's IP
// settings. Synchronous: every call blocks for the protocol's waits.
class CUnitDiscovery {
 public:
  static constexpr std::size_t kMaxUnits = 255;
  static constexpr std::size_t kReplyBufferSize = 1024;
  static constexpr std::uint32_t kReceiveTimeoutMs = 1000;
  static constexpr std::uint32_t kReplyPauseMs = 50;
  static constexpr std::uint32_t kRebootPauseMs = 5000;
  // Replies to one broadcast are read until a second passes without one. A flood, or a unit
  // that never stops answering, would keep that going for ever; listening to one broadcast
  // ends after this long whatever still arrives.
  static constexpr std::uint32_t kMaxListenMs = 5000;
  // Datagrams that arrived after the last read (late or extra answers) are dropped before each
  // request so that they cannot pass for answers to it; at most this many, so a flood cannot
  // hold the search up.
  static constexpr std::size_t kMaxStaleDatagrams = 4096;

  // Searches the system's adapters with real sockets and waits.
  CUnitDiscovery();
  CUnitDiscovery(AdapterProvider adapters, UdpApi& udp, Clock& clock, AddpPorts ports = {});
  ~CUnitDiscovery();

  CUnitDiscovery(const CUnitDiscovery&) = delete;
  CUnitDiscovery& operator=(const CUnitDiscovery&) = delete;

  // Creates the socket (broadcast on, 1 s receive time-out, bound to the local port, 64919, on
  // all local addresses), closing an earlier one first. 0 on success, 1 on failure.
  int InitSocket();

  // One search: the table afresh, filled in the order the replies arrive, one entry per IP
  // address (the first reply wins). Returns the number of units found; LastSearch() then
  // tells how the search ended.
  int Discover();
  // How the last Discover ended; kNoneAnswered before the first.
  const SearchOutcome& LastSearch() const { return lastSearch_; }

  // Sends the new address, mask and gateway of `unit` to the unit of the last search with the
  // same MAC, at the address it was found at, and once the unit has accepted them restarts it.
  // Blocks about 5 s plus the reply waits. A unit found at an address that cannot be addressed
  // gets nothing. On success the table holds the new settings for that unit, as a static one,
  // so that what comes next is sent where the unit is going to be.
  int SetIpSettings(const UnitInfo& unit, std::string_view password = addp::kDevicePassword);
  // Restarts the unit's Ethernet interface.
  int Reboot(const UnitInfo& unit, std::string_view password = addp::kDevicePassword);
  // The unit's own words for the last refusal (kUnitRefused); empty otherwise.
  const std::string& LastRefusal() const { return lastRefusal_; }
  // Where the searches broadcast: the adapters of this machine that the settings checks
  // compare new addresses with.
  const AdapterProvider& AdapterSource() const { return adapters_; }

  int Count() const { return static_cast<int>(units_.size()); }
  const std::vector<UnitInfo>& Units() const { return units_; }
  // The unit of the last search with this MAC (either case); nullptr when there is none.
  const UnitInfo* FindUnit(const std::string& macAddress) const;
  bool HasSocket() const { return socket_ != nullptr; }

 private:
  bool Send(std::uint32_t address, std::span<const std::uint8_t> datagram);
  void GiveUpSocket(int error);
  SearchOutcome Search();
  SearchOutcome SocketFailure() const;
  void DropStaleReplies();
  void CollectReplies();
  void AddUnit(UnitInfo unit);
  void ReadOneReply();
  bool SendAndRead(std::uint32_t address, std::span<const std::uint8_t> datagram);
  int SendAndAwaitAnswer(std::uint32_t address, std::span<const std::uint8_t> datagram,
                         std::uint16_t answerType, const addp::MacAddress& mac, bool silenceIsOk);
  std::optional<addp::ResultReply> ReadAnswer(std::uint16_t type, const addp::MacAddress& mac);

  AdapterProvider adapters_;
  UdpApi& udp_;
  Clock& clock_;
  AddpPorts ports_;
  std::unique_ptr<UdpSocket> socket_;
  std::vector<UnitInfo> units_;
  // Why there is no socket: the errno value of the failed set-up or send.
  int socketError_ = 0;
  SearchOutcome lastSearch_;
  std::string lastRefusal_;
};

}  // namespace zemra
