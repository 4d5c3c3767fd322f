# Helpers that every folder uses to declare its tests, fuzz targets and benchmarks.

# kestrin_test(<name> LABEL <unit|peer|lab|gui> SOURCES ... LIBS ... [TIMEOUT s])
# One GoogleTest executable per source folder, registered with CTest under one label.
function(kestrin_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "kestrin_test(${name}): LABEL is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KESTRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTRIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  # Tests that start daemons (agents, Samba, DNS, whole namespaces of hosts) run one per label at a
  # time: many of them at once load the machine until a daemon misses a test's deadline. Unit and
  # window tests still run beside them.
  if(T_LABEL STREQUAL "peer" OR T_LABEL STREQUAL "lab")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK kestrin_${T_LABEL}_daemons)
  endif()
endfunction()

# kestrin_fuzz_target(<name> SOURCES ... LIBS ...)
# A libFuzzer target; its seed corpus lives in tests/fuzz/corpus/<name>.
function(kestrin_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KESTRIN_FUZZ_TARGETS ${name})
endfunction()

# kestrin_bench(<name> SOURCES ... LIBS ...)
function(kestrin_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KESTRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTRIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# kestrin_string_table(<name> TSV <file>)
# Turns a string table (id TAB text, UTF-8) into the sorted C++ table kProgramStrings, as the
# OBJECT library <name>. Link it into an executable directly (see common/res_string.h). The
# generator refuses duplicate ids, bad escapes and malformed UTF-8, and so stops the build.
function(kestrin_string_table name)
  cmake_parse_arguments(S "" "TSV" "" ${ARGN})
  get_filename_component(tsv ${S_TSV} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND string_table_gen ${tsv} ${out}
    DEPENDS string_table_gen ${tsv}
    COMMENT "Generating string table ${name}"
    VERBATIM)
  add_library(${name} OBJECT ${out})
  target_link_libraries(${name} PUBLIC kestrin_common)
endfunction()
