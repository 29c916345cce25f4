# nexgrab: the loader gateway with the NeXus reader, on Debian's libNeXus.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NEXUS REQUIRED IMPORTED_TARGET nexus)
# The HDF5 that libNeXus is built on: asked about HDF5 texts before libNeXus reads them.
pkg_check_modules(NXHDF5 REQUIRED IMPORTED_TARGET hdf5)

musr_add_mex_library(musr_nexus SOURCES getnexusdata.cpp
                     LIBS musr_loader_common PkgConfig::NEXUS PkgConfig::NXHDF5)

musr_add_mex(nexgrab SOURCES ${MUSR_LOADER_GATEWAY} nxsdef.cpp LIBS musr_nexus)

musr_add_gtest(nexus_reader_test SOURCES tests/nexus_reader_test.cpp
               LIBS musr_nexus musr_nexus_fixtures musr_mex_stub)
musr_add_octave_test(nexgrab_octave ${CMAKE_CURRENT_SOURCE_DIR}/tests/nexus_nexgrab_test.m)
musr_add_octave_test(nexgrab_real_octave ${CMAKE_CURRENT_SOURCE_DIR}/tests/nexus_real_test.m)
if(MUSR_SANITIZE AND TEST nexus_reader_test)
  set_property(TEST nexus_reader_test APPEND PROPERTY ENVIRONMENT
               "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/nexus_lsan.supp")
endif()
