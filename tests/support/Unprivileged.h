#pragma once

// Test cases about permissions, run as a user whom permissions bind. Root passes every
// permission check, and CI runs the suite as root, so such a case runs in a child process that
// first drops to the unprivileged user `nobody`; run by anyone else, the child keeps its user.
//
//   RunUnprivileged(body): forks and runs `body` in the child. For plain file operations: the
//     child is a copy of a process that may hold threads, so nothing that needs another
//     thread (Qt, the link worker) may run in `body`. gtest assertions in `body` count.
//   RerunThisTestUnprivileged(): runs the current test afresh in a new process of this test
//     program (fork, drop, exec), with its own scratch folder as working folder and home. For
//     window tests. The rerun test sees geteuid() != 0, so ZEMRA_RUN_THIS_TEST_UNPRIVILEGED()
//     at the start of the test body reruns it when root and goes on with the body otherwise.
//
// Both give an UnprivilegedRun; ZEMRA_EXPECT_PASSED_UNPRIVILEGED(run) fails the test with the
// child's failures, or skips it when no unprivileged user can be had (root of a user
// namespace that maps no other user). Folders the child works in must be reachable by it:
// GiveToUnprivilegedUser(path) hands one over.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace zemra::test {

inline constexpr uid_t kUnprivilegedUser = 65534;   // nobody
inline constexpr gid_t kUnprivilegedGroup = 65534;  // nogroup

struct UnprivilegedRun {
  enum class Outcome { kPassed, kFailed, kNoUnprivilegedUser };
  Outcome outcome = Outcome::kFailed;
  std::string report;  // the child's failures, or why it could not run

  bool Passed() const { return outcome == Outcome::kPassed; }
  bool NoUnprivilegedUser() const { return outcome == Outcome::kNoUnprivilegedUser; }
};

#define ZEMRA_EXPECT_PASSED_UNPRIVILEGED(run_expression)                                   \
  do {                                                                                     \
    const ::zemra::test::UnprivilegedRun zemra_run_ = (run_expression);                    \
    if (zemra_run_.NoUnprivilegedUser()) GTEST_SKIP() << zemra_run_.report;                \
    EXPECT_TRUE(zemra_run_.Passed()) << "as an unprivileged user:\n" << zemra_run_.report; \
  } while (false)

// At the start of a test body: as root, runs the whole test again as `nobody` and ends here.
#define ZEMRA_RUN_THIS_TEST_UNPRIVILEGED()                                          \
  do {                                                                              \
    if (::geteuid() == 0) {                                                         \
      ZEMRA_EXPECT_PASSED_UNPRIVILEGED(::zemra::test::RerunThisTestUnprivileged()); \
      return;                                                                       \
    }                                                                               \
  } while (false)

namespace detail {

// Exit statuses of the child beside 0 (passed) and 1 (failed).
inline constexpr int kNoUnprivilegedUserStatus = 75;
inline constexpr int kExecFailedStatus = 127;

inline void WriteAllTo(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

inline std::string ReadAllFrom(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// In the child: becomes `nobody` when root. Only async-signal-safe calls, as the child of a
// process with threads may make no others before exec. False when root cannot become `nobody`.
inline bool DropToUnprivilegedUser() {
  if (::geteuid() != 0) return true;
  if (::setgroups(0, nullptr) != 0 && errno != EPERM) return false;
  if (::setgid(kUnprivilegedGroup) != 0 || ::setuid(kUnprivilegedUser) != 0) return false;
  return ::geteuid() == kUnprivilegedUser && ::getegid() == kUnprivilegedGroup;
}

inline constexpr char kCannotDrop[] =
    "root cannot become the unprivileged user 65534 here (a user namespace that maps no "
    "other user?)\n";

// Waits for the child and reads what its status says.
inline UnprivilegedRun Collect(pid_t child, std::string report) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  UnprivilegedRun run;
  run.report = std::move(report);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    run.outcome = UnprivilegedRun::Outcome::kPassed;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kNoUnprivilegedUserStatus) {
    run.outcome = UnprivilegedRun::Outcome::kNoUnprivilegedUser;
  } else if (WIFSIGNALED(status)) {
    run.report += "the child ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kExecFailedStatus) {
    run.report += "the test program could not be started again\n";
  }
  return run;
}

// Runs in the child of RunUnprivileged: `body` with its gtest failures caught and written to
// `out`; never returns.
[[noreturn]] inline void RunBody(const std::function<void()>& body, int out) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "an exception of unknown type";
    }
  }
  std::string report;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    report += std::string(result.file_name() ? result.file_name() : "?") + ":" +
              std::to_string(result.line_number()) + ": " + result.message() + "\n";
  }
  WriteAllTo(out, report);
  ::_exit(report.empty() ? 0 : 1);
}

