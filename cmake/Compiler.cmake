set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_SCAN_FOR_MODULES OFF)

set(TQ_SANITIZE "" CACHE STRING "The sanitizers to build with, as for -fsanitize")
option(TQ_FUZZ "Instrument for libFuzzer, which needs clang")

# -g1 is enough for a backtrace and keeps objects small. Floating point stays plain IEEE.
add_compile_options(-g1 -pipe -ffp-contract=off -fstack-protector-strong)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Werror;-Wno-missing-field-initializers>")
add_link_options(LINKER:-z,relro,-z,now)

if(TQ_SANITIZE)
  add_compile_options(-O1 -fsanitize=${TQ_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${TQ_SANITIZE})
  # Instrumented code makes GCC's flow analysis report what cannot happen.
  add_compile_options("$<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized;-Wno-tsan>")
else()
  add_compile_options(-O2)
endif()

if(TQ_FUZZ)
  # The code is kept free of GCC's warnings; clang has others.
  add_compile_options(-fsanitize=fuzzer-no-link -w)
endif()
