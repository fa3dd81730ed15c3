# tv_add_tests(<name> SOURCES a.cpp b.cpp LIBS lib1 lib2 [DEFINITIONS X=1 ...] [DEPENDS target ...])
# Builds one GoogleTest executable and registers its tests with CTest;
# DEPENDS names what must be built before the tests run (programs they start).
if(TV_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(tv_add_tests name)
  if(NOT TV_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests link beside the folders' order (cmake/TvOrdemPastas.cmake).
  set_property(TARGET ${name} PROPERTY TV_TESTE TRUE)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
