#pragma once
// The replacement that keeps a backup, with the way it renames chosen by the
// caller, so that the tests reach the path taken on file systems that cannot
// swap two names. Not for use outside platform/files.
#include <filesystem>

namespace tv::files::internal {

// Puts the complete file `temporary` in place of the existing `target`, the
// former target becoming `backup`. With `swap` the two names are swapped in
// one step where the file system can. Raises EFileReplacement; `removable`
// says whether the temporary name still holds a file of the replacement's own
// (false once it is in place, or when it holds the former target after an
// undo that failed).
void ReplaceKeeping(const std::filesystem::path& temporary, const std::filesystem::path& target,
                    const std::filesystem::path& backup, bool swap, bool& removable);

}  // namespace tv::files::internal
