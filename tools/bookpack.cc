// The authoring tool.
#include "tools/bookpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  const int fd = open(path.c_str(), O_RDONLY);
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

// Writes a temporary file beside path and renames it over path, so that
// path is either left as it was or holds the whole new file.
bool write_file_whole(const std::string& path, const std::vector<Byte>& bytes, mode_t mode, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string temp = dir + (slash == std::string::npos ? "/" : "") + ".bookpack-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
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
  error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
  unlink(temp.c_str());
  return false;
}

// Reports problems as NAME:LINE: message (or NAME: message).
void report(std::ostream& err, const std::string& name, const std::vector<BookProblem>& problems) {
  for (const BookProblem& p : problems) {
    err << name << ':';
    if (p.source_line != 0) err << p.source_line << ':';
    err << ' ' << p.message << '\n';
  }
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
    data = std::move(input);
    if (options.stats) out << options.source << ": book data, checked\n";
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
    const double saved = f.text_bytes == 0 ? 0.0 : 100.0 * (1.0 - double(f.stored_bytes) / double(f.text_bytes));
    out << options.source << ": " << builder.line_count() << (builder.line_count() == 1 ? " line in " : " lines in ") << f.blocks << " text block"
        << (f.blocks == 1 ? "" : "s") << "; " << f.text_bytes << " text bytes stored as " << f.stored_bytes
        << (f.packed ? " (packed with " + std::to_string(f.words) + " words, " : " (not packed, ")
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
  std::vector<Byte> data;
  if (!make_book_data(options, data, out, err)) return BOOKPACK_BAD_INPUT;

  std::string error;
  if (options.viewer.empty()) {
    const mode_t mask = umask(0);
    umask(mask);
    if (write_file_whole(options.output, data, 0666 & ~mask, error)) return BOOKPACK_OK;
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
    err << options.viewer << ": not a viewer built by this project (no book area found)\n";
    return BOOKPACK_BAD_INPUT;
  }
  std::copy(data.begin(), data.end(), program.begin() + area);
  // The copy keeps the viewer's read and execute bits, not set-id bits.
  if (write_file_whole(options.output, program, info.st_mode & 0777, error)) return BOOKPACK_OK;
  err << "bookpack: " << error << '\n';
  return BOOKPACK_BAD_INPUT;
}
