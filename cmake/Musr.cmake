# Helpers that register MEX modules, tools and tests, so that each directory's build stays short.

set(MUSR_MEX_DIR ${CMAKE_BINARY_DIR}/mex)
set(MUSR_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
get_filename_component(MUSR_REAL_DATA ${CMAKE_SOURCE_DIR}/../shared/data/real ABSOLUTE)
set(MUSR_OCTAVE_TEST_DIR ${CMAKE_SOURCE_DIR}/tests/octave)

find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_CLI octave-cli REQUIRED)
execute_process(COMMAND ${MKOCTFILE} -p OCTINCLUDEDIR OUTPUT_VARIABLE OCTAVE_INCLUDE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE OCTAVE_LIB_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(OCTAVE_INCLUDE_PARENT ${OCTAVE_INCLUDE_DIR} DIRECTORY)

# The MEX API headers, for gateways and for tests of code that includes mex.h.
add_library(musr_mex_headers INTERFACE)
target_include_directories(musr_mex_headers SYSTEM INTERFACE ${OCTAVE_INCLUDE_DIR} ${OCTAVE_INCLUDE_PARENT})

find_package(Matlab QUIET COMPONENTS MX_LIBRARY)

# musr_add_mex(<name> SOURCES ... [LIBS ...]): an Octave MEX module build/mex/<name>.mex, and the
# same module for MATLAB when MATLAB is found.
function(musr_add_mex name)
  if(MUSR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/loaders/mexversion.cpp)
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE musr_mex_headers ${ARG_LIBS})
  target_link_directories(${name} PRIVATE ${OCTAVE_LIB_DIR})
  target_link_libraries(${name} PRIVATE octinterp octave)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex"
                        LIBRARY_OUTPUT_DIRECTORY ${MUSR_MEX_DIR})
  if(Matlab_FOUND)
    # Untested here: no MATLAB on the build machines.
    matlab_add_mex(NAME ${name}_matlab SRC ${ARG_SOURCES} OUTPUT_NAME ${name} LINK_TO ${ARG_LIBS})
    set_target_properties(${name}_matlab PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/matlab)
  endif()
endfunction()

# musr_add_tool(<name> SOURCES ... [LIBS ...]): an executable in build/bin.
function(musr_add_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MUSR_BIN_DIR})
endfunction()

set(MUSR_TEST_ENV "MUSR_MEX_DIR=${MUSR_MEX_DIR}" "MUSR_BIN_DIR=${MUSR_BIN_DIR}"
    "MUSR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
if(EXISTS ${MUSR_REAL_DATA})
  list(APPEND MUSR_TEST_ENV "MUSR_REAL_DATA=${MUSR_REAL_DATA}")
endif()

if(BUILD_TESTING AND NOT MUSR_FUZZ)
  find_package(GTest REQUIRED)
endif()

# musr_add_gtest(<name> SOURCES ... [LIBS ...]): a GoogleTest program run by CTest.
function(musr_add_gtest name)
  if(NOT BUILD_TESTING OR MUSR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${MUSR_TEST_ENV}" LABELS cpp)
endfunction()

if(MUSR_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE MUSR_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# musr_add_octave_test(<name> <script.m>): runs the script in octave-cli with the modules on the path.
function(musr_add_octave_test name script)
  if(NOT BUILD_TESTING OR MUSR_FUZZ)
    return()
  endif()
  get_filename_component(script_path ${script} ABSOLUTE)
  add_test(NAME ${name}
           COMMAND ${OCTAVE_CLI} --no-gui --no-window-system --quiet --no-history
                   --path ${MUSR_MEX_DIR} --path ${MUSR_OCTAVE_TEST_DIR} ${script_path}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(env ${MUSR_TEST_ENV})
  if(MUSR_SANITIZE)
    # Octave itself is not instrumented: load the runtime first, and ignore its own leaks.
    list(APPEND env "LD_PRELOAD=${MUSR_ASAN_RUNTIME}"
         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1"
         "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS octave
                       FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error:")
endfunction()

# musr_add_fuzzer(<name> SOURCES ... [LIBS ...] [SEED_SCRIPT <script>]): a libFuzzer target, built
# and run for a bounded time in the fuzz build; the seed script (sh, given the corpus folder and
# build/bin) writes the first inputs.
function(musr_add_fuzzer name)
  if(NOT MUSR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SEED_SCRIPT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz/${name}_corpus)
  set(seed "true")
  if(ARG_SEED_SCRIPT)
    get_filename_component(script ${ARG_SEED_SCRIPT} ABSOLUTE)
    set(seed "sh '${script}' '${corpus}' '${MUSR_BIN_DIR}'")
  endif()
  add_test(NAME ${name}
           COMMAND sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}' && ${seed} && \
exec '$<TARGET_FILE:${name}>' '${corpus}' -max_total_time=${MUSR_FUZZ_SECONDS} -timeout=10 \
-rss_limit_mb=2048 -print_final_stats=1"
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1" LABELS fuzz)
endfunction()
