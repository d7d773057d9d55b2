#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/Configuration.h"
#include "link/Frames.h"
#include "link/LinkObserver.h"
#include "link/ParameterTypes.h"
#include "link/SerialPort.h"
#include "link/Transport.h"
#include "net/CLWSocket.h"
#include "platform/Clock.h"

namespace zemra {

// The instrument link: the one object through which the program talks to a thermometer, over
// the serial line it inherits from SerialPort or, in Ethernet mode, over TCP port 2101 through a
// CLWSocket that it creates on the first Ethernet Open and keeps. Open picks the transport
// (link/Transport.h); every exchange after it goes through that one table of operations.
//
// Every exchange is synchronous and costs the protocol's fixed waits, which go through the
// clock handed in. Operations return a LinkResult and, on failure, leave a message number
// behind.
class CQRVSerialPort : public SerialPort {
 public:
  // Production serial port; `poster` becomes the Ethernet client's owner.
  explicit CQRVSerialPort(EventPoster poster = {}, Clock& clock = SystemClock());
  CQRVSerialPort(EventPoster poster, Clock& clock, std::unique_ptr<SerialBackend> backend,
                 std::shared_ptr<PortResolver> resolver, TrafficLog log);
  ~CQRVSerialPort() override;

  // --- Connection and the command transaction (Transaction.cpp) ---
  [[nodiscard]] LinkResult Open(std::uint16_t port, std::int32_t address, std::int32_t baudIndex,
                                bool ethernet, const std::string& ipAddress);
  [[nodiscard]] LinkResult Close();
  // Sends "RA" + command and reads at most maxReplyLength bytes of reply; `reply` receives the
  // text stripped of its frame.
  [[nodiscard]] LinkResult Transact(const std::string& command, std::string& reply,
                                    int maxReplyLength);
  [[nodiscard]] LinkResult SetInt(const std::string& mnemonic, std::int32_t value);
  [[nodiscard]] LinkResult SetText(const std::string& mnemonic, const std::string& text);
  [[nodiscard]] bool Probe();
  void Wait(std::uint32_t milliseconds);

  static std::vector<std::int32_t> GetBaudRates();
  static std::vector<double> GetAveragingTimes();
  static std::vector<double> GetDecayRates();

  // Told of every exchange and asked before each whether to stop (null: never stops).
  void SetObserver(LinkObserver* observer) { m_observer = observer; }
  // While set, a stop request does not refuse exchanges: what must not be cut in two (the
  // memory store after a whole configuration was sent) runs to its end.
  void SetStopIgnored(bool ignored) { m_stopIgnored = ignored; }
  // Told of every transfer over either line, on the thread that runs the exchanges (null: none).
  void SetTrafficObserver(TrafficObserver* observer);

  bool IsBusy() const { return m_busy; }
  bool IsEthernet() const { return m_transport == m_ethernetTransport.get(); }
  std::int32_t BaudIndex() const { return m_baudIndex; }
  const std::string& IpAddress() const { return m_ipAddress; }
  // Null until the first Ethernet Open; the window takes its events from it.
  CLWSocket* EthernetClient() const { return m_client.get(); }

  // --- Single parameter reads (Parameters.cpp) ---
  [[nodiscard]] LinkResult ReadEMS(double& emissivity);
  [[nodiscard]] LinkResult ReadNGR(double& nonGreyness);
  [[nodiscard]] LinkResult ReadANC(std::int32_t& control);
  [[nodiscard]] LinkResult ReadLBL(std::string& label);
  [[nodiscard]] LinkResult ReadTFN(std::int32_t& value);
  [[nodiscard]] LinkResult ReadAVR(std::int32_t& value);
  [[nodiscard]] LinkResult ReadPPM(std::int32_t& value);
  [[nodiscard]] LinkResult ReadPPT(std::int32_t& value);
  [[nodiscard]] LinkResult ReadPPD(std::int32_t& value);
  [[nodiscard]] LinkResult ReadPON(double& value);
  [[nodiscard]] LinkResult ReadPOF(double& value);
  [[nodiscard]] LinkResult ReadAlarmLevel(int alarm, std::int32_t& level);
  [[nodiscard]] LinkResult ReadAlarmMode(int alarm, std::int32_t& mode);
  [[nodiscard]] LinkResult ReadAlarmContact(int alarm, std::int32_t& contact);
  [[nodiscard]] LinkResult ReadOMX(std::int32_t& value);
  [[nodiscard]] LinkResult ReadOMN(std::int32_t& value);
  [[nodiscard]] LinkResult ReadOPT(std::int32_t& value);
  [[nodiscard]] LinkResult ReadODM(std::int32_t& driveModeFlag);
  [[nodiscard]] LinkResult ReadUAP(std::int32_t& value);
  [[nodiscard]] LinkResult ReadCOM(std::int32_t& address);
  [[nodiscard]] LinkResult ReadHTP(double& temperature);
  [[nodiscard]] LinkResult ReadIAC(std::int32_t& internalTemperature);
  [[nodiscard]] LinkResult ReadFLG(std::uint32_t& flags);
  [[nodiscard]] LinkResult ReadLSR(bool& laserOn);
  [[nodiscard]] LinkResult ReadLPF(bool& laserFitted);
  [[nodiscard]] LinkResult ReadTSN(std::int32_t& serialNumber);

