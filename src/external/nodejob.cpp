/*
 * Runs an outside program on one wad file, map after map, on a thread the job owns. Start fills in
 * the job and launches Run, which calls BuildMap for each name and stops at the first that fails;
 * BuildMap starts the process and watches for its end, the time limit and cancellation. mutex_
 * guards the progress, the result and the two flags shared with callers, while the path, names,
 * settings and limits stay fixed once the thread runs. Cancel sets its flag, then writes to a pipe
 * to cut the thread's poll short.
 */
#include "external/nodejob.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "external/nodebuilder.h"
#include "foundation/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// Whether the child has ended, leaving it unreaped (its id keeps naming its group).
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  int r;
  do r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  while (r < 0 && errno == EINTR);
  return r < 0 || info.si_pid == pid;  // an error: nothing left to wait for
}

}  // namespace

std::unique_ptr<NodeBuildJob> NodeBuildJob::Start(const fs::path& wadFile, std::vector<std::u16string> maps,
                                                  NODEBUILDERSETTINGS settings, NODEJOBLIMITS limits,
                                                  DoneFn done) {
  std::unique_ptr<NodeBuildJob> job(new NodeBuildJob);
  std::error_code ec;
  job->wadFile_ = fs::absolute(wadFile, ec);
  if (ec) job->wadFile_ = wadFile;
  job->maps_ = std::move(maps);
  job->settings_ = std::move(settings);
  job->limits_ = limits;
  job->done_ = std::move(done);
  job->progress_.maps = static_cast<int>(job->maps_.size());
  if (::pipe2(job->wake_, O_CLOEXEC | O_NONBLOCK) != 0) job->wake_[0] = job->wake_[1] = -1;
  try {
    // Started last, because Run reads the fields set above, most of them without a lock. The raw
    // pointer stays valid since the destructor joins the thread.
    job->thread_ = std::thread([raw = job.get()] { raw->Run(); });
  } catch (const std::system_error&) {
    // No thread to run it on: the job ends at once, having started nothing.
    NODEJOBRESULT failed;
    // On this path done runs on the caller's thread, before Start returns and before finished_ is
    // set.
    failed.code = NB_CANNOT_START;
    if (!job->maps_.empty()) failed.map = job->maps_.front();
    if (job->done_) job->done_(failed);
    std::lock_guard<std::mutex> lock(job->mutex_);
    job->result_ = failed;
    job->finished_ = true;
  }
  return job;
}

NodeBuildJob::~NodeBuildJob() {
  // The pipe is closed only after the join, because the job's thread polls and reads it until
  // then.
  Cancel();
  if (thread_.joinable()) thread_.join();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

NODEJOBPROGRESS NodeBuildJob::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

void NodeBuildJob::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_ || cancelled_) return;
    cancelled_ = true;
  }
  if (wake_[1] >= 0) {
    ssize_t ignored = ::write(wake_[1], "x", 1);
    (void)ignored;
  }
}

bool NodeBuildJob::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

bool NodeBuildJob::Wait(std::optional<std::chrono::milliseconds> limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!limit) {
    ended_.wait(lock, [this] { return finished_; });
    return true;
  }
  return ended_.wait_for(lock, *limit, [this] { return finished_; });
}

NODEJOBRESULT NodeBuildJob::Result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

void NodeBuildJob::Run() {
  NODEJOBRESULT result;
  for (size_t i = 0; i < maps_.size(); ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.map = static_cast<int>(i) + 1;
      progress_.name = maps_[i];
    }
    NODEJOBRESULT one = BuildMap(i);
    if (one.code != NB_OK) {
      // With five maps and a failure at the third, the result names the third map, with its code
      // and status, and built is 2.
      one.built = result.built;
      result = std::move(one);
      break;
    }
    ++result.built;
    result.status = one.status;
  }
  // Called without the lock, so done may use Progress or Cancel. finished_ is still false, so a
  // Wait without a limit from inside it would never return.
  if (done_) done_(result);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(result);
    finished_ = true;
  }
  ended_.notify_all();
}

NODEJOBRESULT NodeBuildJob::BuildMap(size_t index) {
  NODEJOBRESULT r;
  r.map = maps_[index];
  if (!settings_.present) return r.code = NB_NO_SECTION, r;
  if (settings_.binary.empty()) return r.code = NB_NO_BINARY, r;
  if (settings_.arguments.empty()) return r.code = NB_NO_ARGUMENTS, r;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) return r.code = NB_CANCELLED, r.status = {ProcessEnd::StillRunning, 0}, r;
  }
  const std::string stored = U16ToUtf8(settings_.binary);
  std::optional<fs::path> program = ResolveProgram(fs::path(stored));
  if (!program) return r.code = NB_CANNOT_START, r;

  // The first argument is the name as stored, while the resolved path is what gets executed.
  std::vector<std::string> args{stored};
  for (std::string& a : ExpandNodebuilderArguments(settings_.arguments, wadFile_.native(), U16ToUtf8(r.map)))
    args.push_back(std::move(a));
  PROCESSOPTIONS options;
  options.workingDir = program->parent_path();
  int error = 0;
  const pid_t pid = StartProcess(*program, args, options, &error);
  if (pid < 0) {
    r.status = {ProcessEnd::Failed, error};
    return r.code = NB_CANNOT_START, r;
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limits_.timeLimit;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  int stop = NB_OK;
  while (!HasEnded(pid)) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (cancelled_) stop = NB_CANCELLED;
    }
    // Rounds down to whole milliseconds, so 0.4 ms left counts as 0 and stops the builder.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (stop == NB_OK && left.count() <= 0) stop = NB_TIMED_OUT;
    if (stop != NB_OK) break;
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {pidfd, POLLIN, 0}};  // a negative descriptor is skipped
    // Without a process descriptor (or a wake-up pipe), look again every few milliseconds.
    const long long most = pidfd >= 0 && wake_[0] >= 0 ? 60000 : 10;
    // With ten minutes left this waits 60000 ms, with 3500 ms left just 3500; when either
    // descriptor is missing, at most 10.
    const int wait = static_cast<int>(std::min<long long>(left.count(), most));
    ::poll(fds, 2, wait);
    char drain[16];
    // Empties the pipe, or poll would keep returning at once. The read doesn't block, and no
    // request is lost with the byte: cancelled_ was set before it was written, and that flag is
    // what gets tested.
    while (wake_[0] >= 0 && ::read(wake_[0], drain, sizeof drain) > 0) {
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  if (stop != NB_OK) {
    // This also reaps the child, so ReapProcess must not follow on this path.
    StopProcessGroup(pid, limits_.grace);
    r.status = {ProcessEnd::StillRunning, 0};
    return r.code = stop, r;
  }
  // Whatever the builder left running goes with it, while its id still names the group.
  ::kill(-pid, SIGKILL);
  r.status = ReapProcess(pid);
  r.code = r.status.end == ProcessEnd::Exited && r.status.code == 0 ? NB_OK : NB_FAILED;
  return r;
}

}  // namespace tessaly
