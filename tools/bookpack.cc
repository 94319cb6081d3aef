// The authoring tool.
#include "tools/bookpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <ostream>

#include "tools/book_source.h"
#include "viewer/book/book_builder.h"

namespace {

constexpr const char* USAGE =
    "usage: bookpack SOURCE -o BOOK.bin\n"
    "       bookpack SOURCE --into VIEWER -o PROGRAM\n"
    "SOURCE is a book source or book data written by -o. Options:\n"
    "  -o FILE        the file to write\n"
    "  --into VIEWER  write a copy of VIEWER with the book in its book area\n"
    "  --stats        print the packing figures\n";

struct Options {
  std::string source;
  std::string output;
  std::string viewer;
  bool stats = false;
  bool help = false;
};

// Reads the arguments; false on a usage error.
bool parse_options(const std::vector<std::string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--into") {
      if (i + 1 >= args.size()) return false;
      std::string& target = a == "-o" ? options.output : options.viewer;
      if (!target.empty()) return false;
      target = args[++i];
      if (target.empty()) return false;
    } else if (a == "--stats") {
      options.stats = true;
    } else if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else {
      if (!options.source.empty()) return false;
      options.source = a;
    }
  }
  return options.help || (!options.source.empty() && !options.output.empty());
}

// Reads a whole regular file.
bool read_file(const std::string& path, std::vector<Byte>& bytes, std::string& error) {
  // Opened without blocking, so a FIFO is refused rather than waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string why = fd < 0 ? std::strerror(errno)
                            : S_ISDIR(info.st_mode) ? "it is a directory"
                                                    : "not a regular file";
    error = "cannot read " + path + ": " + why;
    if (fd >= 0) close(fd);
    return false;
  }
  bytes.clear();
  Byte buffer[65536];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}

// The temporary file being written, removed if a signal ends the tool.
char temp_being_written[4096] = {};
constexpr int SIGNALS_THAT_END_A_WRITE[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

void remove_temp_and_end(int signal_number) {
  if (temp_being_written[0] != '\0') unlink(temp_being_written);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Holds the temporary file's name where the signal handlers find it.
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& temp) {
    if (temp.size() >= sizeof temp_being_written) return;
    std::memcpy(temp_being_written, temp.c_str(), temp.size() + 1);
    for (int signal_number : SIGNALS_THAT_END_A_WRITE) std::signal(signal_number, remove_temp_and_end);
  }
  ~TempFileGuard() {
    for (int signal_number : SIGNALS_THAT_END_A_WRITE) std::signal(signal_number, SIG_DFL);
    temp_being_written[0] = '\0';
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
};

// Where a write to path really goes: through a symbolic link to its target,
// so the link stays a link.
std::string write_target(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// Writes a temporary file beside path and renames it over path, so that
// path is either left as it was or holds the whole new file. An existing
// file keeps its permissions unless keep_mode is false.
bool write_file_whole(const std::string& requested, const std::vector<Byte>& bytes, mode_t mode, bool keep_mode,
                      std::string& error) {
  const std::string path = write_target(requested);
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) {
      error = "cannot write " + requested + ": it is a directory";
      return false;
    }
    if (keep_mode && S_ISREG(existing.st_mode)) mode = existing.st_mode & 0777;
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string temp = dir + (slash == std::string::npos ? "/" : "") + ".bookpack-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + requested + ": " + std::strerror(errno);
    return false;
  }
  TempFileGuard guard(temp);
  bool ok = fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  const int saved = errno;
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  error = "cannot write " + requested + ": " + std::strerror(ok ? errno : saved);
  unlink(temp.c_str());
  return false;
}

// True when both names lead to one existing file.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A finished program must hold every byte its ELF headers name: a cut copy
// would still show both markers and then crash when started.
bool whole_program(const std::vector<Byte>& program) {
  auto field = [&](std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{program[at + i]} << (8 * i);
    return value;
  };
  constexpr std::size_t ELF64_HEADER = 64;
  const bool elf64_little = program.size() >= ELF64_HEADER && program[0] == 0x7F && program[1] == 'E' &&
                            program[2] == 'L' && program[3] == 'F' && program[4] == 2 && program[5] == 1;
  if (!elf64_little) return true;  // nothing to measure it by
  const std::uint64_t size = program.size();
  // offset + length within the file, without overflow on absurd values.
  auto within = [&](std::uint64_t offset, std::uint64_t length) { return offset <= size && length <= size - offset; };
  if (!within(field(0x28, 8), field(0x3C, 2) * field(0x3A, 2))) return false;  // the section table
  const std::uint64_t segments = field(0x20, 8);
  const std::uint64_t segment_size = field(0x36, 2);
  const std::uint64_t segment_count = field(0x38, 2);
  if (segment_size < 0x28 || !within(segments, segment_count * segment_size)) return false;
  for (std::uint64_t k = 0; k < segment_count; ++k) {
    const std::size_t at = static_cast<std::size_t>(segments + k * segment_size);
    if (!within(field(at + 0x08, 8), field(at + 0x20, 8))) return false;  // the segment's bytes in the file
  }
  return true;
}

// Reports problems as NAME:LINE: message (or NAME: message).
void report(std::ostream& err, const std::string& name, const std::vector<BookProblem>& problems) {
  // A file that is no book source at all would give a line for every line.
  constexpr std::size_t SHOWN = 20;
  for (std::size_t i = 0; i < problems.size() && i < SHOWN; ++i) {
    const BookProblem& p = problems[i];
    err << name << ':';
    if (p.source_line != 0) err << p.source_line << ':';
    err << ' ' << p.message << '\n';
  }
  if (problems.size() > SHOWN) err << name << ": " << problems.size() - SHOWN << " more problems not shown\n";
}