  // --- Single parameter sets (Settings.cpp) ---
  [[nodiscard]] LinkResult SetIRU(std::int32_t unit);
  [[nodiscard]] LinkResult SetANC(std::int32_t flag);
  [[nodiscard]] LinkResult SetEMS(double emissivity);
  [[nodiscard]] LinkResult SetNGR(double nonGreyness);
  [[nodiscard]] LinkResult SetODM(std::int32_t driveModeFlag);
  [[nodiscard]] LinkResult SetCOM(std::int32_t address);
  [[nodiscard]] LinkResult SetBRT(std::int32_t index);
  [[nodiscard]] LinkResult LaserOn();
  [[nodiscard]] LinkResult StoreToMemory();

  // --- Identification (Identification.cpp) ---
  [[nodiscard]] LinkResult ReadInformationText(std::string& text);
  [[nodiscard]] LinkResult ReadInformation(Thermometer& record);
  [[nodiscard]] LinkResult ReadIdentityLine(std::string& line);
  [[nodiscard]] LinkResult ReadIFO0(std::string& text);
  [[nodiscard]] LinkResult Poll(std::string& infoText, std::string& label,
                                std::int32_t& timeFunction, OutputData& outputData,
                                std::uint32_t& flags, double& temperature,
                                std::int32_t& internalTemperature);

  // --- Bus scan (ScanExchange.cpp) ---
  // Opens the serial line alone at the table's speed `baudIndex`: no probe, no baud-rate
  // confirmation, no store. A scan must leave the units on a line exactly as it found them.
  [[nodiscard]] LinkResult OpenLine(std::uint16_t port, std::int32_t baudIndex);
  // The unit address the following exchanges carry.
  void SetUnitAddress(std::int32_t address);
  // Sends the probe frame and takes what comes back within the time a reply to a read frame
  // needs (the mode's reply wait plus the probe's time on the wire), ending at the reply's ETX.
  // The raw bytes land in `answer`; kIoFailed when the line failed (system text stored).
  [[nodiscard]] LinkResult QuickProbe(std::string& answer);
  // The longest QuickProbe waits for an answer, in milliseconds, at the line's speed.
  std::uint32_t QuickProbeWindow() const;

  // --- Whole configuration (ReadConfiguration.cpp, WriteConfiguration.cpp) ---
  // Reads every value of `config` but `units`, and the information record into `thermometer`.
  // A read that fails ends the sequence: the values before it hold what was read, the values
  // after it what the caller had, so the caller passes in its own record.
  [[nodiscard]] LinkResult ReadConfiguration(Configuration& config, Thermometer& thermometer);
  // Checks every value against the thermometer's range before the first frame, then sends them.
  [[nodiscard]] LinkResult WriteConfiguration(const Configuration& config);

 private:
  LinkResult OpenEthernet(bool wasEthernet);
  LinkResult OpenSerial();
  void PrepareExchange();
  bool Stopping() const;
  void ExchangeDone();
  LinkResult Fail(LinkResult result, int message);

  LinkResult ReadReply(const char* mnemonic, int maxReplyLength, int message, std::string& reply,
                       std::uint32_t waitBefore = 0);
  LinkResult ReadInt(const char* mnemonic, int maxReplyLength, int message, std::int32_t& value,
                     std::uint32_t waitBefore = 0);
  LinkResult ReadScaled(const char* mnemonic, int message, double divisor, double& value);

  std::uint32_t ReadGap() const;
  std::uint32_t WriteGap() const;
  LinkResult SendSet(const std::string& mnemonic, std::int32_t value, int message);
  LinkResult SendSetting(const std::string& mnemonic, std::int32_t value, int message);
  LinkResult CheckRanges(const Configuration& config, const Thermometer& record);
  LinkResult SendConfiguration(const Configuration& config, int typeClass);
  LinkResult SendTimeFunction(const TimeFuncData& timeFunction);
  LinkResult SendAlarms(const Configuration& config);

  Clock& m_clock;
  EventPoster m_poster;
  std::unique_ptr<CLWSocket> m_client;
  SerialTransport m_serialTransport{*this};
  // Made with the client, on the first Ethernet Open.
  std::unique_ptr<EthernetTransport> m_ethernetTransport;
  LinkTransport* m_transport = &m_serialTransport;
  std::array<std::uint8_t, kReplyBufferSize> m_replyBuffer{};
  std::string m_terminator = "\r";
  std::string m_lineEnd = "\r\n";
  std::string m_addressPrefix;
  std::int32_t m_baudIndex = 0;
  std::string m_ipAddress;
  bool m_busy = false;
  LinkObserver* m_observer = nullptr;
  bool m_stopIgnored = false;
  TrafficObserver* m_trafficObserver = nullptr;
};

}  // namespace zemra
