# Helpers that register MEX modules, tools and tests, so that each directory's build stays short.
#
# Hosts: Octave (MUSR_OCTAVE) and MATLAB (MUSR_MATLAB), each AUTO (used when found), ON (required)
# or OFF. Every source that includes mex.h is compiled per host into that host's module, since
# MATLAB's headers map the API names to versioned entry points: code that calls the MEX API lives
# in MEX libraries (musr_add_mex_library), whose sources each module compiles itself; their static
# form, built with the test host's headers, serves only the C++ tests and the fuzzers.

set(MUSR_MEX_DIR ${CMAKE_BINARY_DIR}/mex)
set(MUSR_MATLAB_DIR ${CMAKE_BINARY_DIR}/matlab)
set(MUSR_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
get_filename_component(musr_default_real_data ${CMAKE_SOURCE_DIR}/../shared/data/real ABSOLUTE)
set(MUSR_REAL_DATA ${musr_default_real_data} CACHE PATH
    "Folder of the real facility run files; tests that need one skip when it is absent")
set(MUSR_OCTAVE_TEST_DIR ${CMAKE_SOURCE_DIR}/tests/octave)
set(MUSR_INSTALL_DIR lib/musr CACHE STRING
    "Folder, below the install prefix, of the modules and their help files (the one to addpath)")

set(MUSR_OCTAVE AUTO CACHE STRING "Build the Octave modules and their tests: AUTO, ON or OFF")
set(MUSR_MATLAB AUTO CACHE STRING "Build the MATLAB modules: AUTO, ON or OFF")
set_property(CACHE MUSR_OCTAVE PROPERTY STRINGS AUTO ON OFF)
set_property(CACHE MUSR_MATLAB PROPERTY STRINGS AUTO ON OFF)

# musr_host_wanted(<var> <setting>): AUTO, ON or OFF for a host setting (any CMake boolean).
function(musr_host_wanted var setting)
  if(setting STREQUAL "AUTO")
    set(${var} AUTO PARENT_SCOPE)
  elseif(setting)
    set(${var} ON PARENT_SCOPE)
  else()
    set(${var} OFF PARENT_SCOPE)
  endif()
endfunction()

set(MUSR_WITH_OCTAVE OFF)
musr_host_wanted(want_octave "${MUSR_OCTAVE}")
if(NOT want_octave STREQUAL "OFF")
  find_program(MKOCTFILE mkoctfile)
  find_program(OCTAVE_CLI octave-cli)
  if(MKOCTFILE AND OCTAVE_CLI)
    execute_process(COMMAND ${MKOCTFILE} -p OCTINCLUDEDIR OUTPUT_VARIABLE OCTAVE_INCLUDE_DIR
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE OCTAVE_LIB_DIR
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(OCTAVE_INCLUDE_PARENT ${OCTAVE_INCLUDE_DIR} DIRECTORY)
    if(EXISTS ${OCTAVE_INCLUDE_DIR}/mex.h)
      set(MUSR_WITH_OCTAVE ON)
    endif()
  endif()
  if(want_octave STREQUAL "ON" AND NOT MUSR_WITH_OCTAVE)
    message(FATAL_ERROR "MUSR_OCTAVE is ON, but mkoctfile, octave-cli or Octave's mex.h was not "
                        "found (Debian: octave octave-dev)")
  endif()
endif()

set(MUSR_WITH_MATLAB OFF)
musr_host_wanted(want_matlab "${MUSR_MATLAB}")
if(NOT want_matlab STREQUAL "OFF")
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
  if(Matlab_FOUND)
    set(MUSR_WITH_MATLAB ON)
  elseif(want_matlab STREQUAL "ON")
    message(FATAL_ERROR "MUSR_MATLAB is ON, but no MATLAB was found (set Matlab_ROOT_DIR)")
  endif()
endif()

# The test host's MEX headers, for the C++ tests of code that includes mex.h (run against a
# stand-in of the calls it makes): Octave's, the headers these stand-ins are written and checked
# against; without Octave such tests are left out.
if(MUSR_WITH_OCTAVE)
  add_library(musr_mex_headers INTERFACE)
  target_include_directories(musr_mex_headers SYSTEM INTERFACE ${OCTAVE_INCLUDE_DIR}
                                                               ${OCTAVE_INCLUDE_PARENT})
endif()

# musr_add_mex_library(<name> SOURCES ... [LIBS ...]): code that calls the MEX API. A module that
# names it among its LIBS compiles these sources itself and links the LIBS; with a test host the
# static library <name> is built too, for tests and fuzzers. The current folder is its include
# folder.
function(musr_add_mex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(sources)
  foreach(source ${ARG_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND sources ${source})
  endforeach()
  set_property(GLOBAL PROPERTY MUSR_MEX_LIBRARY_${name}_SOURCES ${sources})
  set_property(GLOBAL PROPERTY MUSR_MEX_LIBRARY_${name}_LIBS ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY MUSR_MEX_LIBRARIES ${name})
  if(TARGET musr_mex_headers)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC musr_mex_headers ${ARG_LIBS})
  endif()
endfunction()

# musr_needs_mex_headers(<var> <libs>...): TRUE when a library in the list is a MEX library or the
# MEX headers themselves.
function(musr_needs_mex_headers var)
  set(${var} FALSE PARENT_SCOPE)
  foreach(lib ${ARGN})
    get_property(is_mex_library GLOBAL PROPERTY MUSR_MEX_LIBRARY_${lib}_SOURCES SET)
    if(is_mex_library OR lib STREQUAL "musr_mex_headers")
      set(${var} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# musr_expand_mex_libraries(<sources_var> <libs_var> <libs>...): the sources of the MEX libraries
# in the list (and in theirs), and the other libraries, for a module that compiles them itself.
function(musr_expand_mex_libraries sources_var libs_var)
  set(sources)
  set(libs)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue lib)
    get_property(is_mex_library GLOBAL PROPERTY MUSR_MEX_LIBRARY_${lib}_SOURCES SET)
    if(is_mex_library)
      get_property(lib_sources GLOBAL PROPERTY MUSR_MEX_LIBRARY_${lib}_SOURCES)
      get_property(lib_libs GLOBAL PROPERTY MUSR_MEX_LIBRARY_${lib}_LIBS)
      list(APPEND sources ${lib_sources})
      list(APPEND queue ${lib_libs})
    else()
      list(APPEND libs ${lib})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES sources)
  list(REMOVE_DUPLICATES libs)
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${libs_var} ${libs} PARENT_SCOPE)
endfunction()

# musr_add_mex(<name> SOURCES ... [LIBS ...]): the module <name> for each host found, with its help
# file <name>.m (from the calling folder) beside it: the Octave module in build/mex/<name>.mex
# (target <name>), the MATLAB one in build/matlab (target <name>_matlab); both are installed with
# the help file into MUSR_INSTALL_DIR.
function(musr_add_mex name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(help ${CMAKE_CURRENT_SOURCE_DIR}/${name}.m)
  if(NOT EXISTS ${help})
    message(FATAL_ERROR "${name}: its help file ${help} is missing")
  endif()
  set_property(GLOBAL APPEND PROPERTY MUSR_MODULES ${name})
  if(MUSR_FUZZ)
    return()
  endif()
  set(sources)
  foreach(source ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/loaders/mexversion.cpp)
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND sources ${source})
  endforeach()
  musr_expand_mex_libraries(lib_sources libs ${ARG_LIBS})
  list(APPEND sources ${lib_sources})
  list(REMOVE_DUPLICATES sources)

  if(MUSR_WITH_OCTAVE)
    add_library(${name} MODULE ${sources})
    target_include_directories(${name} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIR} ${OCTAVE_INCLUDE_PARENT})
    target_link_libraries(${name} PRIVATE ${libs})
    target_link_directories(${name} PRIVATE ${OCTAVE_LIB_DIR})
    target_link_libraries(${name} PRIVATE octinterp octave)
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex"
                          LIBRARY_OUTPUT_DIRECTORY ${MUSR_MEX_DIR})
    configure_file(${help} ${MUSR_MEX_DIR}/${name}.m COPYONLY)
    install(TARGETS ${name} LIBRARY DESTINATION ${MUSR_INSTALL_DIR})
  endif()
  if(MUSR_WITH_MATLAB)
    # Untested here: no MATLAB on the build machines.
    matlab_add_mex(NAME ${name}_matlab MODULE SRC ${sources} OUTPUT_NAME ${name} LINK_TO ${libs})
    set_target_properties(${name}_matlab PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${MUSR_MATLAB_DIR})
    configure_file(${help} ${MUSR_MATLAB_DIR}/${name}.m COPYONLY)
    install(TARGETS ${name}_matlab LIBRARY DESTINATION ${MUSR_INSTALL_DIR})
  endif()
  if(MUSR_WITH_OCTAVE OR MUSR_WITH_MATLAB)
    install(FILES ${help} DESTINATION ${MUSR_INSTALL_DIR})
  endif()
