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
    "  -o FILE        the file to write; - for standard output\n"
    "  --into VIEWER  write a copy of VIEWER with the book in its book area\n"
    "  --stats        print the packing figures\n";

struct Options {
  std::string source;
  std::string output;
  std::string viewer;
  bool stats = false;
  bool help = false;
};

// The name of standard output as an output.
constexpr std::string_view STANDARD_OUTPUT = "-";

// Reads the arguments. On a usage error, says which argument is wrong and
// how, and returns false.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--into") {
      const char* what = a == "-o" ? "a file name" : "a VIEWER file";
      if (i + 1 >= args.size()) {
        error = a + " needs " + what + " after it";
        return false;
      }
      const std::string& value = args[++i];
      if (value.empty()) {
        error = a + " needs " + what + ", not an empty name";
        return false;
      }
      if (value.size() > 1 && value[0] == '-') {
        error = a + " needs " + what + ", not the option " + value + " (write ./" + value + " for a file of that name)";
        return false;
      }
      std::string& target = a == "-o" ? options.output : options.viewer;
      if (!target.empty()) {
        error = a + " given twice (" + target + ", then " + value + "): name one";
        return false;
      }
      target = value;
    } else if (a == "--stats") {
      options.stats = true;
    } else if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // An option run together with its value is the likely slip.
      for (const std::string option : {"-o", "--into"}) {
        if (a.starts_with(option) && a.size() > option.size()) {
          const std::size_t value = option.size() + (a[option.size()] == '=' ? 1 : 0);
          error = "unknown option " + a + ": write " + option + " and its value apart (" + option + " " +
                  a.substr(value) + ")";
          return false;
        }
      }
      error = "unknown option " + a;
      return false;
    } else if (!options.source.empty()) {
      error = a + ": a second SOURCE after " + options.source + ": bookpack packs one source at a time";
      return false;
    } else {
      options.source = a;
    }
  }
  if (options.help) return true;
  if (options.source.empty())
    error = "no SOURCE given";
  else if (options.output.empty())
    error = "no -o FILE given: name the file to write (- for standard output)";
  return error.empty();
}

// Opens a source that is a regular file; reading it must not wait on a FIFO.
int open_regular_file(const std::string& path, off_t& size, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string why = fd < 0                  ? std::strerror(errno)
                            : S_ISDIR(info.st_mode) ? "it is a directory"
                                                    : "not a regular file";
    error = "cannot read " + path + ": " + why;
    if (fd >= 0) close(fd);
    return -1;
  }
  size = info.st_size;
  return fd;
}

// Reads from fd onto bytes until its end or until bytes holds limit bytes;
// false on a read error.
bool read_up_to(int fd, std::vector<Byte>& bytes, std::size_t limit) {
  Byte buffer[65536];
  while (bytes.size() < limit) {
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return true;
}

// Reads a whole regular file.
bool read_file(const std::string& path, std::vector<Byte>& bytes, std::string& error) {
  off_t size = 0;
  const int fd = open_regular_file(path, size, error);
  if (fd < 0) return false;
  bytes.clear();
  const bool ok = read_up_to(fd, bytes, SIZE_MAX);
  if (!ok) error = "cannot read " + path + ": " + std::strerror(errno);
  close(fd);
  return ok;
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

// Where an output goes. A regular file, new or existing, is written beside
// its place and renamed into it; anything else that takes writes (a device,
// a FIFO, standard output) is written straight through.
struct OutputPlace {
  std::string path;       // the file to write: a link's target, not the link
  bool straight = false;  // written straight through, not replaced
  bool standard_output = false;
  bool exists = false;  // an existing regular file
  mode_t mode = 0;      // its permissions, when it exists
};

// Links followed at most, as the system itself follows them.
constexpr int MAX_LINKS_FOLLOWED = 40;

// The directory part of a path, with its slash ("" for the current one).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a dangling chain of links ends in: the file to create.
bool end_of_links(const std::string& requested, std::string& name, std::string& error) {
  name = requested;
  for (int followed = 0; followed <= MAX_LINKS_FOLLOWED; ++followed) {
    struct stat link {};
    if (lstat(name.c_str(), &link) != 0) {
      if (errno == ENOENT) return true;
      error = std::strerror(errno);
      return false;
    }
    if (!S_ISLNK(link.st_mode)) return true;  // it came into being meanwhile
    std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
    const ssize_t n = readlink(name.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      error = n < 0 ? std::strerror(errno) : "the link changed while it was read";
      return false;
    }
    target.resize(static_cast<std::size_t>(n));
    name = target.starts_with('/') ? target : directory_of(name) + target;
  }
  error = std::strerror(ELOOP);
  return false;
}

// Finds where requested is written, or says why it cannot be.
bool find_output_place(const std::string& requested, OutputPlace& place, std::string& error) {
  place = {};
  if (requested == STANDARD_OUTPUT) {
    place.straight = place.standard_output = true;
    return true;
  }
  struct stat info {};
  if (stat(requested.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      error = std::strerror(errno);
      return false;
    }
    return end_of_links(requested, place.path, error);
  }
  if (S_ISDIR(info.st_mode)) {
    error = "it is a directory";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    place.straight = true;
    place.path = requested;
    return true;
  }
  // A link stays a link: its target is what gets replaced.
  place.path = requested;
  struct stat link {};
  if (lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* resolved = realpath(requested.c_str(), nullptr);
    if (resolved == nullptr) {
      error = std::strerror(errno);
      return false;
    }
    place.path = resolved;
    std::free(resolved);
  }
  // Replacing a file one may not write would get round its protection.
  if (faccessat(AT_FDCWD, place.path.c_str(), W_OK, AT_EACCESS) != 0) {
    error = std::strerror(errno);
    return false;
  }
  place.exists = true;
  place.mode = info.st_mode & 0777;
  return true;
}

// Writes all of bytes to fd; false with errno set when the file refuses.
bool write_all(int fd, const std::vector<Byte>& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes a temporary file beside the place and renames it there, so that
// an existing file is either left as it was or holds the whole new file.
bool replace_whole(const std::string& requested, const OutputPlace& place, const std::vector<Byte>& bytes, mode_t mode,
                   std::string& error) {
  const std::string dir = directory_of(place.path);
  std::string temp = dir + ".bookpack-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + requested + ": no temporary file can be made in its directory " +
            (dir.empty() ? std::string("./") : dir) + " (" + std::strerror(errno) + ")";
    return false;
  }
  TempFileGuard guard(temp);
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
  const int saved = errno;
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), place.path.c_str()) == 0) return true;
  error = "cannot write " + requested + ": " + std::strerror(ok ? errno : saved);
  unlink(temp.c_str());
  return false;
}

