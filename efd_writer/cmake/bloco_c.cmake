# Block C: the record classes and writers are generated from data/bloco_c_*.tsv
# by tools/gen_bloco_c.py and committed; this test fails when they fall behind the data.
if(TV_TESTS)
  add_test(NAME bloco_c_generated_code_is_current
           COMMAND ${CMAKE_COMMAND} -DPY=${Python3_EXECUTABLE} -DSRC=${CMAKE_CURRENT_SOURCE_DIR}
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/bloco_c_gerado -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/bloco_c_check.cmake)
endif()
