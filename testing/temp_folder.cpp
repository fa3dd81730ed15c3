/*
 * Makes a uniquely named folder that is deleted with its content when the object goes, and carries
 * whole files between disk and memory as raw bytes.
 */
#include "testing/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tv::testing {

namespace fs = std::filesystem;

TTempFolder::TTempFolder(std::string_view prefix) {
  std::string model = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  // mkdtemp writes the generated name over the six X's, so model holds the real path only after
  // this call.
  if (!::mkdtemp(model.data())) throw std::runtime_error("cannot create a temporary folder: " + model);
  FPath = model;
}

TTempFolder::~TTempFolder() { RemoveTree(FPath); }

void RemoveTree(const fs::path& folder) noexcept {
  std::error_code ec;
  // The top folder comes first because the iterator must open it; in the loop a subfolder regains
  // its rights before increment descends into it.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(folder, ec);
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tv::testing