// This program's own file, found before the child drops the right to read /proc of a root
// process.
inline std::string OwnProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The environment for the rerun: this one with the home folder in the scratch folder, and
// without a runtime folder that belongs to root.
inline std::vector<std::string> RerunEnvironment(const std::string& scratch) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.starts_with("HOME=") || text.starts_with("XDG_RUNTIME_DIR=")) continue;
    entries.push_back(text);
  }
  entries.push_back("HOME=" + scratch);
  return entries;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace detail

// Makes `path` the unprivileged user's, so that a dropped child may work in it (and change
// its permissions). Does nothing unless root.
inline void GiveToUnprivilegedUser(const std::string& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0)
        << path << ": " << std::strerror(errno);
  }
}

inline UnprivilegedRun RunUnprivileged(const std::function<void()>& body) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {UnprivilegedRun::Outcome::kFailed, "no pipe"};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {UnprivilegedRun::Outcome::kFailed, "no child process"};
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    if (!detail::DropToUnprivilegedUser()) {
      detail::WriteAllTo(pipeFds[1], detail::kCannotDrop);
      ::_exit(detail::kNoUnprivilegedUserStatus);
    }
    detail::RunBody(body, pipeFds[1]);
  }
  ::close(pipeFds[1]);
  std::string report = detail::ReadAllFrom(pipeFds[0]);
  ::close(pipeFds[0]);
  return detail::Collect(child, std::move(report));
}

inline UnprivilegedRun RerunThisTestUnprivileged() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string program = detail::OwnProgram();
  std::string scratch = (std::filesystem::temp_directory_path() / "zemra-rerun-XXXXXX").string();
  if (test == nullptr || program.empty() || ::mkdtemp(scratch.data()) == nullptr) {
    return {UnprivilegedRun::Outcome::kFailed, "cannot prepare the rerun"};
  }
  if (::geteuid() == 0) (void)::chown(scratch.c_str(), kUnprivilegedUser, kUnprivilegedGroup);
  std::vector<std::string> arguments = {
      program, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name(),
      "--gtest_color=no"};
  std::vector<std::string> environment = detail::RerunEnvironment(scratch);
  std::vector<char*> argv = detail::Pointers(arguments);
  std::vector<char*> envp = detail::Pointers(environment);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {UnprivilegedRun::Outcome::kFailed, "no pipe"};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    if (::chdir(scratch.c_str()) != 0 || !detail::DropToUnprivilegedUser()) {
      detail::WriteAllTo(STDOUT_FILENO, detail::kCannotDrop);
      ::_exit(detail::kNoUnprivilegedUserStatus);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(detail::kExecFailedStatus);
  }
  ::close(pipeFds[1]);
  std::string output = child > 0 ? detail::ReadAllFrom(pipeFds[0]) : std::string();
  ::close(pipeFds[0]);
  UnprivilegedRun run = child > 0 ? detail::Collect(child, output)
                                  : UnprivilegedRun{UnprivilegedRun::Outcome::kFailed, "no child"};
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  // A rerun that ran nothing (a filter that matched no test, a skip) has not passed.
  if (run.Passed() && output.find("[  PASSED  ] 1 test.") == std::string::npos) {
    run.outcome = UnprivilegedRun::Outcome::kFailed;
    run.report += "the rerun did not pass exactly this test\n";
  }
  return run;
}

}  // namespace zemra::test
