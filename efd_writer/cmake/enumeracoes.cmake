# Enumerations, code conversions, the 9900 entry order and the municipality
# code ranges, generated from data/.
set(_efd_gerado ${CMAKE_CURRENT_BINARY_DIR}/gen)
set(_efd_enum_saidas
  ${_efd_gerado}/efd_writer/zava_efd_blocos_enums.h
  ${_efd_gerado}/efd_writer/zava_efd_blocos_enums.cpp
  ${_efd_gerado}/efd_writer/zava_ordem_9900.cpp
  ${_efd_gerado}/efd_writer/zava_municipios_dados.cpp)
add_custom_command(
  OUTPUT ${_efd_enum_saidas}
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_enumeracoes.py
          ${CMAKE_CURRENT_SOURCE_DIR}/data ${_efd_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_enumeracoes.py ${TV_GEN_TABELAS}
          ${CMAKE_CURRENT_SOURCE_DIR}/data/enumeracoes.tsv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/conversoes_texto.tsv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/conversoes_valor.tsv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/ordem_9900.tsv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios.tsv
  COMMENT "Gerando as enumeracoes do EFD"
  VERBATIM)
list(APPEND TV_EFD_WRITER_GENERATED_SOURCES
  ${_efd_gerado}/efd_writer/zava_efd_blocos_enums.cpp
  ${_efd_gerado}/efd_writer/zava_ordem_9900.cpp
  ${_efd_gerado}/efd_writer/zava_municipios_dados.cpp)
list(APPEND TV_EFD_WRITER_GENERATED_HEADERS ${_efd_gerado}/efd_writer/zava_efd_blocos_enums.h)
list(APPEND TV_EFD_WRITER_INCLUDE_DIRS ${_efd_gerado})