// Book data from the source file: packed from a source, or checked data.
bool make_book_data(const Options& options, std::vector<Byte>& data, std::ostream& out, std::ostream& err) {
  std::vector<Byte> input;
  std::string error;
  if (!read_file(options.source, input, error)) {
    err << "bookpack: " << error << '\n';
    return false;
  }
  if (is_book_data(input)) {
    const std::vector<BookProblem> problems = check_book_data(input.data(), input.size());
    report(err, options.source, problems);
    if (!problems.empty()) return false;
    if (options.stats) {
      const unsigned lines = input[BookHeader::LINE_COUNT] | unsigned{input[BookHeader::LINE_COUNT + 1u]} << 8;
      const unsigned blocks = input[BookHeader::BLOCK_COUNT];
      out << options.source << ": book data, checked; " << lines << (lines == 1 ? " line in " : " lines in ") << blocks
          << " text block" << (blocks == 1 ? "" : "s") << '\n';
    }
    data = std::move(input);
    return true;
  }
  BookBuilder builder;
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  std::vector<BookProblem> problems = read_book_source(text, builder);
  if (problems.empty()) problems = builder.build(data);
  report(err, options.source, problems);
  if (!problems.empty()) return false;
  if (options.stats) {
    const PackingFigures& f = builder.figures();
    double saved = f.text_bytes == 0 ? 0.0 : 100.0 * (1.0 - double(f.stored_bytes) / double(f.text_bytes));
    if (saved > -0.05 && saved < 0.05) saved = 0.0;  // no "-0.0%"
    out << options.source << ": " << builder.line_count() << (builder.line_count() == 1 ? " line in " : " lines in ") << f.blocks << " text block"
        << (f.blocks == 1 ? "" : "s") << "; " << f.text_bytes << " text bytes stored as " << f.stored_bytes
        << (f.packed ? " (packed with " + std::to_string(f.words) + (f.words == 1 ? " word, " : " words, ") : " (not packed, ")
        << std::fixed << std::setprecision(1) << saved << "% saved)\n";
  }
  return true;
}

}  // namespace

// Book data has its one size and, unlike a text source, zero bytes.
bool is_book_data(const std::vector<Byte>& bytes) {
  return bytes.size() == BookData::SIZE &&
         std::find(bytes.begin(), bytes.begin() + BookHeader::SIZE, Byte{0}) != bytes.begin() + BookHeader::SIZE;
}

// Every occurrence of the signature is tried against the end marker.
long find_book_area(const std::vector<Byte>& program) {
  const auto signature = BOOK_AREA_SIGNATURE;
  const auto end_marker = BOOK_AREA_END_MARKER;
  long found = -1;
  auto at = program.begin();
  while (true) {
    at = std::search(at, program.end(), signature.begin(), signature.end());
    if (at == program.end()) break;
    const std::size_t data = static_cast<std::size_t>(at - program.begin()) + signature.size();
    const std::size_t end = data + BookData::SIZE;
    if (end + end_marker.size() <= program.size() &&
        std::equal(end_marker.begin(), end_marker.end(), program.begin() + static_cast<std::ptrdiff_t>(end))) {
      if (found >= 0) return -1;
      found = static_cast<long>(data);
    }
    ++at;
  }
  return found;
}

int run_bookpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  if (!parse_options(args, options)) {
    err << USAGE;
    return BOOKPACK_USAGE;
  }
  if (options.help) {
    out << USAGE;
    return BOOKPACK_OK;
  }
  // Written over its own source, a book could never be edited again.
  if (same_file(options.source, options.output)) {
    err << "bookpack: " << options.output << " is the source itself: write the book to another file\n";
    return BOOKPACK_BAD_INPUT;
  }
  std::vector<Byte> data;
  if (!make_book_data(options, data, out, err)) return BOOKPACK_BAD_INPUT;

  std::string error;
  if (options.viewer.empty()) {
    const mode_t mask = umask(0);
    umask(mask);
    if (write_file_whole(options.output, data, 0666 & ~mask, true, error)) return BOOKPACK_OK;
    err << "bookpack: " << error << '\n';
    return BOOKPACK_BAD_INPUT;
  }

  std::vector<Byte> program;
  struct stat info {};
  if (!read_file(options.viewer, program, error) || stat(options.viewer.c_str(), &info) != 0) {
    err << "bookpack: " << (error.empty() ? "cannot read " + options.viewer : error) << '\n';
    return BOOKPACK_BAD_INPUT;
  }
  const long area = find_book_area(program);
  if (area < 0) {
    err << "bookpack: " << options.viewer << ": not a viewer built by this project (no book area found)\n";
    return BOOKPACK_BAD_INPUT;
  }
  if (!whole_program(program)) {
    err << "bookpack: " << options.viewer << ": the program is cut short (the file ends before its last part)\n";
    return BOOKPACK_BAD_INPUT;
  }
  std::copy(data.begin(), data.end(), program.begin() + area);
  // The copy keeps the viewer's read and execute bits, not set-id bits.
  if (write_file_whole(options.output, program, info.st_mode & 0777, false, error)) return BOOKPACK_OK;
  err << "bookpack: " << error << '\n';
  return BOOKPACK_BAD_INPUT;
}
