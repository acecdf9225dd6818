// Keeps what the programs a test starts (zdbsp, the game) write out of the test log unless
// the test fails: while each test runs, standard output and error go to a temporary file,
// which is shown after a failed test and dropped after a passing one. Set
// TESSALY_TEST_OUTPUT=1 to see everything as it is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class QuietOutput : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::fflush(stdout);
    std::fflush(stderr);
    capture_ = std::tmpfile();
    if (!capture_) return;
    savedOut_ = ::dup(STDOUT_FILENO);
    savedErr_ = ::dup(STDERR_FILENO);
    if (savedOut_ < 0 || savedErr_ < 0 || ::dup2(::fileno(capture_), STDOUT_FILENO) < 0 ||
        ::dup2(::fileno(capture_), STDERR_FILENO) < 0) {
      Restore();
    }
  }

  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (!capture_) return;
    std::fflush(stdout);
    std::fflush(stderr);
    Restore();
    if (info.result()->Failed()) {
      std::string text;
      std::rewind(capture_);
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture_)) > 0;) text.append(buffer, n);
      if (!text.empty())
        std::fprintf(stderr, "---- output written while %s.%s ran ----\n%s\n---- end of output ----\n",
                     info.test_suite_name(), info.name(), text.c_str());
    }
    std::fclose(capture_);
    capture_ = nullptr;
  }

 private:
  void Restore() {
    if (savedOut_ >= 0) ::dup2(savedOut_, STDOUT_FILENO), ::close(savedOut_);
    if (savedErr_ >= 0) ::dup2(savedErr_, STDERR_FILENO), ::close(savedErr_);
    savedOut_ = savedErr_ = -1;
  }

  std::FILE* capture_ = nullptr;
  int savedOut_ = -1, savedErr_ = -1;
};

// Appended after the default printer: its start line comes before the capture begins, and
// its end line after the capture ends (listeners hear the end of a test in reverse order).
const bool kInstalled = [] {
  const char* show = std::getenv("TESSALY_TEST_OUTPUT");
  if (show && *show && std::string(show) != "0") return false;
  ::testing::UnitTest::GetInstance()->listeners().Append(new QuietOutput);
  return true;
}();

}  // namespace
