// The terminal front end on a pseudo-terminal: keys typed on the master
// side, the tty settings during and after use, plain output, signals, and
// the CPU cost of waiting for a key.
#include "platform/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/tty.h"

namespace {

using namespace std::chrono_literals;

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A pseudo-terminal of 25x80 whose master side is read by a thread, so the
// front end's writes never block; the test types on the master side.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    reset_tty();
    tty_install_signal_handlers();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
    reader_ = std::thread([this] { read_master(); });
  }
  void TearDown() override {
    front_end_.reset();
    stop_reader();
    close(slave_);
    if (master_ >= 0) close(master_);
    reset_tty();
  }
  TerminalFrontEnd& front_end() {
    if (!front_end_) {
      TerminalOptions options;
      options.input_fd = slave_;
      options.output_fd = slave_;
      options.plain_fd = slave_;
      options.term = "xterm-256color";
      options.busy_view = [this] {
        ++busy_renders_;
        return page_;
      };
      options.clock = [this] { return fake_now_ ? *fake_now_ : std::chrono::steady_clock::now(); };
      front_end_ = std::make_unique<TerminalFrontEnd>(options);
    }
    return *front_end_;
  }
  void stop_reader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  termios settings() {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  std::string screen_output() {
    std::this_thread::sleep_for(50ms);  // let the reader catch up
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  std::optional<InputEvent> next_event() { return front_end().poll_input(2000); }
  ScreenView page_view() {
    cells_.assign(25 * 80 * 2, 0);
    for (std::size_t i = 0; i < cells_.size(); i += 2) {
      cells_[i] = 'a' + static_cast<std::uint8_t>(i / 160 % 26);
      cells_[i + 1] = 0x1E;
    }
    page_ = {};
    page_.cells = cells_.data();
    return page_;
  }

  // Appends what the master side has to read within the timeout.
  void drain_master(std::string& into, int timeout_ms) const {
    pollfd watched{master_, POLLIN, 0};
    if (poll(&watched, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0)
      into.append(buffer, static_cast<std::size_t>(got));
    else
      std::this_thread::sleep_for(5ms);
  }

  int master_ = -1;
  int slave_ = -1;
  termios original_{};
  std::vector<Byte> cells_;
  ScreenView page_;                                                // what a busy render shows: the last page_view
  int busy_renders_ = 0;                                           // renders the front end made of its own
  std::optional<std::chrono::steady_clock::time_point> fake_now_;  // the front end's clock, when set

 private:
  void read_master() {
    std::string chunk;
    while (!stop_) {
      chunk.clear();
      drain_master(chunk, 20);
      std::lock_guard<std::mutex> lock(mutex_);
      output_ += chunk;
    }
  }

  std::unique_ptr<TerminalFrontEnd> front_end_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

TEST_F(PtyTest, KeysTypedOnTheTerminalArrive) {
  EXPECT_FALSE(front_end().poll_input(0).has_value());  // takes raw mode
  struct KeyCase {
    std::string bytes;
    InputEvent::Kind kind;
    PcKey key;
  };
  // clang-format off
  const KeyCase cases[] = {
      {"q", InputEvent::Kind::key, {'q', 0}},
      {"\r", InputEvent::Kind::key, {13, 0}},
      {"\x7f", InputEvent::Kind::key, {8, 0}},
      {"\x1b[6~", InputEvent::Kind::key, {0, 0x51}},
      {"\x1b[1;5C", InputEvent::Kind::key, {0, 0x74}},
      {"\x1b" "c", InputEvent::Kind::key, {0, 0x2E}},
      {"\x03", InputEvent::Kind::ctrl_break, {0, 0}},
      {"\x1b", InputEvent::Kind::key, {27, 0}},  // after its wait, inside the longer timeout
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    type(c.bytes);
    auto event = next_event();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, c.kind);
    EXPECT_EQ(event->key, c.key);
  }
}

// A burst that splits a sequence between two reads, read late (as after a
// slow redraw), still gives the key, not a lone Esc.
TEST_F(PtyTest, ASequenceSplitBetweenReadsStaysOneKey) {
  front_end().poll_input(0);
  const std::string burst = std::string(255, 'a') + "\x1b[A";  // the Esc ends the first read
  type(burst);
  auto first = next_event();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->key, (PcKey{'a', 0}));
  std::this_thread::sleep_for(60ms);  // well past the lone Esc's wait
  std::vector<PcKey> keys;
  while (auto event = front_end().poll_input(100)) keys.push_back(event->key);
  ASSERT_EQ(keys.size(), 255u);
  EXPECT_EQ(keys.back(), (PcKey{0, 0x48}));
}

TEST_F(PtyTest, SleepLeavesTypedKeysQueued) {
  front_end().poll_input(0);
  type("xy");
  front_end().sleep(30);
  auto first = front_end().poll_input(0);
  auto second = front_end().poll_input(0);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->key, (PcKey{'x', 0}));
  EXPECT_EQ(second->key, (PcKey{'y', 0}));
}

