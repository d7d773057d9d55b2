#include "files/ReadingRecorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zemra {

ReadingRecorder::~ReadingRecorder() {
  Stop();
}

bool ReadingRecorder::Start(const std::string& path, const std::string& preface) {
  Stop();
  m_path = path;
  m_rows = 0;
  m_size = 0;
  m_error.clear();
  m_file.reset(std::fopen(path.c_str(), "w"));
  if (!m_file) {
    m_error = std::strerror(errno);
    return false;
  }
  return Write(preface + ReadingCsvHeader());
}

bool ReadingRecorder::AppendLines(const std::string& lines) {
  return m_file && Write(lines);
}

bool ReadingRecorder::Append(const PollReading& reading) {
  if (!m_file) return false;
  if (!Write(ReadingCsvRow(reading))) return false;
  ++m_rows;
  return true;
}

void ReadingRecorder::Stop() {
  if (m_file && std::fclose(m_file.release()) != 0 && m_error.empty())
    m_error = std::strerror(errno);
}

bool ReadingRecorder::Write(const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), m_file.get()) == text.size() &&
                       std::fflush(m_file.get()) == 0;
  if (written) {
    m_size += text.size();
    return true;
  }
  m_error = std::strerror(errno ? errno : EIO);
  std::fclose(m_file.release());
  // A row is whole or absent: what part of the failed one reached the file goes again, so a
  // reader of the file never meets half a row.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(m_path, ignored) &&
      std::filesystem::file_size(m_path, ignored) > m_size)
    std::filesystem::resize_file(m_path, m_size, ignored);
  return false;
}

}  // namespace zemra
