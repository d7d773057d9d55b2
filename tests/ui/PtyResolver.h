#pragma once

#include <string>
#include <utility>

#include "platform/SerialBackend.h"

namespace zemra {

// Serial port 1 is the simulator's pty; no other port has a device.
class PtyResolver final : public PortResolver {
 public:
  explicit PtyResolver(std::string device) : m_device(std::move(device)) {}
  std::string DevicePath(unsigned portNumber) override { return portNumber == 1 ? m_device : ""; }

 private:
  std::string m_device;
};

}  // namespace zemra
