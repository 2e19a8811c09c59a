# Tests against a real PostgreSQL server.  pg.server-start makes a fresh
# throw-away cluster before the first test that needs it and pg.server-stop
# removes it after the last one, also when tests fail; on a machine without
# the server packages the start is skipped and so are the tests that use it.
# The tests find the server through the files in ${pg_state}
# (see tests/pg/pg-server.sh), named by DOCWEAVE_PG_STATE.
set(pg_state ${CMAKE_CURRENT_BINARY_DIR}/pg-server)
set(pg_script ${CMAKE_CURRENT_SOURCE_DIR}/pg/pg-server.sh)
set(pg_env "DOCWEAVE_PG_STATE=${pg_state}")

add_test(NAME pg.server-start COMMAND bash ${pg_script} start ${pg_state})
set_tests_properties(pg.server-start PROPERTIES
  FIXTURES_SETUP docweave_pg SKIP_RETURN_CODE 77 TIMEOUT 180)
add_test(NAME pg.server-stop COMMAND bash ${pg_script} stop ${pg_state})
set_tests_properties(pg.server-stop PROPERTIES FIXTURES_CLEANUP docweave_pg TIMEOUT 120)

# Unit tests tests/pgsql-*-test.cpp (left out of the generic loop).
file(GLOB pg_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pgsql-*-test.cpp)
foreach(source ${pg_unit_tests})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE dwfull GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    DOCWEAVE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES FIXTURES_REQUIRED docweave_pg ENVIRONMENT "${pg_env}")
endforeach()

# End-to-end cases tests/e2e/cases/pg-*: the generic loop has added them.
file(GLOB pg_cases LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/cases/pg-*)
foreach(dir ${pg_cases})
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    set_tests_properties(e2e.${name} PROPERTIES
      FIXTURES_REQUIRED docweave_pg ENVIRONMENT "${pg_env}")
  endif()
endforeach()
