/*
 * Tests the mapping between a thermometer Configuration, which holds decimal fields as doubles,
 * and the whole-number ConfigValues that a configuration file keeps. It also covers composing the
 * file text, applying file values back to a record, comparing two ConfigValues, and trimming
 * values to the keys a save holds. The thermometer's typeClass decides whether the emissivity
 * field is written as EMS, written as NGR, or left out. Sample and Unit build the fixed record and
 * thermometer that each test starts from.
 */
#include <string>

#include <gtest/gtest.h>

#include "cli/ConfigMapping.h"

namespace zemra {
namespace {

// A thermometer of type number 7 with range 700 to 1800. Only typeClass varies between tests.
Thermometer Unit(std::int32_t typeClass) {
  Thermometer t;
  t.typeNumber = 7;
  t.typeClass = typeClass;
  t.rangeLow = 700;
  t.rangeHigh = 1800;
  return t;
}

// Decimals are written as n / 1000 or n / 10, so each test goes through the rounding back to n.
// For example, emissivity 0.95 must store 950 and nonGreyness 1.001 must store 1001.
Configuration Sample() {
  Configuration c;
  c.label = "Furnace 2";
  c.units = 0;
  c.emissivity = 950 / 1000.0;
  c.nonGreyness = 1001 / 1000.0;
  c.emissivityControl = 0;
  c.timeFunction = {2, 1, 750, 3, 25 / 10.0, 7 / 10.0, 4};
  c.alarmLevel = {{800, 1700}};
  c.alarmMode = {{0, 1}};
  c.alarmContacts = {{1, 0}};
  c.output = {700, 1800, 1};
  c.userCalibration = 1010;
  c.driveMode = 1;
  c.unitAddress = 3;
  return c;
}

// Expected text: CRLF line ends, the two header lines, keys in a fixed order, NGR because the unit
// is a ratio one, no AVR key for time function mode 2, and an [end] line followed by a blank line.
TEST(ConfigMapping, aConnectedSaveOfARatioThermometerIsTheWindowsFile) {
  // The field shows 1.001, whose double times 1000 lies just below 1001: rounded, the file
  // holds the 1001 the field shows.
  EXPECT_EQ(ComposeConnectedConfigFile(Sample(), Unit(kTypeRatio)),
            "[start]\r\n[Configuration information]\r\nLBL Furnace 2\r\nIRT 7\r\nIRU 0\r\n"
            "NGR 1001\r\nTFN 2\r\nPPM 1\r\nPPT 750\r\nPON 25\r\nPOF 7\r\nPPD 3\r\n"
            "A1L 800\r\nA1M 0\r\nA1C 1\r\nA2L 1700\r\nA2M 1\r\nA2C 0\r\n"
            "OMX 1800\r\nOMN 700\r\nOPT 1\r\nANC 0\r\nUAP 1010\r\n[end]\r\n\r\n");
}

// Only the line between IRU and TFN changes. Single wavelength writes the emissivity as EMS 950,
// ratio writes the nonGreyness as NGR 1001, and the other two kinds write nothing.
TEST(ConfigMapping, theEmissivityLineFollowsTheKind) {
  struct {
    std::int32_t typeClass;
    std::string line;
  } rows[] = {{kTypeSingleWavelength, "EMS 950\r\n"},
              {kTypeRatio, "NGR 1001\r\n"},
              {kTypeNeither, ""},
              {kTypeUnknown, ""}};
  for (const auto& row : rows) {
    const std::string text = ComposeConnectedConfigFile(Sample(), Unit(row.typeClass));
    EXPECT_NE(text.find("IRT 7\r\nIRU 0\r\n" + row.line + "TFN 2"), std::string::npos)
        << row.typeClass << "\n"
        << text;
  }
}

TEST(ConfigMapping, decimalsAreStoredAsThePanelShowsThem) {
  // A value read (n / 1000) is stored from the digits the field shows, and the shown digits
  // times 1000 are rounded, so every n read comes back as n, even where the binary value lies
  // just below the digits (0.95 is 0.94999..., 1.001 is 1.000999...).
  const struct {
    int read;
    int stored;
  } emissivities[] = {{100, 100},   {949, 949},   {950, 950},   {951, 951},   {999, 999},
                      {1000, 1000}, {1001, 1001}, {1003, 1003}, {1024, 1024}, {1250, 1250}};
  for (const auto& row : emissivities) {
    Configuration c = Sample();
    c.emissivity = row.read / 1000.0;
    EXPECT_EQ(ToConfigValues(c, kTypeSingleWavelength).emissivity, row.stored) << row.read;
  }
  // PON and POF are tenths: n / 10 must store n for every n from 0 to 100, so 0.7 stores 7.
  for (int n = 0; n <= 100; ++n) {
    Configuration c = Sample();
    c.timeFunction.pon = n / 10.0;
    c.timeFunction.pof = n / 10.0;
    EXPECT_EQ(ToConfigValues(c, kTypeSingleWavelength).peakDelayOn, n) << n;
    EXPECT_EQ(ToConfigValues(c, kTypeSingleWavelength).peakDelayOff, n) << n;
  }
}

// Applying the values of a record to a default target must give the same values, for both kinds.
// nonGreyness 1.25 differs from emissivity 0.95, so each kind reads its own field.
TEST(ConfigMapping, applyingTheValuesOfARecordGivesTheRecordBack) {
  for (std::int32_t typeClass : {kTypeSingleWavelength, kTypeRatio}) {
    Configuration source = Sample();
    source.nonGreyness = 1.25;
    Configuration target;  // all defaults, another label
    target.driveMode = source.driveMode;
    target.unitAddress = source.unitAddress;
    ApplyConfigValues(ToConfigValues(source, typeClass), target);
    EXPECT_EQ(ToConfigValues(target, typeClass), ToConfigValues(source, typeClass));
    EXPECT_DOUBLE_EQ(EmissivityField(target, typeClass), EmissivityField(source, typeClass));
  }
}

// Only keys present in the file change the record. Here that means the label, the second alarm
// level, and both decimal fields, which take 900 / 1000.
TEST(ConfigMapping, absentFileKeysKeepTheThermometersValues) {
  Configuration c = Sample();
  ConfigValues file;
  file.label = "New";
  file.alarmLevel[1] = 1200;
  file.emissivity = 900;  // EMS or NGR: both set the one field
  ApplyConfigValues(file, c);
  Configuration expected = Sample();
  expected.label = "New";
  expected.alarmLevel.value[1] = 1200;
  expected.emissivity = expected.nonGreyness = 0.9;
  EXPECT_EQ(c, expected);
}

// Only keys the file side holds are compared. Each difference lists the mnemonic, the held text
// and the file text, in key order. The label and the first alarm mode match, so only EMS and OPT
// differ.
TEST(ConfigMapping, comparisonCoversTheKeysTheExpectedSideHolds) {
  const ConfigValues held = ToConfigValues(Sample(), kTypeSingleWavelength);
  ConfigValues file;
  file.label = "Furnace 2";
  file.emissivity = 900;
  file.alarmMode[0] = 0;
  file.outputType = 0;
  EXPECT_EQ(CompareConfigValues(held, file, kTypeSingleWavelength),
            (std::vector<ConfigDifference>{{"EMS", "950", "900"}, {"OPT", "1", "0"}}));
  EXPECT_TRUE(CompareConfigValues(held, held, kTypeSingleWavelength).empty());

  // A thermometer of neither kind has no emissivity: a file's value is a difference.
  const ConfigValues neither = ToConfigValues(Sample(), kTypeNeither);
  ConfigValues withEmissivity;
  withEmissivity.emissivity = 950;
  // A difference with no held value prints the combined name EMS/NGR.
  EXPECT_EQ(CompareConfigValues(neither, withEmissivity, kTypeNeither),
            (std::vector<ConfigDifference>{{"EMS/NGR", std::nullopt, "950"}}));
}

// Time function 1 keeps only the averaging key, and 3 keeps none of the time function's keys. Keys
// outside the time function, such as alarm levels and user calibration, stay in both.
TEST(ConfigMapping, aSaveHoldsOnlyTheTimeFunctionKeysOfItsMode) {
  ConfigValues v = ToConfigValues(Sample(), kTypeRatio);
  v.timeFunction = 1;
  ConfigValues averager = SavedKeysOnly(v);
  EXPECT_TRUE(averager.averagingIndex);
  EXPECT_FALSE(averager.peakMode || averager.peakThreshold || averager.peakDelayOn ||
               averager.peakDelayOff || averager.decayIndex);
  v.timeFunction = 3;
  ConfigValues trackHold = SavedKeysOnly(v);
  EXPECT_FALSE(trackHold.averagingIndex || trackHold.peakMode || trackHold.decayIndex);
  EXPECT_TRUE(trackHold.alarmLevel[0] && trackHold.userCalibration);
}

}  // namespace
}  // namespace zemra