endfunction()

# musr_add_module_program(<name> SOURCES ... [LIBS ...]): a program that a module runs, beside the
# modules in build/mex (and build/matlab) and installed with them into MUSR_INSTALL_DIR.
function(musr_add_module_program name)
  musr_add_tool(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MUSR_MEX_DIR})
  if(MUSR_WITH_MATLAB)
    add_custom_command(TARGET ${name} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${MUSR_MATLAB_DIR})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${MUSR_INSTALL_DIR})
endfunction()

# musr_add_tool(<name> SOURCES ... [LIBS ...]): an executable in build/bin.
function(musr_add_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MUSR_BIN_DIR})
endfunction()

set(MUSR_TEST_ENV "MUSR_MEX_DIR=${MUSR_MEX_DIR}" "MUSR_BIN_DIR=${MUSR_BIN_DIR}"
    "MUSR_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "MUSR_REAL_DATA=${MUSR_REAL_DATA}")
if(MUSR_WITH_OCTAVE)
  list(APPEND MUSR_TEST_ENV "MUSR_OCTAVE_CLI=${OCTAVE_CLI}")
endif()
# Exit status of a test that could not run (its data or a tool is missing); under CI it fails.
set(MUSR_SKIP_RETURN_CODE 77)

if(BUILD_TESTING AND NOT MUSR_FUZZ)
  find_package(GTest REQUIRED)
endif()

# musr_leave_out_test(<name> <reason>): notes a test that this configuration does not build.
function(musr_leave_out_test name reason)
  set_property(GLOBAL APPEND PROPERTY MUSR_TESTS_LEFT_OUT "${name} (${reason})")
endfunction()

# musr_add_gtest(<name> SOURCES ... [LIBS ...]): a GoogleTest program run by CTest.
function(musr_add_gtest name)
  if(NOT BUILD_TESTING OR MUSR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  musr_needs_mex_headers(needs_headers ${ARG_LIBS})
  if(needs_headers AND NOT TARGET musr_mex_headers)
    musr_leave_out_test(${name} "needs MEX headers")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${MUSR_TEST_ENV}" LABELS cpp
                       SKIP_RETURN_CODE ${MUSR_SKIP_RETURN_CODE})
endfunction()

if(MUSR_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE MUSR_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# musr_add_octave_test(<name> <script.m> [PATH <folder>...]): runs the script in octave-cli with
# the modules (build/mex, or the given folders) and the test helpers on the path.
function(musr_add_octave_test name script)
  if(NOT BUILD_TESTING OR MUSR_FUZZ)
    return()
  endif()
  if(NOT MUSR_WITH_OCTAVE)
    musr_leave_out_test(${name} "needs Octave")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "PATH" ${ARGN})
  if(NOT ARG_PATH)
    set(ARG_PATH ${MUSR_MEX_DIR})
  endif()
  set(path_options)
  foreach(folder ${ARG_PATH})
    list(APPEND path_options --path ${folder})
  endforeach()
  get_filename_component(script_path ${script} ABSOLUTE)
  add_test(NAME ${name}
           COMMAND ${OCTAVE_CLI} --no-gui --no-window-system --quiet --no-history
                   ${path_options} --path ${MUSR_OCTAVE_TEST_DIR} ${script_path}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(env ${MUSR_TEST_ENV})
  if(MUSR_SANITIZE)
    # Octave itself is not instrumented: load the runtime first, and ignore its own leaks.
    list(APPEND env "LD_PRELOAD=${MUSR_ASAN_RUNTIME}"
         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1"
         "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS octave
                       SKIP_RETURN_CODE ${MUSR_SKIP_RETURN_CODE}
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
  musr_needs_mex_headers(needs_headers ${ARG_LIBS})
  if(needs_headers AND NOT TARGET musr_mex_headers)
    musr_leave_out_test(${name} "needs MEX headers")
    return()
  endif()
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

# musr_summary(): checks that no module links a MEX library (its code would then be compiled for
# one host only) and says what this configuration builds and leaves out.
function(musr_summary)
  get_property(modules GLOBAL PROPERTY MUSR_MODULES)
  get_property(mex_libraries GLOBAL PROPERTY MUSR_MEX_LIBRARIES)
  foreach(module ${modules})
    foreach(target ${module} ${module}_matlab)
      if(TARGET ${target})
        get_target_property(linked ${target} LINK_LIBRARIES)
        foreach(lib ${mex_libraries})
          if(lib IN_LIST linked)
            message(FATAL_ERROR "${target} links the MEX library ${lib}: name it in LIBS of "
                                "musr_add_mex after its musr_add_mex_library")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  list(JOIN modules " " module_list)
  if(MUSR_FUZZ)
    message(STATUS "musr: fuzz build; modules left out: ${module_list}")
  else()
    if(MUSR_WITH_OCTAVE)
      message(STATUS "musr: Octave modules (build/mex): ${module_list}")
    else()
      message(STATUS "musr: Octave not used (MUSR_OCTAVE=${MUSR_OCTAVE}); Octave modules left "
                     "out: ${module_list}")
    endif()
    if(MUSR_WITH_MATLAB)
      message(STATUS "musr: MATLAB modules (build/matlab): ${module_list}")
    else()
      message(STATUS "musr: MATLAB not used (MUSR_MATLAB=${MUSR_MATLAB}); MATLAB modules left "
                     "out: ${module_list}")
    endif()
  endif()
  get_property(left_out GLOBAL PROPERTY MUSR_TESTS_LEFT_OUT)
  if(left_out)
    list(JOIN left_out ", " left_out_list)
    message(STATUS "musr: tests left out: ${left_out_list}")
  endif()
endfunction()
