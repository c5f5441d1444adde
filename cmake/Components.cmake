# How a component declares itself. Sources are found by folder, so adding a file touches no list.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)

set(TQ_NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_custom_target(benchmarks)

# Links TARGET privately to each of the rest: a target's name, or pkg:NAME for a pkg-config module.
function(tq_link target)
  foreach(dependency IN LISTS ARGN)
    if(dependency MATCHES "^pkg:(.+)")
      set(module ${CMAKE_MATCH_1})
      string(MAKE_C_IDENTIFIER ${module} prefix)
      pkg_check_modules(${prefix} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${module})
      set(dependency PkgConfig::${prefix})
    endif()
    target_link_libraries(${target} PRIVATE ${dependency})
  endforeach()
endfunction()

# tq_tests(NAME FOLDER dir [LABEL label] [RESOURCE_LOCK name] [PROCESSORS n] [TIMEOUT s] [LINKS …]): the program
# build/tests/NAME, from the sources in FOLDER. Its tests carry LABEL, by default the component's folder name; tests that
# hold the same RESOURCE_LOCK run one at a time, a test that keeps n cores busy counts as n of ctest's parallel jobs, and
# each may take TIMEOUT seconds, 300 unless told.
function(tq_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;LABEL;RESOURCE_LOCK;PROCESSORS;TIMEOUT" LINKS)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${arg_FOLDER}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT arg_LABEL)
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME arg_LABEL)
  endif()
  add_executable(${name} ${sources})
  tq_link(${name} tq-test-main ${arg_LINKS})
  target_include_directories(${name} PRIVATE src ${arg_FOLDER})
  # Test code compiles three times faster unoptimised; what it tests stays optimised.
  target_compile_options(${name} PRIVATE -O0)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set(properties LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT})
  if(arg_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${arg_RESOURCE_LOCK})
  endif()
  if(arg_PROCESSORS)
    list(APPEND properties PROCESSORS ${arg_PROCESSORS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX ${arg_LABEL}/
                       NO_PRETTY_VALUES PROPERTIES ${properties})
endfunction()

# tq_benchmarks(NAME FOLDER dir [LINKS …]): the program build/bench/NAME, which must end in "-bench".
function(tq_benchmarks name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" FOLDER LINKS)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${arg_FOLDER}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  tq_link(${name} tq-bench-main ${arg_LINKS})
  target_include_directories(${name} PRIVATE src tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  add_dependencies(benchmarks ${name})
endfunction()

# tq_library(NAME [USES …] [LINKS …] [TEST_LINKS …] [TEST_TIMEOUT s]): a library from include/ and src/, with the
# tests of tests/ and the benchmarks of bench/. USES are the libraries that its headers expose, LINKS those that only
# its sources need, and TEST_LINKS what its tests and benchmarks need besides; TEST_TIMEOUT is as tq_tests's TIMEOUT.
function(tq_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_TIMEOUT" "USES;LINKS;TEST_LINKS")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC include PRIVATE src)
  target_link_libraries(${name} PUBLIC ${arg_USES})
  tq_link(${name} ${arg_LINKS})
  set(timeout)
  if(arg_TEST_TIMEOUT)
    set(timeout TIMEOUT ${arg_TEST_TIMEOUT})
  endif()
  tq_tests(${name}-tests FOLDER tests ${timeout} LINKS ${name} ${arg_TEST_LINKS})
  tq_benchmarks(${name}-bench FOLDER bench LINKS ${name} ${arg_TEST_LINKS})
endfunction()

set(TQ_ROOT "" CACHE PATH "Where the host keeps the Debian root that we build in; empty on Debian 14 itself")

# tq_host_program(NAME SOURCES … LINKS …): a program without a toolkit that other programs on the host start. It is
# linked twice. bin/NAME names the root's own loader and libraries, so it starts inside the root and outside alike.
# libexec/NAME knows nothing of where the root is, and is the one to install.
function(tq_host_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  foreach(target ${name} ${name}-to-install)
    add_executable(${target} ${arg_SOURCES})
    tq_link(${target} ${arg_LINKS})
  endforeach()
  set_target_properties(${name}-to-install PROPERTIES OUTPUT_NAME ${name} EXCLUDE_FROM_ALL ON
                                                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/libexec)
  tq_start_outside_root(${name})
endfunction()

# tq_start_outside_root(TARGET): names the root's own loader and libraries in the program, where there is a root.
function(tq_start_outside_root target)
  if(TQ_ROOT)
    set(libraries ${TQ_ROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
    file(GLOB loader ${libraries}/ld-linux*.so.*)
    # The old kind of path, since only that also holds for the libraries' own dependencies.
    target_link_options(${target} PRIVATE LINKER:--dynamic-linker=${loader},--disable-new-dtags,-rpath,${libraries})
  endif()
endfunction()