// Writes into a device, a FIFO or standard output as it is, and reports
// what the write itself says.
bool write_straight(const std::string& requested, const OutputPlace& place, const std::vector<Byte>& bytes,
                    std::string& error) {
  const std::string name = place.standard_output ? std::string("standard output") : requested;
  const int fd = place.standard_output ? STDOUT_FILENO : open(place.path.c_str(), O_WRONLY | O_NOCTTY);
  if (fd < 0) {
    error = "cannot write " + name + ": " + std::strerror(errno);
    return false;
  }
  // Book data on a terminal would be taken as the terminal's commands.
  if (isatty(fd)) {
    error = "cannot write " + name + ": it is a terminal, and book data is no text for one";
    if (!place.standard_output) close(fd);
    return false;
  }
  // A reader gone from a pipe is a write error to report, not a silent end.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  bool ok = write_all(fd, bytes);
  int saved = errno;
  if (!place.standard_output) {
    if (close(fd) != 0 && ok) {
      ok = false;
      saved = errno;
    }
  }
  sigaction(SIGPIPE, &before, nullptr);
  if (!ok) error = "cannot write " + name + ": " + std::strerror(saved);
  return ok;
}

// Writes bytes where requested names. A regular file replaced keeps its
// permissions when keep_mode is set; a new one gets mode.
bool write_output(const std::string& requested, const std::vector<Byte>& bytes, mode_t mode, bool keep_mode,
                  std::string& error) {
  OutputPlace place;
  std::string why;
  if (!find_output_place(requested, place, why)) {
    error = "cannot write " + requested + ": " + why;
    return false;
  }
  if (place.straight) return write_straight(requested, place, bytes, error);
  if (place.exists && keep_mode) mode = place.mode;
  return replace_whole(requested, place, bytes, mode, error);
}

// True when the source and the output are one existing file.
bool same_file(const std::string& source, const std::string& output) {
  struct stat first {
  }, second{};
  if (stat(source.c_str(), &first) != 0) return false;
  const int found = output == STANDARD_OUTPUT ? fstat(STDOUT_FILENO, &second) : stat(output.c_str(), &second);
  return found == 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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

// Reports problems as NAME:LINE: message (or NAME: message); stopped says
// that the source was not read to its end.
void report(std::ostream& err, const std::string& name, const std::vector<BookProblem>& problems, bool stopped) {
  // A file that is no book source at all would give a line for every line.
  constexpr std::size_t SHOWN = 20;
  for (std::size_t i = 0; i < problems.size() && i < SHOWN; ++i) {
    const BookProblem& p = problems[i];
    err << name << ':';
    if (p.source_line != 0) err << p.source_line << ':';
    err << ' ' << p.message << '\n';
  }
  if (problems.size() > SHOWN) {
    err << name << ": " << problems.size() - SHOWN << " more problems not shown";
    if (stopped) err << " (reading stopped at line " << problems.back().source_line << ')';
    err << '\n';
  }
}

// Whether the first bytes hold a zero byte where a header would stand: a
// text source has none.
bool zero_in_header(const std::vector<Byte>& start) {
  const auto end = start.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(start.size(), BookHeader::SIZE));
  return std::find(start.begin(), end, Byte{0}) != end;
}

