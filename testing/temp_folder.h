#pragma once
// A private folder for one test (mkdtemp under the system's temporary
// folder), removed with everything in it when the object goes, even when a
// test left parts of it read-only.
#include <filesystem>
#include <string>
#include <string_view>

namespace tv::testing {

class TTempFolder {
 public:
  explicit TTempFolder(std::string_view prefix = "tv_test");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return FPath / p; }

 private:
  std::filesystem::path FPath;
};

// Removes a folder with everything in it, first giving the owner back the
// rights a test may have taken from its folders; errors are ignored.
void RemoveTree(const std::filesystem::path& folder) noexcept;

// Whole-file bytes, for fixtures and checks (no conversion of any kind).
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
// Throws std::runtime_error when the file cannot be read.
std::string ReadFile(const std::filesystem::path& file);

}  // namespace tv::testing
