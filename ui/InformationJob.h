#pragma once

#include "link/CQRVSerialPort.h"

namespace zemra {

// The thermometer's information read as a link job, which several of the window's steps start
// with (the panel's rules, a save while connected).
struct InformationRead {
  LinkResult result = LinkResult::kOk;
  Thermometer record;
};

inline InformationRead ReadInformation(CQRVSerialPort& link) {
  InformationRead read;
  read.result = link.ReadInformation(read.record);
  return read;
}

}  // namespace zemra