TEST_F(PtyTest, RawWhileTakenAndPutBackExactly) {
  EXPECT_TRUE(same_settings(settings(), original_)) << "untouched before the first use";
  front_end().render(page_view());
  termios raw = settings();
  EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);

  front_end().release_terminal();
  EXPECT_TRUE(same_settings(settings(), original_)) << "normal mode for a program run";
  front_end().reclaim_terminal();
  EXPECT_EQ(settings().c_lflag & (ISIG | ICANON | ECHO), 0u);

  front_end().shutdown();
  EXPECT_TRUE(same_settings(settings(), original_));
  front_end().shutdown();  // idempotent
  EXPECT_TRUE(same_settings(settings(), original_));
  EXPECT_NE(screen_output().find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
}

// After a program run what the program left stays on the normal screen:
// changes are drawn over it until a key is read, and only then does the
// alternate screen come back with the whole page.
TEST_F(PtyTest, AfterAProgramRunItsScreenStaysUntilAKeyIsRead) {
  ScreenView view = page_view();
  front_end().render(view);
  front_end().release_terminal();
  front_end().reclaim_terminal();
  std::size_t mark = screen_output().size();
  std::vector<Byte> changed(view.cells, view.cells + 25 * 80 * 2);
  changed[24 * 160 + 60] = 'P';
  view.cells = changed.data();
  front_end().render(view);
  std::string over = screen_output().substr(mark);
  EXPECT_NE(over.find("\x1b[25;31H"), std::string::npos) << "the changed cell is drawn";
  EXPECT_EQ(over.find("\x1b[?1049h"), std::string::npos) << "still on the program's screen";
  EXPECT_LT(over.size(), 200u) << "nothing but the change";
  type("k");
  auto key = next_event();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key.character, 'k');
  mark = screen_output().size();
  front_end().render(view);
  EXPECT_NE(screen_output().find("\x1b[?1049h", mark), std::string::npos) << "the alternate screen again";
  front_end().shutdown();
  EXPECT_TRUE(same_settings(settings(), original_));
}

// A request to end while a program has the terminal can be seen without
// taking it: it is still there for the next input wait.
TEST_F(PtyTest, ATerminateSignalDuringARunStaysForTheNextWait) {
  front_end().render(page_view());
  front_end().release_terminal();
  raise(SIGTERM);
  EXPECT_EQ(front_end().pending_terminate_signal(), SIGTERM);
  EXPECT_EQ(front_end().pending_terminate_signal(), SIGTERM);
  front_end().reclaim_terminal();
  auto event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, InputEvent::Kind::terminate);
  EXPECT_EQ(event->signal, SIGTERM);
  EXPECT_EQ(front_end().pending_terminate_signal(), 0);
}

TEST_F(PtyTest, KeyWaitAloneIsPutBackToo) {
  front_end().poll_input(0);
  EXPECT_EQ(settings().c_lflag & ISIG, 0u);
  front_end().shutdown();
  EXPECT_TRUE(same_settings(settings(), original_));
  EXPECT_EQ(screen_output(), "") << "no render, nothing drawn";
}

