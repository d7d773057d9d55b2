// The rows the recording and the command-line monitor share, and the recorder's file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/ReadingCsv.h"
#include "files/ReadingRecorder.h"
#include "support/FileSizeLimit.h"

namespace zemra {
namespace {

// Runs with the time zone `tz` (a POSIX TZ text), then puts the old one back.
class TimeZone {
 public:
  // The old TZ is saved for the destructor. tzset makes the local-time functions see the new zone
  // at once.
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (m_old.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", m_old.c_str(), 1);
    }
    // tzset runs again so later tests see the zone that was there before.
    tzset();
  }

 private:
  std::string m_old;
};

// Reads through a stream of its own, so it sees only what has already reached the file.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::time_t kNoon = 1'765'627'200;  // 2025-12-13 12:00:00 UTC

// POSIX TZ signs run opposite to ISO offsets. "CET-1" is one hour east, so 12:00 UTC prints as
// 13:00+01:00. "EST5" gives 07:00-05:00, and "IST-5:30" shows that half-hour offsets keep their
// minutes, 17:30+05:30.
TEST(ReadingCsv, localTimeCarriesItsOffsetFromUtc) {
  struct Case {
    const char* tz;
    const char* expected;
  };
  for (const Case& c :
       {Case{"UTC0", "2025-12-13T12:00:00+00:00"}, Case{"CET-1", "2025-12-13T13:00:00+01:00"},
        Case{"EST5", "2025-12-13T07:00:00-05:00"}, Case{"IST-5:30", "2025-12-13T17:30:00+05:30"}}) {
    TimeZone zone(c.tz);
    EXPECT_EQ(IsoLocalTime(kNoon), c.expected) << c.tz;
  }
}

// Flags always print as four hex digits. A reading given no unit leaves the unit column empty.
// Milliseconds print as three digits, 7 as .007 and 999 as .999. Where they are left out, the time
// has no fraction at all.
TEST(ReadingCsv, rowsHoldTheReadingsFlagsAndStates) {
  TimeZone zone("UTC0");
  struct Case {
    PollReading reading;
    const char* row;
  };
  const Case cases[] = {
      {{kNoon, 1234.5625, 31, 0x0000, false, 'C'},
       "2025-12-13T12:00:00+00:00,1234.5625,C,31,0x0000,0,0,0,\n"},
      {{kNoon, -40, -3, 0x0020, true, 'F'}, "2025-12-13T12:00:00+00:00,-40,F,-3,0x0020,1,0,1,\n"},
      {{kNoon, 0.0625, 70, 0x0a10, false}, "2025-12-13T12:00:00+00:00,0.0625,,70,0x0a10,0,1,0,\n"},
      // Milliseconds, where the reading has them.
      {{kNoon, 20, 25, 0, false, 'C', 7}, "2025-12-13T12:00:00.007+00:00,20,C,25,0x0000,0,0,0,\n"},
      {{kNoon, 20, 25, 0, false, 'C', 999},
       "2025-12-13T12:00:00.999+00:00,20,C,25,0x0000,0,0,0,\n"},
  };
  // Each row ends with an empty note column, which gives the trailing comma; the header names all
  // nine columns.
  for (const Case& c : cases) EXPECT_EQ(ReadingCsvRow(c.reading), c.row);
  EXPECT_EQ(ReadingCsvHeader(),
            "time,temperature,unit,internal_temperature,flags,over_range,under_range,laser,note\n");
}

TEST(ReadingCsv, gapsAndUnitChangesAreLinesOfTheirOwn) {
  TimeZone zone("CET-1");
  // 250 ms prints as .250. In CET-1, noon UTC becomes 13:00 local time.
  const PollReading reading{kNoon, 0, 0, 0, false, 'F', 250};
  // A gap row has the columns of a reading and no values, so a chart of the file breaks there.
  EXPECT_EQ(ReadingCsvGapRow(reading, "gap: unit lost, 46.1 s without readings"),
            "2025-12-13T13:00:00.250+01:00,,F,,,,,,gap: unit lost, 46.1 s without readings\n");
  // A unit change is a comment line starting with '#', not a row, so readers that skip comments
  // never see it as a reading.
  EXPECT_EQ(ReadingCsvUnitsChange(reading),
            "# 2025-12-13T13:00:00.250+01:00: temperatures from here on in F\n");
}

TEST(ReadingCsv, theCommentBlockNamesTheSourceOnOneLineEach) {
  RecordingHeading heading;
  heading.program = "ZEMRAnet 1.2.3";
  heading.identity = "4: ZEM2A single-wavelength pyrometer";
  heading.serialNumber = "10001";
  heading.label = "FURNACE\n2";  // a line break may not start a row
  heading.address = "127.0.30.2";
  heading.emissivityName = "emissivity";
  heading.emissivity = "0.950";
  heading.unit = 'C';
  EXPECT_EQ(ReadingCsvComments(heading),
            "# program: ZEMRAnet 1.2.3\n"
            "# unit: 4: ZEM2A single-wavelength pyrometer\n"
            "# serial number: 10001\n"
            "# label: FURNACE 2\n"
            "# address: 127.0.30.2\n"
            "# emissivity at the start: 0.950\n"
            "# temperature unit: C\n");
  heading.emissivityName.clear();  // a thermometer of neither kind has none
  // Once emissivityName is empty, the emissivity line is left out entirely.
  EXPECT_EQ(ReadingCsvComments(heading).find("at the start"), std::string::npos);
}

TEST(ReadingCsv, theDecimalSeparatorIsADotWhateverTheLocale) {
  TimeZone zone("UTC0");
  // A locale with a decimal comma, where the system has one.
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The name is copied into a string, since the pointer setlocale returns may be overwritten by
  // its next call.
  const std::string saved = old ? old : "C";
  // The first locale the system accepts is used. "C" comes last, so the test still runs where
  // neither decimal-comma locale is installed.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"})
    if (std::setlocale(LC_ALL, name)) break;
  const std::string row = ReadingCsvRow({kNoon, 12.5, 1, 0, false});
  // The old locale is put back before the check, so later tests run as before whatever the result.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(row, "2025-12-13T12:00:00+00:00,12.5,,1,0x0000,0,0,0,\n");
}

// Every Append must reach the file before it returns. After the i-th append (from 0), another
// reader counts i + 2 lines: the header plus i + 1 rows.
TEST(ReadingRecorder, everyRowIsOnDiskOnceAppended) {
  const auto path = std::filesystem::path(testing::TempDir()) / "recorder-rows.csv";
  ReadingRecorder recorder;
  ASSERT_TRUE(recorder.Start(path.string())) << recorder.Error();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(recorder.Append({kNoon + i, 100.0 + i, 20, 0, false}));
    // Read by another reader while the recorder still holds the file.
    const std::string text = FileText(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), i + 2) << text;
  }
  EXPECT_EQ(recorder.Rows(), 3);
  recorder.Stop();
  EXPECT_FALSE(recorder.IsRecording());
}

