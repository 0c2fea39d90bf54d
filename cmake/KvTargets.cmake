# Helpers that give every library, test and benchmark the same shape.

# kv_library(<name> SOURCES <files...> [DEPS <targets...>] [SHARED])
# One library per source folder; the repository root is the include root for everyone.
function(kv_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# kv_test(<name> SOURCES <files...> [DEPS <targets...>])
# One GoogleTest binary per library; every case is registered with ctest.
function(kv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# kv_suites_properties_(<test target> <file tag> <properties> <suite>...): after discovery, sets
# `properties` (a set_tests_properties text) on the target's cases of these GoogleTest suites.
function(kv_suites_properties_ target tag properties)
  list(JOIN ARGN "|" suites)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_${tag}.cmake)
  file(WRITE ${file}
       "foreach(test IN LISTS ${target}_TESTS)\n"
       "  if(test MATCHES \"^([^/]+/)?(${suites})\\\\.\")\n"
       "    set_tests_properties(\"\${test}\" PROPERTIES ${properties})\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# kv_concurrent_suites(<test target> <suite>...): labels the target's cases of these GoogleTest
# suites `concurrent` (the suites the ThreadSanitizer preset runs) and builds the target with
# `concurrent_tests`. Declare a suite here where it races threads on purpose.
function(kv_concurrent_suites target)
  kv_suites_properties_(${target} concurrent "LABELS concurrent" ${ARGN})
  if(NOT TARGET concurrent_tests)
    add_custom_target(concurrent_tests)
  endif()
  add_dependencies(concurrent_tests ${target})
endfunction()

# kv_serial_suites(<test target> <suite>...): the target's cases of these suites run alone, for
# suites that judge timing against the wall clock, which a loaded machine disturbs.
function(kv_serial_suites target)
  kv_suites_properties_(${target} serial "RUN_SERIAL TRUE" ${ARGN})
endfunction()

# kv_bench(<name> SOURCES <files...> [DEPS <targets...>])
function(kv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# kv_folder_sources(<out> <with subfolders>): the .cpp files of the calling folder, and of its
# direct subfolders when asked.
function(kv_folder_sources out subfolders)
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(subfolders)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  endif()
  file(GLOB found CONFIGURE_DEPENDS ${patterns})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kv_folder_library(<name> [DEPS <targets...>] [SHARED] [WITH_SUBFOLDERS])
# A library of every .cpp of the calling folder (and of its subfolders, for a library whose parts
# sit in folders of their own); SIMD twin files get their ISA flags.
function(kv_folder_library name)
  cmake_parse_arguments(ARG "SHARED;WITH_SUBFOLDERS" "" "DEPS" ${ARGN})
  kv_folder_sources(sources ${ARG_WITH_SUBFOLDERS})
  if(NOT sources)  # a folder of headers only
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  set(shared "")
  if(ARG_SHARED)
    set(shared SHARED)
  endif()
  kv_library(${name} ${shared} SOURCES ${sources} DEPS ${ARG_DEPS})
  kv_isa_flags("${sources}")
endfunction()

# kv_folder_test(<name> [DEPS <targets...>] [WITH_SUBFOLDERS]): a test binary of every .cpp of the
# folder (and of its subfolders).
function(kv_folder_test name)
  cmake_parse_arguments(ARG "WITH_SUBFOLDERS" "" "DEPS" ${ARGN})
  kv_folder_sources(sources ${ARG_WITH_SUBFOLDERS})
  if(NOT sources)
    return()
  endif()
  kv_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
endfunction()

# kv_folder_bench(<name> [DEPS <targets...>]): a benchmark binary of every .cpp of the folder,
# with Google Benchmark's own main.
function(kv_folder_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  kv_bench(${name} SOURCES ${sources} DEPS ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

# The only files built with an ISA flag are the twins named after it.
function(kv_isa_flags sources)
  foreach(src IN LISTS sources)
    if(src MATCHES "_sse2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -msse2)
    elseif(src MATCHES "_ssse3\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -mssse3)
    elseif(src MATCHES "_sse41\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -msse4.1)
    elseif(src MATCHES "_avx2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
    endif()
  endforeach()
endfunction()

# kv_trace_allocations(<shared library target>)
# Routes the library's own malloc, calloc, realloc, free and every operator new and delete through
# a leak tracer of its own (kvapi/kvutils/leaktrace/LeakTracer.h): compiles the routing file into it and
# links it with --wrap for each name that file wraps. The rest of the process is untouched. Works
# under AddressSanitizer: the wrapped names still reach the sanitizer's heap.
function(kv_trace_allocations target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "SHARED_LIBRARY")
    message(FATAL_ERROR "kv_trace_allocations: ${target} is not a shared library")
  endif()
  set(routing ${PROJECT_SOURCE_DIR}/kvapi/kvutils/leaktrace/routing/HeapRouting.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${routing})
  file(STRINGS ${routing} definitions REGEX "__wrap_[A-Za-z0-9_]+\\(")
  string(REGEX MATCHALL "__wrap_[A-Za-z0-9_]+" wrapped "${definitions}")
  list(TRANSFORM wrapped REPLACE "^__wrap_" "--wrap=")
  list(JOIN wrapped "," options)
  target_sources(${target} PRIVATE ${routing})
  target_link_libraries(${target} PRIVATE kvutils_leaktrace)
  target_link_options(${target} PRIVATE "LINKER:${options}")
endfunction()

# kv_subdirectories(<dirs...>): adds, in order, each listed folder that has a CMakeLists.txt, so
# that the build tree takes a library folder in as soon as it exists.
function(kv_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
