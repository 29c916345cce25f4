# nexgrab: the loader gateway, and the NeXus reader on Debian's libNeXus in the reader program
# nexgrab_reader beside the module, so that libNeXus never runs in the host's process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NEXUS REQUIRED IMPORTED_TARGET nexus)
# The HDF5 that libNeXus is built on: asked about HDF5 texts before libNeXus reads them.
pkg_check_modules(NXHDF5 REQUIRED IMPORTED_TARGET hdf5)

musr_add_mex_library(musr_nexus SOURCES getnexusdata.cpp
                     LIBS musr_loader_common PkgConfig::NEXUS PkgConfig::NXHDF5)

# What passes between the module and the reader program, and the program's request loop.
add_library(musr_nexus_reply STATIC nexus_reply.cpp)
target_link_libraries(musr_nexus_reply PUBLIC musr_loader_common)
add_library(musr_nexus_server STATIC nexus_server.cpp)
target_link_libraries(musr_nexus_server PUBLIC musr_nexus_reply)

musr_add_mex(nexgrab SOURCES ${MUSR_LOADER_GATEWAY} nxsdef.cpp nexus_isolated.cpp
             LIBS musr_nexus_reply ${CMAKE_DL_LIBS})
# The reader program, beside the modules where nexgrab looks for it. Its reader code prints through
# mexPrintf, which the program defines itself: compiled here against whichever host's MEX headers
# the build has.
if(TARGET nexgrab OR TARGET nexgrab_matlab)
  musr_expand_mex_libraries(reader_sources reader_libs musr_nexus musr_printed_text)
  musr_add_module_program(nexgrab_reader SOURCES nexgrab_reader.cpp ${reader_sources}
                          LIBS musr_nexus_server ${reader_libs})
  target_include_directories(nexgrab_reader PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(TARGET musr_mex_headers)
    target_link_libraries(nexgrab_reader PRIVATE musr_mex_headers)
  else()
    target_include_directories(nexgrab_reader SYSTEM PRIVATE ${Matlab_INCLUDE_DIRS})
  endif()
  # Symbols bound once at start, not again in every process forked for a read.
  target_link_options(nexgrab_reader PRIVATE -Wl,-z,now)
  foreach(module nexgrab nexgrab_matlab)
    if(TARGET ${module})
      add_dependencies(${module} nexgrab_reader)
    endif()
  endforeach()
endif()

# The benchmark's measure of the isolation: the reader in process and in the reader program.
if(TARGET musr_nexus)
  musr_add_tool(nexus_bench_isolation
                SOURCES ${CMAKE_SOURCE_DIR}/bench/nexus_bench_isolation.cpp nexus_isolated.cpp
                LIBS musr_nexus musr_nexus_reply musr_printed_text ${CMAKE_DL_LIBS})
endif()

musr_add_gtest(nexus_reader_test SOURCES tests/nexus_reader_test.cpp
               LIBS musr_nexus musr_nexus_fixtures musr_printed_text)
musr_add_octave_test(nexgrab_octave ${CMAKE_CURRENT_SOURCE_DIR}/tests/nexus_nexgrab_test.m)
musr_add_gtest(nexus_reply_test SOURCES tests/nexus_reply_test.cpp LIBS musr_nexus_reply)
# A stand-in reader program that crashes, hangs or answers unsoundly, for the module's side.
musr_add_tool(nexus_fake_reader SOURCES tests/nexus_fake_reader.cpp LIBS musr_nexus_server)
musr_add_octave_test(nexgrab_child_octave ${CMAKE_CURRENT_SOURCE_DIR}/tests/nexus_child_test.m)
musr_add_octave_test(nexgrab_real_octave ${CMAKE_CURRENT_SOURCE_DIR}/tests/nexus_real_test.m)
if(MUSR_SANITIZE AND TEST nexus_reader_test)
  set_property(TEST nexus_reader_test APPEND PROPERTY ENVIRONMENT
               "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/nexus_lsan.supp")
endif()
