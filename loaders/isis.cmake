# rawgrab: the loader gateway with the ISIS raw reader.
musr_add_mex_library(musr_isis SOURCES getisisdata.cpp LIBS musr_record_file)

musr_add_mex(rawgrab SOURCES ${MUSR_LOADER_GATEWAY} mcsdef.cpp LIBS musr_isis)

musr_add_gtest(isis_reader_test SOURCES tests/isis_reader_test.cpp
               LIBS musr_isis musr_isis_fixtures musr_printed_text)
musr_add_octave_test(rawgrab_octave ${CMAKE_CURRENT_SOURCE_DIR}/tests/isis_rawgrab_test.m)
musr_add_fuzzer(isis_fuzz SOURCES tests/isis_fuzz.cpp LIBS musr_isis musr_printed_text
                SEED_SCRIPT tests/isis_seeds.sh)
