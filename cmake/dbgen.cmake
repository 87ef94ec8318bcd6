# Generated database bindings.
#
# tools/dbgen turns every description under schema/ into headers
# (<build>/include/Db/...), one source per binding (<build>/dbgen/src/...),
# the schema compiled into the library (<build>/dbgen/src/ZqSchema.cpp) and
# the SQLite DDL for reading (<build>/dbgen/schema.sql). The list of outputs is taken from
# the generator at configure time; adding or removing a description re-runs
# configure (CONFIGURE_DEPENDS), editing one re-runs only the generator.
#
# Sets for the top-level CMakeLists:
#   ZQ_GENERATED_SOURCES  generated .cpp files, compiled into zqmmdb
#   ZQ_GENERATED_TARGET   target that runs the generator
#   ZQ_GENERATED_DDL      path of the generated schema.sql
# and, once every target exists, links the test-only bindings of
# tests/core/bindings/schema into test_bindings.

set(ZQ_DBGEN_SCRIPT ${PROJECT_SOURCE_DIR}/tools/dbgen/dbgen.py)
set(ZQ_DBGEN_SCHEMA ${PROJECT_SOURCE_DIR}/schema)
set(ZQ_GENERATED_DDL ${PROJECT_BINARY_DIR}/dbgen/schema.sql)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZQ_DBGEN_SCRIPT})

# Runs the generator for one schema directory. Outputs go to <out>; the
# variable named by <outputs_var> receives every output file.
function(zq_dbgen_outputs schema out outputs_var)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${ZQ_DBGEN_SCRIPT} --schema ${schema} --out ${out} --list-outputs --prune ${ARGN}
    OUTPUT_VARIABLE listed
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Database descriptions under ${schema} are not valid:\n${errors}")
  endif()
  string(STRIP "${listed}" listed)
  string(REPLACE "\n" ";" listed "${listed}")
  set(${outputs_var} ${listed} PARENT_SCOPE)
endfunction()

# --- The system's bindings --------------------------------------------------
file(GLOB_RECURSE ZQ_DBGEN_DESCRIPTIONS CONFIGURE_DEPENDS ${ZQ_DBGEN_SCHEMA}/*.toml)
zq_dbgen_outputs(${ZQ_DBGEN_SCHEMA} ${PROJECT_BINARY_DIR} ZQ_DBGEN_OUTPUTS)

set(ZQ_GENERATED_SOURCES ${ZQ_DBGEN_OUTPUTS})
list(FILTER ZQ_GENERATED_SOURCES INCLUDE REGEX "\\.cpp$")
add_custom_command(
  OUTPUT ${ZQ_DBGEN_OUTPUTS}
  COMMAND ${Python3_EXECUTABLE} ${ZQ_DBGEN_SCRIPT} --schema ${ZQ_DBGEN_SCHEMA} --out ${PROJECT_BINARY_DIR}
  DEPENDS ${ZQ_DBGEN_SCRIPT} ${ZQ_DBGEN_DESCRIPTIONS}
  COMMENT "Generating database bindings and DDL"
  VERBATIM)
add_custom_target(zq_dbgen DEPENDS ${ZQ_DBGEN_OUTPUTS})
set(ZQ_GENERATED_TARGET zq_dbgen)

# --- Test-only bindings (tests/core/bindings/schema) ------------------------------
set(ZQ_DBGEN_TEST_SCHEMA ${PROJECT_SOURCE_DIR}/tests/core/bindings/schema)
if(ZQ_BUILD_TESTS AND IS_DIRECTORY ${ZQ_DBGEN_TEST_SCHEMA})
  set(ZQ_DBGEN_TEST_OUT ${PROJECT_BINARY_DIR}/dbgen-test)
  file(GLOB_RECURSE ZQ_DBGEN_TEST_DESCRIPTIONS CONFIGURE_DEPENDS ${ZQ_DBGEN_TEST_SCHEMA}/*.toml)
  zq_dbgen_outputs(${ZQ_DBGEN_TEST_SCHEMA} ${ZQ_DBGEN_TEST_OUT} ZQ_DBGEN_TEST_OUTPUTS --bindings-only)
  set(ZQ_DBGEN_TEST_SOURCES ${ZQ_DBGEN_TEST_OUTPUTS})
  list(FILTER ZQ_DBGEN_TEST_SOURCES INCLUDE REGEX "\\.cpp$")
  add_custom_command(
    OUTPUT ${ZQ_DBGEN_TEST_OUTPUTS}
    COMMAND ${Python3_EXECUTABLE} ${ZQ_DBGEN_SCRIPT} --schema ${ZQ_DBGEN_TEST_SCHEMA}
            --out ${ZQ_DBGEN_TEST_OUT} --bindings-only
    DEPENDS ${ZQ_DBGEN_SCRIPT} ${ZQ_DBGEN_TEST_DESCRIPTIONS}
    COMMENT "Generating test-only database bindings"
    VERBATIM)
  if(ZQ_DBGEN_TEST_SOURCES)
    add_library(zq_dbgen_test STATIC ${ZQ_DBGEN_TEST_SOURCES})
    target_include_directories(zq_dbgen_test PUBLIC ${ZQ_DBGEN_TEST_OUT}/include)
    # The library's headers (tests/CMakeLists.txt, defined after this file
    # is included; the link is resolved when the project is generated).
    target_link_libraries(zq_dbgen_test PUBLIC zq_library_headers)
    add_dependencies(zq_dbgen_test zq_dbgen)
  endif()
endif()

# --- Once every target exists -------------------------------------------------
function(zq_dbgen_attach)
  if(TARGET test_bindings)
    add_dependencies(test_bindings zq_dbgen)
    if(TARGET zq_dbgen_test)
      target_link_libraries(test_bindings PRIVATE zq_dbgen_test)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zq_dbgen_attach)
