# Blocks D and E: record classes, counters and line builders generated from
# data/bloco_d_records.tsv and data/bloco_e_records.tsv by tools/gen_bloco_d_bloco_e.py.
set(_bloco_de_gen ${CMAKE_CURRENT_BINARY_DIR}/gen/efd_writer)
set(_bloco_de_fontes ${_bloco_de_gen}/bloco_d_linhas.cpp ${_bloco_de_gen}/bloco_e_linhas.cpp)
set(_bloco_de_cabecalhos ${_bloco_de_gen}/bloco_d_frete.inc)
foreach(_b d e)
  list(APPEND _bloco_de_cabecalhos ${_bloco_de_gen}/bloco_${_b}_registros.h
       ${_bloco_de_gen}/bloco_${_b}_contadores.inc ${_bloco_de_gen}/bloco_${_b}_linhas.h)
endforeach()
add_custom_command(
  OUTPUT ${_bloco_de_fontes} ${_bloco_de_cabecalhos}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_bloco_de_gen}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_bloco_d_bloco_e.py
          ${CMAKE_CURRENT_SOURCE_DIR}/data ${_bloco_de_gen}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_bloco_d_bloco_e.py
          ${CMAKE_CURRENT_SOURCE_DIR}/data/bloco_d_records.tsv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/bloco_e_records.tsv
  COMMENT "Gerando os registros dos blocos D e E"
  VERBATIM)
list(APPEND TV_EFD_WRITER_GENERATED_SOURCES ${_bloco_de_fontes})
list(APPEND TV_EFD_WRITER_GENERATED_HEADERS ${_bloco_de_cabecalhos})
list(APPEND TV_EFD_WRITER_INCLUDE_DIRS ${CMAKE_CURRENT_BINARY_DIR}/gen)
