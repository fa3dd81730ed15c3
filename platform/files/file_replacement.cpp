#include "platform/files/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tv::files {

namespace fs = std::filesystem;

namespace {

using TStep = EFileReplacement::TStep;

[[noreturn]] void Fail(TStep step, int error, const fs::path& file) { throw EFileReplacement(step, error, file); }

mode_t CurrentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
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
  std::string name = (folder / ("." + target.filename().string() + ".tulvo-XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail(TStep::Create, errno, folder);
  struct stat st {};
  const mode_t mode = options.KeepTargetMode && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                          ? (st.st_mode & 07777)
                          : (options.Mode & (options.ExactMode ? 07777 : ~CurrentUmask() & 07777));
  FDescriptor = fd;
  FTemporary = name;
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    Discard();
    Fail(TStep::Create, error, name);
  }
}

TFileReplacement::~TFileReplacement() { Discard(); }

void TFileReplacement::Write(std::string_view bytes) {
  if (FDescriptor < 0) Fail(TStep::Write, EBADF, FTemporary.empty() ? FTarget : FTemporary);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(FDescriptor, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(TStep::Write, errno, FTemporary);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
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
  SyncFolder(FTarget);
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
  // Swapping the names puts the new file in place in one step; the former
  // target, now under the temporary name, then replaces the backup.
  if (::renameat2(AT_FDCWD, FTemporary.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_EXCHANGE) == 0) {
    if (::rename(FTemporary.c_str(), backup.c_str()) != 0) {
      const int error = errno;
      // Should the swap back fail too, the former target stays under the
      // temporary name rather than being removed with it.
      if (::renameat2(AT_FDCWD, FTemporary.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_EXCHANGE) != 0)
        FTemporary.clear();
      Fail(TStep::Commit, error, backup);
    }
    FTemporary.clear();
    SyncFolder(FTarget);
    return;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) Fail(TStep::Commit, errno, FTarget);
  // File systems that cannot swap names: two renames, undone when the second
  // fails (the earlier backup is then gone, the target is not).
  if (::rename(FTarget.c_str(), backup.c_str()) != 0) Fail(TStep::Commit, errno, backup);
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
    const int error = errno;
    ::rename(backup.c_str(), FTarget.c_str());
    Fail(TStep::Commit, error, FTarget);
  }
  FTemporary.clear();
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
}

void ReplaceFile(const fs::path& target, std::string_view content, const TReplacementOptions& options) {
  TFileReplacement r(target, options);
  r.Write(content);
  r.Commit();
}

}  // namespace tv::files