TEST_F(PtyTest, PlainTextOnlyWhileTheScreenIsNotTaken) {
  front_end().write_plain("Before\n");
  front_end().render(page_view());
  front_end().write_plain("During");
  front_end().shutdown();
  front_end().write_plain("Runtime error 203.\n");
  std::string output = screen_output();
  EXPECT_EQ(output.rfind("Before\r\n", 0), 0u);
  EXPECT_EQ(output.find("During"), std::string::npos);
  EXPECT_NE(output.find("Runtime error 203.\r\n"), std::string::npos);
}

TEST_F(PtyTest, TerminateSignalBecomesAnEvent) {
  front_end().poll_input(0);
  raise(SIGTERM);
  auto event = next_event();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, InputEvent::Kind::terminate);
  EXPECT_EQ(event->signal, SIGTERM);
  front_end().shutdown();
  EXPECT_TRUE(same_settings(settings(), original_));
}

// A crash or a signal sent with the screen taken still gives the terminal
// back, and the process still ends by the signal. No other
// thread may live across the fork (the child would inherit its locks), so
// the parent drains the pseudo-terminal itself while it waits, and gives up
// on a child that does not end.
// Whether this build runs under AddressSanitizer, whose handler reports a crash.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// What a child that took the screen and then raised a signal left.
struct ChildEnd {
  int status = 0;
  std::string screen;  // what it wrote to the terminal
  std::string errors;  // its standard error
};

TEST_F(PtyTest, SignalsThatEndTheProcessPutTheTerminalBack) {
  stop_reader();
  auto run_child = [this](int signal_number) -> ChildEnd {
    ChildEnd end;
    int errors[2];
    if (pipe(errors) != 0) return end;
    pid_t child = fork();
    if (child == 0) {
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      dup2(errors[1], STDERR_FILENO);
      front_end().render(page_view());
      raise(signal_number);
      _exit(0);
    }
    close(errors[1]);
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    pid_t ended = 0;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
      drain_master(end.screen, 20);
      for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) end.errors.append(buffer, got);
      ended = waitpid(child, &end.status, WNOHANG);
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &end.status, 0);
      ADD_FAILURE() << "the child did not end";
    }
    drain_master(end.screen, 20);
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) end.errors.append(buffer, got);
    close(errors[0]);
    return end;
  };
  struct Case {
    int signal_number;
    bool sanitizer_reports;  // the address sanitizer's handler takes it, in that build
  };
  const Case cases[] = {{SIGABRT, false}, {SIGUSR1, false}, {SIGALRM, false}, {SIGPIPE, false},
                        {SIGSEGV, true},  {SIGBUS, true},   {SIGFPE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    ChildEnd end = run_child(c.signal_number);
    if (UNDER_ADDRESS_SANITIZER && c.sanitizer_reports) {
      EXPECT_NE(end.errors.find("AddressSanitizer"), std::string::npos) << end.errors;
    } else {
      EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == c.signal_number) << end.errors;
    }
    EXPECT_TRUE(same_settings(settings(), original_));
    EXPECT_NE(end.screen.find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
  }
}

TEST_F(PtyTest, TerminalGoneEndsAsAHangup) {
  front_end().poll_input(0);
  stop_reader();
  close(master_);
  master_ = -1;
  auto event = next_event();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, InputEvent::Kind::terminate);
  EXPECT_EQ(event->signal, SIGHUP);
}

TEST_F(PtyTest, RowsFollowTheTerminal) {
  EXPECT_EQ(front_end().display_rows(), 25);
  winsize size{};
  size.ws_row = 43;
  size.ws_col = 80;
  ioctl(master_, TIOCSWINSZ, &size);
  EXPECT_EQ(front_end().display_rows(), 43);
}

