#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "files/ReadingCsv.h"

namespace zemra {

// Records polls to a CSV file: the header on Start, one row per Append, each flushed to the
// system at once so that a crash of the program loses at most the row being written. The first
// failure to write ends the recording; what was written before it stays in the file.
class ReadingRecorder {
 public:
  ReadingRecorder() = default;
  ~ReadingRecorder();
  ReadingRecorder(const ReadingRecorder&) = delete;
  ReadingRecorder& operator=(const ReadingRecorder&) = delete;

  // Creates (or empties) `path` and writes `preface` (comment lines) and the header. False, with
  // Error() set, when the file cannot be made or written.
  bool Start(const std::string& path, const std::string& preface = {});
  // Writes one row. False, with Error() set and the recording stopped, when it cannot be written.
  bool Append(const PollReading& reading);
  // Writes lines that are no reading (a gap, a comment), whole lines only; they are not counted
  // as rows. False as Append.
  bool AppendLines(const std::string& lines);
  void Stop();

  bool IsRecording() const { return m_file != nullptr; }
  const std::string& Path() const { return m_path; }
  long Rows() const { return m_rows; }
  // The system's text for the last failure ("No space left on device").
  const std::string& Error() const { return m_error; }

 private:
  bool Write(const std::string& text);

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> m_file;
  std::string m_path;
  long m_rows = 0;
  std::uintmax_t m_size = 0;  // bytes of whole rows (and the header) in the file
  std::string m_error;
};

}  // namespace zemra