// Book data of another size than its own, cut short or added to: zero
// bytes in the header and a first byte that is a block count (1 to 7).
bool looks_like_book_data(const std::vector<Byte>& start) {
  return !start.empty() && start[0] >= 1 && start[0] <= TEXT_BLOCK_COUNT && zero_in_header(start);
}

// The line that fills a text block to its last byte is refused in a packed
// book for its raw mark: the author needs to know that the mark is the byte
// too many.
void explain_raw_marks(const BookSourceReader& reader, std::vector<BookProblem>& problems) {
  for (BookProblem& p : problems) {
    if (reader.fills_a_block(p.source_line) && p.message.starts_with("the line is longer than a text block holds"))
      p.message = "the line is " + grouped_number(MAX_STORED_LINE) +
                  " bytes, as many as a text block holds, and in a packed book the raw mark that its bytes 127 "
                  "to 254 need is the byte too many: shorten the line, or write @packing off";
  }
}

// Prints the figures of the book data made from a source.
void print_figures(std::ostream& out, const std::string& name, const BookBuilder& builder) {
  const PackingFigures& f = builder.figures();
  double saved = f.text_bytes == 0 ? 0.0 : 100.0 * (1.0 - double(f.stored_bytes) / double(f.text_bytes));
  if (saved > -0.05 && saved < 0.05) saved = 0.0;  // no "-0.0%"
  out << name << ": " << builder.line_count() << (builder.line_count() == 1 ? " line in " : " lines in ") << f.blocks
      << " text block" << (f.blocks == 1 ? "" : "s") << "; " << f.text_bytes << " text bytes stored as "
      << f.stored_bytes
      << (f.packed ? " (packed with " + std::to_string(f.words) + (f.words == 1 ? " word, " : " words, ")
                   : " (not packed, ")
      << std::fixed << std::setprecision(1) << saved << "% saved)\n";
}

// Book data from the source file: packed from a source, or checked data.
// The source is read as it is packed, never more of it than the book's
// limits allow.
bool make_book_data(const Options& options, std::vector<Byte>& data, std::ostream& out, std::ostream& err) {
  std::string error;
  off_t size = 0;
  const int fd = open_regular_file(options.source, size, error);
  if (fd < 0) {
    err << "bookpack: " << error << '\n';
    return false;
  }
  // The beginning tells book data from a source; book data is read whole.
  std::vector<Byte> input;
  bool ok = read_up_to(fd, input, BookHeader::SIZE);
  if (ok && static_cast<std::uint64_t>(size) == BookData::SIZE && zero_in_header(input))
    ok = read_up_to(fd, input, BookData::SIZE + 1);
  if (!ok) {
    err << "bookpack: cannot read " << options.source << ": " << std::strerror(errno) << '\n';
    close(fd);
    return false;
  }
  if (is_book_data(input)) {
    close(fd);
    const std::vector<BookProblem> problems = check_book_data(input.data(), input.size());
    report(err, options.source, problems, false);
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
  if (looks_like_book_data(input)) {
    close(fd);
    err << "bookpack: " << options.source << ": looks like book data, but is "
        << grouped_number(static_cast<std::size_t>(size)) << " bytes where book data is "
        << grouped_number(BookData::SIZE) << ": a copy cut short or added to; pack the book again from its source\n";
    return false;
  }

  BookBuilder builder;
  BookSourceReader reader(builder);
  bool more = reader.feed(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
  while (more) {
    input.clear();
    ok = read_up_to(fd, input, 65536);
    if (!ok || input.empty()) break;
    more = reader.feed(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
  }
  const int read_error = errno;
  close(fd);
  if (!ok) {
    err << "bookpack: cannot read " << options.source << ": " << std::strerror(read_error) << '\n';
    return false;
  }
  std::vector<BookProblem> problems = reader.finish();
  if (problems.empty()) problems = builder.build(data);
  explain_raw_marks(reader, problems);
  report(err, options.source, problems, reader.stopped());
  if (!problems.empty()) return false;
  if (options.stats) print_figures(out, options.source, builder);
  return true;
}

}  // namespace

// Book data has its one size and, unlike a text source, zero bytes.
bool is_book_data(const std::vector<Byte>& bytes) { return bytes.size() == BookData::SIZE && zero_in_header(bytes); }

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
  std::string error;
  if (!parse_options(args, options, error)) {
    err << "bookpack: " << error << '\n' << USAGE;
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
  // With the book on standard output, the figures must not run into it.
  std::ostream& figures = options.output == STANDARD_OUTPUT ? err : out;
  std::vector<Byte> data;
  if (!make_book_data(options, data, figures, err)) return BOOKPACK_BAD_INPUT;

  if (options.viewer.empty()) {
    const mode_t mask = umask(0);
    umask(mask);
    if (write_output(options.output, data, 0666 & ~mask, true, error)) return BOOKPACK_OK;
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
  if (write_output(options.output, program, info.st_mode & 0777, false, error)) return BOOKPACK_OK;
  err << "bookpack: " << error << '\n';
  return BOOKPACK_BAD_INPUT;
}