TEST_F(PtyTest, ResizeRepaintsTheWholeScreen) {
  ScreenView view = page_view();
  front_end().render(view);
  std::size_t first = screen_output().size();
  front_end().render(view);
  EXPECT_EQ(screen_output().size(), first) << "unchanged";
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  ioctl(master_, TIOCSWINSZ, &size);
  raise(SIGWINCH);
  EXPECT_FALSE(front_end().poll_input(0).has_value());
  std::string output = screen_output();
  EXPECT_GT(output.size() - first, 25u * 80u);
  EXPECT_NE(output.find(std::string(80, 'y'), first), std::string::npos) << "the last row drawn again";
}

// Polls that do not wait mean the program is busy: the screen is brought
// up to date once it has gone 100 ms without a render, then at most every
// 250 ms, so long work shows as it goes without waiting on the terminal
// at every poll.
TEST_F(PtyTest, BusyPollsRenderAFewTimesASecond) {
  const auto start = std::chrono::steady_clock::now();
  fake_now_ = start;
  front_end().poll_input(0);
  EXPECT_EQ(busy_renders_, 0) << "nothing is shown before the program's first render";
  front_end().render(page_view());
  std::size_t drawn = screen_output().size();
  struct Step {
    std::chrono::milliseconds at;
    int renders;
  };
  const Step steps[] = {{0ms, 0}, {99ms, 0}, {100ms, 1}, {101ms, 1}, {349ms, 1}, {350ms, 2}, {599ms, 2}, {600ms, 3}};
  for (const Step& step : steps) {
    fake_now_ = start + step.at;
    front_end().poll_input(0);
    EXPECT_EQ(busy_renders_, step.renders) << step.at.count() << " ms";
  }
  // What changed in between reaches the terminal with the next busy render.
  cells_[0] = 'Z';
  fake_now_ = start + 850ms;
  front_end().poll_input(0);
  EXPECT_EQ(busy_renders_, 4);
  std::string output = screen_output();
  EXPECT_NE(output.find('Z', drawn), std::string::npos);

  // A second of polls every millisecond: four renders, not a thousand.
  busy_renders_ = 0;
  for (int ms = 851; ms <= 1850; ++ms) {
    fake_now_ = start + std::chrono::milliseconds(ms);
    front_end().poll_input(0);
  }
  EXPECT_EQ(busy_renders_, 4);

  // A render of the program's own puts the next busy one off again, and a
  // wait for a key renders nothing of the front end's own.
  busy_renders_ = 0;
  fake_now_ = start + 5000ms;
  front_end().render(page_view());
  fake_now_ = start + 5099ms;
  front_end().poll_input(0);
  fake_now_ = start + 9000ms;
  front_end().poll_input(1);
  EXPECT_EQ(busy_renders_, 0);
  front_end().release_terminal();
  front_end().poll_input(0);
  EXPECT_EQ(busy_renders_, 0) << "not while a program has the terminal";
}

// A resize ends even a long wait, so the caller draws at the new size at once.
TEST_F(PtyTest, AResizeEndsALongWait) {
  front_end().render(page_view());
  std::thread resizer([this] {
    std::this_thread::sleep_for(100ms);
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(front_end().poll_input(60 * 1000).has_value());
  resizer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// Waiting for a key must sleep in the kernel, not spin.
TEST_F(PtyTest, WaitingForAKeyCostsNoCpu) {
  front_end().render(page_view());
  double before = cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(front_end().poll_input(1000).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  EXPECT_LT(cpu_seconds() - before, 0.1);
}

TEST(TerminalFrontEndTest, NoTerminalGivesTheFallbackRows) {
  int null_fd = open("/dev/null", O_RDWR);
  TerminalOptions options;
  options.input_fd = null_fd;
  options.output_fd = null_fd;
  options.plain_fd = null_fd;
  options.fallback_rows = 30;
  {
    TerminalFrontEnd front_end(options);
    EXPECT_EQ(front_end.display_rows(), 30);
  }
  close(null_fd);
}

}  // namespace