// The comment text given to Start comes before the header. AppendLines writes a note as it is, and
// it does not add to Rows(): two readings with a note between count 2.
TEST(ReadingRecorder, theCommentsComeFirstAndNotesAreNoRows) {
  const auto path = std::filesystem::path(testing::TempDir()) / "recorder-notes.csv";
  ReadingRecorder recorder;
  ASSERT_TRUE(recorder.Start(path.string(), "# program: ZEMRAnet\n"));
  ASSERT_TRUE(recorder.Append({kNoon, 100.0, 20, 0, false, 'C'}));
  ASSERT_TRUE(recorder.AppendLines("# a note\n"));
  ASSERT_TRUE(recorder.Append({kNoon + 1, 101.0, 20, 0, false, 'C'}));
  EXPECT_EQ(recorder.Rows(), 2);
  recorder.Stop();
  const std::string text = FileText(path);
  // rfind at position 0 tests that the text starts with the comments followed by the header.
  EXPECT_EQ(text.rfind("# program: ZEMRAnet\ntime,", 0), 0u) << text;
  EXPECT_NE(text.find(",0,0,0,\n# a note\n"), std::string::npos) << text;
}

// Start must write at once, so a target that takes no bytes fails there. Error() gives the
// strerror text: ENOSPC for /dev/full, ENOENT for a missing folder.
TEST(ReadingRecorder, aTargetThatTakesNoBytesRefusesToStart) {
  ReadingRecorder recorder;
  EXPECT_FALSE(recorder.Start("/dev/full"));
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(recorder.Error(), std::strerror(ENOSPC));
  EXPECT_FALSE(recorder.Start("/nonexistent-folder/x.csv"));
  EXPECT_EQ(recorder.Error(), std::strerror(ENOENT));
}

using test::FileSizeLimit;

// A row that does not fit in full must not leave part of itself behind. The file shrinks back to
// its size before, the row count stays 1, and the recording ends with EFBIG. Any later Append is
// refused.
TEST(ReadingRecorder, aFileThatCannotGrowEndsTheRecordingAndKeepsWholeRows) {
  const auto path = std::filesystem::path(testing::TempDir()) / "recorder-full.csv";
  ReadingRecorder recorder;
  ASSERT_TRUE(recorder.Start(path.string()));
  ASSERT_TRUE(recorder.Append({kNoon, 100.0, 20, 0, false}));
  const auto size = std::filesystem::file_size(path);
  {
    // Room for half a row: the row is refused, and its half does not stay.
    FileSizeLimit limit(size + 20);
    EXPECT_FALSE(recorder.Append({kNoon + 1, 101.0, 20, 0, false}));
  }
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(recorder.Error(), std::strerror(EFBIG));
  EXPECT_EQ(recorder.Rows(), 1);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_FALSE(recorder.Append({kNoon + 2, 102.0, 20, 0, false}));
}

}  // namespace
}  // namespace zemra
