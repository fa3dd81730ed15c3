#pragma once
// Replacing a file without ever losing it: the new content goes to a
// temporary file beside the target (same folder, so the final rename cannot
// cross file systems), is written whole and synced, and only then renamed
// over the target. Until that rename the target is untouched; a replacement
// that is discarded, fails or is destroyed unfinished leaves no temporary
// file behind. Every file the programs replace goes through here.
#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace tv::files {

struct TReplacementOptions {
  // Rights of a new target, narrowed by the umask as open(2) does unless
  // ExactMode is set.
  mode_t Mode = 0666;
  bool ExactMode = false;
  // An existing regular target passes its own rights on (the umask does not
  // narrow them); otherwise Mode holds.
  bool KeepTargetMode = true;
};

// What failed, with the errno of the step in code().
class EFileReplacement : public std::system_error {
 public:
  enum class TStep { Create, Write, Commit };
  EFileReplacement(TStep step, int error, const std::filesystem::path& file);
  TStep Step() const { return FStep; }
  // The file the step was working on (the temporary file, or the target).
  const std::filesystem::path& File() const { return FFile; }

 private:
  TStep FStep;
  std::filesystem::path FFile;
};

class TFileReplacement {
 public:
  // Creates the temporary file ".<name>.tulvo-XXXXXX" beside `target`.
  explicit TFileReplacement(const std::filesystem::path& target, const TReplacementOptions& options = {});
  ~TFileReplacement();  // discards an unfinished replacement
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // Appends every byte (short writes and interruptions are retried); the
  // second form appends `first` then `second` in one system call where it
  // can, so that a caller's buffer and a large piece need no copy. Every
  // MiB written starts on its way to the disk at once, so that the final
  // sync waits only for the last of them.
  void Write(std::string_view bytes);
  void Write(std::string_view first, std::string_view second);
  // Every piece in turn, as few system calls as the system allows.
  void Write(std::span<const std::string_view> pieces);
  // Writes it all to disk and closes the temporary file; Commit does it too.
  // The temporary file stays, complete, until Commit or Discard.
  void Sync();
  // Renames the finished file over the target.
  void Commit();
  // The same, and the file that was the target is kept under `backup`
  // (which it replaces). Both the target and an earlier backup stay as they
  // were when this fails.
  void CommitKeeping(const std::filesystem::path& backup);
  // Removes the temporary file; nothing happens once committed.
  void Discard() noexcept;

  bool Pending() const { return !FTemporary.empty(); }
  const std::filesystem::path& Target() const { return FTarget; }
  const std::filesystem::path& Temporary() const { return FTemporary; }

 private:
  void WrittenUpTo(off_t end) noexcept;
  void Unlock() noexcept;
  int FDescriptor = -1;
  int FLock = -1;  // holds the temporary file's lock while its name stands
  off_t FWritten = 0;       // bytes written so far
  off_t FWritingBack = 0;   // bytes before this offset are on their way to the disk
  std::filesystem::path FTarget;
  std::filesystem::path FTemporary;
};

// Removes the temporary files of replacements of `target` that no living
// replacement holds (what a killed process left beside it). Errors are ignored.
void RemoveStaleTemporaries(const std::filesystem::path& target) noexcept;

// The whole content at once: write, sync, rename.
void ReplaceFile(const std::filesystem::path& target, std::string_view content,
                 const TReplacementOptions& options = {});

}  // namespace tv::files
