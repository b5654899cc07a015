# Helpers that keep each folder's CMakeLists.txt to a few lines.

# veldrun_library(NAME SOURCES... [DEPS libs...])
# A static library whose headers are included from src/.
function(veldrun_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# veldrun_program(NAME SOURCES... [DEPS libs...] [OUT_OF_MEMORY])
# An installed program. OUT_OF_MEMORY routes malloc, calloc, realloc and operator new
# through the program's own wrappers, which never return null.
function(veldrun_program name)
  cmake_parse_arguments(ARG "OUT_OF_MEMORY" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_OUT_OF_MEMORY)
    veldrun_wrap_allocator(${name})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

function(veldrun_wrap_allocator target)
  if(VELDRUN_SANITIZE OR VELDRUN_FUZZ)
    target_link_libraries(${target} PRIVATE base_alloc_wrap)
    target_link_options(${target} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
  else()
    target_link_libraries(${target} PRIVATE base_alloc_replace)
  endif()
endfunction()

# veldrun_test(NAME [FULL_UNWIND] SOURCES... [DEPS libs...])
# A GoogleTest program whose cases CTest lists one by one. FULL_UNWIND: under the sanitizers the
# stack of every allocation is unwound in full (slower), for programs that reach a system library
# leaking through a toolkit allocator, whose frames a fast unwind loses before the suppression
# can name the library (tests/support/lsan.supp).
function(veldrun_test name)
  cmake_parse_arguments(ARG "FULL_UNWIND" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_FULL_UNWIND AND VELDRUN_SANITIZE)
    # The sanitize test preset's options, with the full unwind added.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ENVIRONMENT
      "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()

# veldrun_fuzzer(NAME SOURCES... [DEPS libs...])
function(veldrun_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VELDRUN_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
