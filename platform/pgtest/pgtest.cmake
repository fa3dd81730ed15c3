# Target tv_platform_pgtest: the throw-away PostgreSQL server for tests.
# Included (once) by the folders whose tests use it; a CMakeLists.txt here
# would also enable the database layer's PostgreSQL tests, which expect their
# own test source next to them.
if(NOT TARGET tv_platform_pgtest)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TV_PGTEST_PQ REQUIRED IMPORTED_TARGET GLOBAL libpq)
  add_library(tv_platform_pgtest STATIC ${CMAKE_CURRENT_LIST_DIR}/pgtest.cpp)
  target_include_directories(tv_platform_pgtest PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tv_platform_pgtest PUBLIC PkgConfig::TV_PGTEST_PQ)
endif()
