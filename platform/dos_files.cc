// DOS file handles on host descriptors. Files are opened close-on-exec and
// without becoming a controlling terminal; only regular files open (a FIFO
// or device would hang or mislead a reader of files). Read-only is the
// owner's write permission, checked here since a process run as root
// would write anyway.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>

#include "platform/dos_errors.h"
#include "platform/drives.h"
#include "platform/ems.h"

namespace {

enum class HandleKind { free, standard, file, ems_device };

struct DosHandle {
  HandleKind kind = HandleKind::free;
  int fd = -1;
};

// The table with the five standard devices and no files.
std::array<DosHandle, DOS_HANDLE_LIMIT> start_handles() {
  std::array<DosHandle, DOS_HANDLE_LIMIT> handles{};
  for (Word h = 0; h < FIRST_FILE_HANDLE; ++h) handles[h].kind = HandleKind::standard;
  return handles;
}

struct DosFilesState {
  std::array<DosHandle, DOS_HANDLE_LIMIT> handles = start_handles();
  std::map<std::string, Byte> attributes;  // hidden, system, archive by host path
};
DosFilesState state;

constexpr Byte KEPT_ATTRIBUTES = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;

// The DOS error for a failed host call on a file's name.
Word error_of_errno(int error) {
  switch (error) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    case EEXIST: return DOS_FILE_EXISTS;
    default: return DOS_ACCESS_DENIED;
  }
}

// The host file behind a name and what it is; error when it cannot be had.
struct NamedFile {
  std::string path;
  bool exists = false;
  struct stat info {};
};
Word look_up(std::string_view name, NamedFile& file) {
  file.path = host_path(name);
  if (file.path.empty()) return DOS_PATH_NOT_FOUND;
  if (lstat(file.path.c_str(), &file.info) == 0) {
    file.exists = true;
    return DOS_OK;
  }
  return errno == ENOENT ? DOS_OK : error_of_errno(errno);
}

bool read_only(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// A free handle slot for the descriptor; the descriptor is closed when none is free.
Word take_handle(HandleKind kind, int fd, Word& handle) {
  for (Word h = FIRST_FILE_HANDLE; h < DOS_HANDLE_LIMIT; ++h) {
    if (state.handles[h].kind != HandleKind::free) continue;
    state.handles[h] = {kind, fd};
    handle = h;
    return DOS_OK;
  }
  for (Word h = 0; h < FIRST_FILE_HANDLE; ++h) {
    if (state.handles[h].kind != HandleKind::free) continue;
    state.handles[h] = {kind, fd};
    handle = h;
    return DOS_OK;
  }
  if (fd >= 0) close(fd);
  return DOS_TOO_MANY_OPEN_FILES;
}

// The entry of an open handle, or null.
DosHandle* handle_of(Word handle) {
  if (handle >= DOS_HANDLE_LIMIT || state.handles[handle].kind == HandleKind::free) return nullptr;
  return &state.handles[handle];
}

// The last part of a name, without its extension, upper-cased: how DOS
// recognises a device in any directory.
std::string device_part(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/:");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  last = last.substr(0, last.find('.'));
  std::string upper;
  for (char c : last) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return upper;
}

}  // namespace

// O_EXCL makes the exclusive create refuse an existing name, a link included.
Word dos_create_file(std::string_view name, Byte attributes, bool exclusive, Word& handle) {
  NamedFile file;
  if (Word error = look_up(name, file)) return error;
  if (file.exists && exclusive) return DOS_FILE_EXISTS;
  if (file.exists && (S_ISDIR(file.info.st_mode) || read_only(file.info))) return DOS_ACCESS_DENIED;
  bool private_file = (attributes & (ATTR_HIDDEN | ATTR_SYSTEM)) != 0;
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | (exclusive ? O_EXCL : O_TRUNC);
  int fd = open(file.path.c_str(), flags, private_file ? 0600 : 0666);
  if (fd < 0) return errno == ENOENT ? missing_file_error(file.path) : error_of_errno(errno);
  if (attributes & ATTR_READ_ONLY) {
    struct stat info {};
    if (fstat(fd, &info) == 0) fchmod(fd, info.st_mode & ~static_cast<mode_t>(0222));
  }
  if (Word error = take_handle(HandleKind::file, fd, handle)) return error;
  state.attributes[file.path] = static_cast<Byte>(attributes & KEPT_ATTRIBUTES);
  return DOS_OK;
}

