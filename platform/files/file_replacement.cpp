#include "platform/files/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include "platform/files/file_replacement_internal.h"

namespace tv::files {

namespace fs = std::filesystem;

namespace {

using TStep = EFileReplacement::TStep;

[[noreturn]] void Fail(TStep step, int error, const fs::path& file) { throw EFileReplacement(step, error, file); }

constexpr std::string_view kTemporaryMark = ".tulvo-";
constexpr size_t kSuffixSize = 6;

// Opens ".<name>.tulvo-XXXXXX" exclusively with `mode`, which the kernel
// narrows by the umask as it does for any new file (reading the umask would
// mean changing it, which other threads would see). The file is locked while
// its replacement lives, so that RemoveStaleTemporaries tells it from one a
// killed process left; one removed as stale before it was locked is made again.
int CreateUnique(const fs::path& folder, const std::string& name, mode_t mode, std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(kSuffixSize, 'x');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    path = (folder / ("." + name + std::string(kTemporaryMark) + suffix)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST) return fd;
      continue;
    }
    struct stat mine {}, named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// A rename is durable only once its folder is on disk; the file itself
// already is, so a failure here changes nothing the caller could act on.
void SyncFolder(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

EFileReplacement::EFileReplacement(TStep step, int error, const fs::path& file)
    : std::system_error(error, std::generic_category(), file.string()), FStep(step), FFile(file) {}

TFileReplacement::TFileReplacement(const fs::path& target, const TReplacementOptions& options)
    : FTarget(target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat st {};
  const bool keep = options.KeepTargetMode && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // Private until its rights are set, when they are not the umask's to decide.
  const bool exact = keep || options.ExactMode;
  std::string name;
  const int fd = CreateUnique(folder, target.filename().string(), exact ? 0600 : (options.Mode & 07777), name);
  if (fd < 0) Fail(TStep::Create, errno, folder);
  FDescriptor = fd;
  FTemporary = name;
  // The lock lasts until the temporary name is gone, past Sync's close.
  FLock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (exact && ::fchmod(fd, keep ? (st.st_mode & 07777) : (options.Mode & 07777)) != 0) {
    const int error = errno;
    Discard();
    Fail(TStep::Create, error, name);
  }
}

TFileReplacement::~TFileReplacement() { Discard(); }

void TFileReplacement::Write(std::string_view bytes) { Write(bytes, {}); }

void TFileReplacement::Write(std::string_view first, std::string_view second) {
  const std::string_view pieces[2] = {first, second};
  Write(std::span<const std::string_view>(pieces));
}

void TFileReplacement::Write(std::span<const std::string_view> pieces) {
  if (FDescriptor < 0) Fail(TStep::Write, EBADF, FTemporary.empty() ? FTarget : FTemporary);
  // A few dozen pieces per call: far below any system's limit on them.
  constexpr size_t kPieces = 64;
  iovec parts[kPieces];
  for (size_t next = 0; next < pieces.size();) {
    int n = 0;
    for (; n < static_cast<int>(kPieces) && next < pieces.size(); ++next)
      if (!pieces[next].empty())
        parts[n++] = {const_cast<char*>(pieces[next].data()), pieces[next].size()};
    iovec* p = parts;
    for (;;) {
      while (n > 0 && p->iov_len == 0) {
        ++p;
        --n;
      }
      if (n == 0) break;
      const ssize_t k = ::writev(FDescriptor, p, n);
      if (k < 0) {
        if (errno == EINTR) continue;
        Fail(TStep::Write, errno, FTemporary);
      }
      FWritten += k;
      for (size_t left = static_cast<size_t>(k); left > 0;) {
        while (p->iov_len == 0) {
          ++p;
          --n;
        }
        const size_t part = std::min(left, p->iov_len);
        p->iov_base = static_cast<char*>(p->iov_base) + part;
        p->iov_len -= part;
        left -= part;
      }
    }
  }
  WrittenUpTo(FWritten);
}

void TFileReplacement::WrittenUpTo(off_t end) noexcept {
  // A hint: a failure here changes nothing, the final sync still waits for all.
  constexpr off_t kChunk = off_t(1) << 20;
  if (end - FWritingBack < kChunk) return;
  ::sync_file_range(FDescriptor, FWritingBack, end - FWritingBack, SYNC_FILE_RANGE_WRITE);
  FWritingBack = end;
}

void TFileReplacement::Sync() {
  if (FDescriptor < 0) {
    if (FTemporary.empty()) Fail(TStep::Write, EBADF, FTarget);
    return;  // already synced
  }
  if (::fsync(FDescriptor) != 0) Fail(TStep::Write, errno, FTemporary);
  const int fd = FDescriptor;
  FDescriptor = -1;
  if (::close(fd) != 0) Fail(TStep::Write, errno, FTemporary);
}

void TFileReplacement::Commit() {
  Sync();
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) Fail(TStep::Commit, errno, FTarget);
  FTemporary.clear();
  Unlock();
  SyncFolder(FTarget);
}

void TFileReplacement::Unlock() noexcept {
  if (FLock >= 0) ::close(FLock);
  FLock = -1;
}

void TFileReplacement::CommitKeeping(const fs::path& backup) {
  Sync();
  struct stat st {};
  if (::lstat(FTarget.c_str(), &st) != 0) {
    if (errno != ENOENT) Fail(TStep::Commit, errno, FTarget);
    Commit();  // nothing to keep
    return;
  }
  std::error_code ec;
  if (fs::equivalent(FTarget, backup, ec)) Fail(TStep::Commit, EINVAL, backup);
  bool removable = true;
  try {
    internal::ReplaceKeeping(FTemporary, FTarget, backup, true, removable);
  } catch (...) {
    if (!removable) {
      FTemporary.clear();
      Unlock();
    }
    throw;
  }
  FTemporary.clear();
  Unlock();
  SyncFolder(FTarget);
}

void TFileReplacement::Discard() noexcept {
  if (FDescriptor >= 0) {
    ::close(FDescriptor);
    FDescriptor = -1;
  }
  if (!FTemporary.empty()) {
    ::unlink(FTemporary.c_str());
    FTemporary.clear();
  }
  Unlock();
}

void RemoveStaleTemporaries(const fs::path& target) noexcept {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string prefix = "." + target.filename().string() + std::string(kTemporaryMark);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n = e->d_name;
    if (n.size() != prefix.size() + kSuffixSize || n.substr(0, prefix.size()) != prefix) continue;
    const std::string path = (folder / std::string(n)).string();
    // Only a regular file no living replacement holds locked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

void ReplaceFile(const fs::path& target, std::string_view content, const TReplacementOptions& options) {
  TFileReplacement r(target, options);
  r.Write(content);
  r.Commit();
}

namespace internal {

void ReplaceKeeping(const fs::path& temporary, const fs::path& target, const fs::path& backup, bool swap,
                    bool& removable) {
  removable = true;
  // Swapping the names puts the new file in place in one step; the former
  // target, now under the temporary name, then replaces the backup.
  if (swap && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    if (::rename(temporary.c_str(), backup.c_str()) != 0) {
      const int error = errno;
      // Should the swap back fail too, the former target stays under the
      // temporary name rather than being removed with it.
      if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
        removable = false;
      Fail(TStep::Commit, error, backup);
    }
    removable = false;
    return;
  }
  if (swap && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) Fail(TStep::Commit, errno, target);
  // File systems that cannot swap names: two renames, undone when the second
  // fails (the earlier backup is then gone, the target is not).
  if (::rename(target.c_str(), backup.c_str()) != 0) Fail(TStep::Commit, errno, backup);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::rename(backup.c_str(), target.c_str());
    Fail(TStep::Commit, error, target);
  }
  removable = false;
}

}  // namespace internal

}  // namespace tv::files
