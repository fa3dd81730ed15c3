# Blocks 0, G, H and B: their record classes and line builders are generated
# from data/bloco_{0,g,h,b}_*.tsv by tools/bloco_0ghb_gen.py and committed.
# This test fails when the committed files no longer match the data.
if(TV_TESTS)
  add_test(NAME efd_blocos_0ghb_gerados_em_dia
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/bloco_0ghb_gen.py
                   ${CMAKE_CURRENT_SOURCE_DIR}/data ${CMAKE_CURRENT_SOURCE_DIR} --check)
endif()