// Regular files only, checked on the open descriptor itself.
Word dos_open_file(std::string_view name, Byte mode, Word& handle) {
  Byte access = static_cast<Byte>(mode & 7);
  if (access > 2) return DOS_INVALID_ACCESS;
  if (ems_present() && device_part(name) == EMS_DEVICE) return take_handle(HandleKind::ems_device, -1, handle);
  NamedFile file;
  if (Word error = look_up(name, file)) return error;
  if (!file.exists) return missing_file_error(file.path);
  int flags = (access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(file.path.c_str(), flags);
  if (fd < 0) return error_of_errno(errno);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (access != 0 && read_only(info))) {
    close(fd);
    return DOS_ACCESS_DENIED;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return take_handle(HandleKind::file, fd, handle);
}

// The descriptor closes and the handle is free again.
Word dos_close_file(Word handle) {
  DosHandle* entry = handle_of(handle);
  if (entry == nullptr) return DOS_INVALID_HANDLE;
  if (entry->fd >= 0) close(entry->fd);
  *entry = {};
  return DOS_OK;
}

// Reads until count bytes or the end of the file.
Word dos_read_file(Word handle, Byte* buffer, Word count, Word& transferred) {
  transferred = 0;
  DosHandle* entry = handle_of(handle);
  if (entry == nullptr) return DOS_INVALID_HANDLE;
  if (entry->kind != HandleKind::file) return DOS_OK;
  while (transferred < count) {
    ssize_t got = read(entry->fd, buffer + transferred, count - transferred);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EBADF ? DOS_ACCESS_DENIED : DOS_READ_FAULT;
    if (got == 0) break;
    transferred = static_cast<Word>(transferred + got);
  }
  return DOS_OK;
}

// A disk that fills up ends the write early without an error, as on DOS.
Word dos_write_file(Word handle, const Byte* buffer, Word count, Word& transferred) {
  transferred = 0;
  DosHandle* entry = handle_of(handle);
  if (entry == nullptr) return DOS_INVALID_HANDLE;
  if (entry->kind != HandleKind::file) {
    transferred = count;
    return DOS_OK;
  }
  if (count == 0) {
    off_t position = lseek(entry->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(entry->fd, position) != 0) return DOS_ACCESS_DENIED;
    return DOS_OK;
  }
  while (transferred < count) {
    ssize_t put = write(entry->fd, buffer + transferred, count - transferred);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
    if (put < 0) return errno == EBADF ? DOS_ACCESS_DENIED : DOS_WRITE_FAULT;
    transferred = static_cast<Word>(transferred + put);
  }
  return DOS_OK;
}

// The standard devices have no position.
Word dos_seek_file(Word handle, Byte whence, std::int32_t offset, std::uint32_t& position) {
  position = 0;
  if (whence > 2) return DOS_INVALID_FUNCTION;
  DosHandle* entry = handle_of(handle);
  if (entry == nullptr) return DOS_INVALID_HANDLE;
  if (entry->kind != HandleKind::file) return DOS_OK;
  static constexpr int HOST_WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t moved = lseek(entry->fd, offset, HOST_WHENCE[whence]);
  if (moved < 0) return DOS_SEEK_ERROR;
  position = static_cast<std::uint32_t>(moved);
  return DOS_OK;
}

// A second handle on the same descriptor, also close-on-exec.
Word dos_duplicate_handle(Word handle, Word& duplicate) {
  DosHandle* entry = handle_of(handle);
  if (entry == nullptr) return DOS_INVALID_HANDLE;
  int fd = -1;
  if (entry->fd >= 0) {
    fd = fcntl(entry->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return DOS_TOO_MANY_OPEN_FILES;
  }
  return take_handle(entry->kind, fd, duplicate);
}

// Directory and read-only from the host, the others as kept.
Word dos_get_attributes(std::string_view name, Word& attributes) {
  attributes = 0;
  NamedFile file;
  if (Word error = look_up(name, file)) return error;
  if (!file.exists) return missing_file_error(file.path);
  auto kept = state.attributes.find(file.path);
  attributes = kept != state.attributes.end() ? kept->second : ATTR_ARCHIVE;
  if (S_ISDIR(file.info.st_mode)) attributes = static_cast<Word>((attributes & ~ATTR_ARCHIVE) | ATTR_DIRECTORY);
  if (read_only(file.info)) attributes |= ATTR_READ_ONLY;
  return DOS_OK;
}

// The volume and directory bits cannot be set.
Word dos_set_attributes(std::string_view name, Word attributes) {
  NamedFile file;
  if (Word error = look_up(name, file)) return error;
  if (!file.exists) return missing_file_error(file.path);
  if (attributes & (ATTR_VOLUME | ATTR_DIRECTORY | 0xFFC0)) return DOS_ACCESS_DENIED;
  if (!S_ISLNK(file.info.st_mode)) {
    mode_t mode = file.info.st_mode & 07777;
    mode = (attributes & ATTR_READ_ONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (chmod(file.path.c_str(), mode) != 0) return error_of_errno(errno);
  }
  state.attributes[file.path] = static_cast<Byte>(attributes & KEPT_ATTRIBUTES);
  return DOS_OK;
}

// A link is removed itself, never what it points at.
Word dos_delete_file(std::string_view name) {
  NamedFile file;
  if (Word error = look_up(name, file)) return error;
  if (!file.exists) return missing_file_error(file.path);
  if (S_ISDIR(file.info.st_mode)) return DOS_ACCESS_DENIED;
  auto kept = state.attributes.find(file.path);
  Byte attributes = kept != state.attributes.end() ? kept->second : 0;
  bool protected_file =
      (attributes & (ATTR_HIDDEN | ATTR_SYSTEM)) != 0 || (!S_ISLNK(file.info.st_mode) && read_only(file.info));
  if (protected_file) return DOS_ACCESS_DENIED;
  if (unlink(file.path.c_str()) != 0) return error_of_errno(errno);
  if (kept != state.attributes.end()) state.attributes.erase(kept);
  return DOS_OK;
}

// 2 when the directory part names a directory, else 3.
Word missing_file_error(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  struct stat info {};
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
}

Byte kept_attributes(const std::string& host_path) {
  auto kept = state.attributes.find(host_path);
  return kept != state.attributes.end() ? kept->second : 0;
}

// Files and devices opened through DOS.
int open_file_handles() {
  int open = 0;
  for (const DosHandle& entry : state.handles)
    if (entry.kind == HandleKind::file || entry.kind == HandleKind::ems_device) ++open;
  return open;
}

// Every descriptor closed; the standard handles back.
void reset_dos_files() {
  for (DosHandle& entry : state.handles)
    if (entry.fd >= 0) close(entry.fd);
  state = {};
}
