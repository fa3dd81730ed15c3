#pragma once
// Where the tests find the project's files: CTest hands every test the source
// folder in TV_SOURCE_DIR (see cmake/TvTesting.cmake); outside CTest the
// current folder stands for it.
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tv::testing {

inline std::filesystem::path SourcePath(std::string_view relative) {
  const char* src = std::getenv("TV_SOURCE_DIR");
  return std::filesystem::path(src ? src : ".") / relative;
}

}  // namespace tv::testing
