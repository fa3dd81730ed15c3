# Block K: record classes, record-creating methods, list writers and line
# builders generated from data/bloco_k_*.tsv (tools/bloco_k_1_gen.py).
set(_bloco_k_gerado ${CMAKE_CURRENT_BINARY_DIR}/gerado_bloco_k)
set(_bloco_k_saidas
  ${_bloco_k_gerado}/efd_writer/bloco_k_records.h
  ${_bloco_k_gerado}/efd_writer/bloco_k_members.inc
  ${_bloco_k_gerado}/efd_writer/bloco_k_gen.cpp)
file(GLOB _bloco_k_dados CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/bloco_k_*.tsv)
add_custom_command(
  OUTPUT ${_bloco_k_saidas}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/bloco_k_1_gen.py K
          ${CMAKE_CURRENT_SOURCE_DIR}/data ${_bloco_k_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/bloco_k_1_gen.py ${_bloco_k_dados}
  COMMENT "Gerando os registros do bloco K"
  VERBATIM)
list(APPEND TV_EFD_WRITER_GENERATED_SOURCES ${_bloco_k_gerado}/efd_writer/bloco_k_gen.cpp)
list(APPEND TV_EFD_WRITER_GENERATED_HEADERS
  ${_bloco_k_gerado}/efd_writer/bloco_k_records.h
  ${_bloco_k_gerado}/efd_writer/bloco_k_members.inc)
list(APPEND TV_EFD_WRITER_INCLUDE_DIRS ${_bloco_k_gerado})
