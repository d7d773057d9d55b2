/*
 * Builds a SequencePlan for each sequence the link runs (configuration read, write with memory
 * store, quick poll and full poll) by replaying the sequence's steps. Each Read, LiveRead, SetInt
 * or SetText adds one exchange and its frame's bytes through Frame, and appends that step's fixed
 * wait. ReadGap, WriteGap and Pause append the waits between steps. The waits stay in call order,
 * and WaitMs sums them to give the floor.
 */
#include "bench/SequencePlan.h"

#include <numeric>

#include "platform/Scaling.h"

namespace zemra::bench {

namespace {

// Waits after a frame, in milliseconds.
constexpr std::uint32_t kSerialReadWait = 100;
constexpr std::uint32_t kEthernetReadWait = 50;
constexpr std::uint32_t kSetIntWait = 100;
constexpr std::uint32_t kSetTextWait = 50;
constexpr std::uint32_t kLiveSettle = 5;
constexpr std::uint32_t kBeforeLabel = 100;
constexpr std::uint32_t kMemoryStore = 1000;

// STX and the address byte lead every frame; ETX ends it.
constexpr std::size_t kFrameOverhead = 3;

// The label as the frame carries it: its last 15 characters.
std::string LastFifteen(const std::string& label) {
  return label.size() > 15 ? label.substr(label.size() - 15) : label;
}

// Alarm 1 or 2: "A1L", "A2M" and so on.
std::string AlarmMnemonic(int alarm, char kind) {
  return {'A', static_cast<char>('0' + alarm), kind};
}

}  // namespace

// Frame size is the three overhead bytes plus the frame text, plus one more byte for reads. For
// example, Read("LBL") gives 3 + 5 + 1 = 9 bytes.
void SequencePlan::Frame(std::size_t textLength, bool zeroByte) {
  frameBytes_ += kFrameOverhead + textLength + (zeroByte ? 1 : 0);
  ++exchanges_;
}

void SequencePlan::Read(const std::string& command) {
  Frame(2 + command.size(), true);  // "RA" + command, then ETX and a zero byte
  Pause(ethernet_ ? kEthernetReadWait : kSerialReadWait);
}

void SequencePlan::LiveRead(const std::string& command) {
  Pause(kLiveSettle);
  Read(command);
}

// The text is two leading characters, the mnemonic, one more character and the value as to_string
// writes it. SetInt("TFN", 2) is 3 + 2 + 3 + 1 + 1 = 10 bytes, and a negative value also counts
// its minus sign.
void SequencePlan::SetInt(const std::string& mnemonic, std::int32_t value) {
  Frame(2 + mnemonic.size() + 1 + std::to_string(value).size(), false);
  Pause(kSetIntWait);
}

void SequencePlan::SetText(const std::string& mnemonic, const std::string& text) {
  Frame(2 + mnemonic.size() + 1 + text.size(), false);
  Pause(kSetTextWait);
}

// Sums into a 64-bit total, so adding many 32-bit waits cannot wrap.
std::uint64_t SequencePlan::WaitMs() const {
  return std::accumulate(waits_.begin(), waits_.end(), std::uint64_t{0});
}

// Reads IFO 1, then puts a read gap before each listed slot and one after the last, so there is
// one more gap than slots. A ratio thermometer has 22 slots and 23 exchanges, a single-wavelength
// one 21 and 22. Any other type keeps the empty emissivity slot, giving 21 slots but 21 exchanges.
SequencePlan ReadConfigurationPlan(bool ethernet, int typeClass) {
  SequencePlan plan(ethernet);
  plan.Read("IFO 1");
  std::vector<std::string> reads = {"LBL"};
  // The emissivity slot keeps its gap on a thermometer that has neither value.
  if (typeClass == kTypeRatio) reads.push_back("NGR");
  if (typeClass == kTypeSingleWavelength) reads.push_back("EMS");
  if (typeClass != kTypeRatio && typeClass != kTypeSingleWavelength) reads.push_back("");
  for (const char* m : {"COM", "TFN", "AVR", "PPM", "PON", "POF", "PPD", "PPT"}) reads.push_back(m);
  for (int alarm = 1; alarm <= 2; ++alarm) {
    for (const char kind : {'L', 'M', 'C'}) reads.push_back(AlarmMnemonic(alarm, kind));
  }
  for (const char* m : {"OMX", "OMN", "OPT", "ANC", "UAP"}) reads.push_back(m);
  if (typeClass == kTypeRatio) reads.push_back("ODM");
  for (const std::string& read : reads) {
    plan.ReadGap();
    if (!read.empty()) plan.Read(read);
  }
  plan.ReadGap();
  return plan;
}

namespace {

// TFN goes out twice, each followed by a gap. Mode 1 adds AVR, mode 2 adds the five pulse values,
// and any other mode adds nothing more.
void PlanTimeFunction(SequencePlan& plan, const TimeFuncData& tf) {
  plan.SetInt("TFN", tf.tfn);
  plan.WriteGap();
  plan.SetInt("TFN", tf.tfn);
  plan.WriteGap();
  if (tf.tfn == 1) {
    plan.SetInt("AVR", tf.avr);
    plan.WriteGap();
  } else if (tf.tfn == 2) {
    plan.SetInt("PPD", tf.ppd);
    plan.WriteGap();
    plan.SetInt("PON", RoundScaled(tf.pon, 10.0));
    plan.WriteGap();
    plan.SetInt("POF", RoundScaled(tf.pof, 10.0));
    plan.WriteGap();
    plan.SetInt("PPM", tf.ppm);
    plan.WriteGap();
    plan.SetInt("PPT", tf.ppt);
    plan.WriteGap();
  }
}

void PlanAlarms(SequencePlan& plan, const Configuration& v) {
  for (int alarm = 1; alarm <= 2; ++alarm) {
    const int i = alarm - 1;
    plan.SetInt(AlarmMnemonic(alarm, 'M'), v.alarmMode.value[i]);
    plan.WriteGap();
    // The alarm level is written only for modes 0 and 1.
    if (v.alarmMode.value[i] == 0 || v.alarmMode.value[i] == 1) {
      plan.SetInt(AlarmMnemonic(alarm, 'L'), v.alarmLevel.value[i]);
      plan.WriteGap();
    }
    plan.SetInt(AlarmMnemonic(alarm, 'C'), v.alarmContacts.value[i]);
    plan.WriteGap();
  }
}

}  // namespace

SequencePlan WriteAndStorePlan(bool ethernet, int typeClass, const Configuration& v) {
  SequencePlan plan(ethernet);
  plan.Read("IFO 1");
  plan.WriteGap();
  plan.WriteGap();  // after the information is parsed
  plan.SetInt("IRU", v.units);
  plan.WriteGap();
  plan.SetInt("ANC", v.emissivityControl);  // no gap follows this one
  if (typeClass == kTypeRatio) plan.SetInt("NGR", RoundScaled(v.nonGreyness, 1000.0));
  // EMS is written only while emissivity control is 0; otherwise the plan goes straight on to the
  // gap.
  if (typeClass == kTypeSingleWavelength && v.emissivityControl == 0) {
    plan.SetInt("EMS", RoundScaled(v.emissivity, 1000.0));
  }
  plan.WriteGap();
  PlanTimeFunction(plan, v.timeFunction);
  PlanAlarms(plan, v);
  // OMX and OMN are each written twice, alternating.
  for (int pass = 0; pass < 2; ++pass) {
    plan.SetInt("OMX", v.output.omx);
    plan.WriteGap();
    plan.SetInt("OMN", v.output.omn);
    plan.WriteGap();
  }
  plan.SetInt("OPT", v.output.opt);
  plan.WriteGap();
  plan.Pause(kBeforeLabel);
  plan.SetText("LBL", LastFifteen(v.label));
  plan.WriteGap();
  plan.SetInt("ANC", v.emissivityControl);
  plan.WriteGap();
  plan.SetInt("UAP", v.userCalibration);
  plan.WriteGap();
  if (typeClass == kTypeRatio) {
    plan.SetInt("ODM", v.driveMode == 0 ? 1 : 0);
    plan.WriteGap();
  }
  // The memory store frame, then the long wait that ends the plan; no gap follows.
  plan.SetText("MEM", "3958");
  plan.Pause(kMemoryStore);
  return plan;
}

// Six exchanges, four of them live reads with the 5 ms settle. The live emissivity read makes
// eight on a ratio or single-wavelength thermometer, but seven on any other type.
SequencePlan QuickPollPlan(bool ethernet, int typeClass, bool liveEmissivity) {
  SequencePlan plan(ethernet);
  plan.LiveRead("HTP");
  plan.LiveRead("IAC");
  plan.Read("ANC");
  if (liveEmissivity) {
    plan.Read("IFO 1");
    if (typeClass == kTypeSingleWavelength) plan.Read("EMS");
    if (typeClass == kTypeRatio) plan.Read("NGR");
  }
  plan.LiveRead("FLG");
  plan.Read("LSR");
  plan.LiveRead("IAC");
  return plan;
}

// Eleven exchanges in all. On serial, 11 × 100 ms read waits, 9 × 50 ms gaps and 4 × 5 ms settles
// give a WaitMs of 1570. On Ethernet the same steps give 550 + 45 + 20 = 615.
SequencePlan FullPollPlan(bool ethernet) {
  SequencePlan plan(ethernet);
  plan.Read("IFO 1");
  for (const char* m : {"LBL", "TFN", "OMX", "OMN", "OPT"}) {
    plan.ReadGap();
    plan.Read(m);
  }
  for (const char* m : {"FLG", "HTP", "IAC"}) {
    plan.ReadGap();
    plan.LiveRead(m);
  }
  plan.ReadGap();
  plan.Read("LSR");
  plan.LiveRead("IAC");
  return plan;
}

}  // namespace zemra::bench
