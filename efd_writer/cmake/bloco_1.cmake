# Block 1: record classes, record-creating methods, list writers and line
# builders generated from data/bloco_1_*.tsv (tools/bloco_k_1_gen.py).
set(_bloco_1_gerado ${CMAKE_CURRENT_BINARY_DIR}/gerado_bloco_1)
set(_bloco_1_saidas
  ${_bloco_1_gerado}/efd_writer/bloco_1_records.h
  ${_bloco_1_gerado}/efd_writer/bloco_1_members.inc
  ${_bloco_1_gerado}/efd_writer/bloco_1_gen.cpp)
file(GLOB _bloco_1_dados CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/bloco_1_*.tsv)
add_custom_command(
  OUTPUT ${_bloco_1_saidas}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/bloco_k_1_gen.py 1
          ${CMAKE_CURRENT_SOURCE_DIR}/data ${_bloco_1_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/bloco_k_1_gen.py ${_bloco_1_dados}
  COMMENT "Gerando os registros do bloco 1"
  VERBATIM)
list(APPEND TV_EFD_WRITER_GENERATED_SOURCES ${_bloco_1_gerado}/efd_writer/bloco_1_gen.cpp)
list(APPEND TV_EFD_WRITER_GENERATED_HEADERS
  ${_bloco_1_gerado}/efd_writer/bloco_1_records.h
  ${_bloco_1_gerado}/efd_writer/bloco_1_members.inc)
list(APPEND TV_EFD_WRITER_INCLUDE_DIRS ${_bloco_1_gerado})
