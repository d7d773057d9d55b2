/*
 * Keeps, per variable name, the value it had before its first Set, with an empty optional meaning
 * unset. The destructor writes each back through setenv or unsetenv. Copying is deleted, so the
 * values are restored only once.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace zemra::test {

// Sets environment variables for the length of a test and puts back what was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : m_saved) Put(name, value);
  }

  void Set(const std::string& name, const std::optional<std::string>& value) {
    // A later Set of the same name keeps the first saved value, so the state from before the test
    // is restored, not an intermediate one.
    if (!m_saved.contains(name)) {
      const char* old = std::getenv(name.c_str());
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    Put(name, value);
  }

 private:
  static void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace zemra::test
