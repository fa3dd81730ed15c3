# The NFS-e enumerations, code tables and record classes, generated from
# data/ by tools/gen_nfse_model.py.
set(_tipos_gerado ${CMAKE_CURRENT_BINARY_DIR}/gen)
set(_tipos_saidas
  ${_tipos_gerado}/nfse_model/nfse_tipos.h
  ${_tipos_gerado}/nfse_model/nfse_conversao_gen.h
  ${_tipos_gerado}/nfse_model/nfse_conversao_gen.cpp
  ${_tipos_gerado}/nfse_model/nfse_classes.h
  ${_tipos_gerado}/nfse_model/nfse_classes.cpp)
set(_tipos_dados nfse_enumeracoes provedores nfse_operacoes nfse_tabelas nfse_conversoes
  nfse_classes nfse_colecoes)
list(TRANSFORM _tipos_dados PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/data/)
list(TRANSFORM _tipos_dados APPEND .tsv)
add_custom_command(
  OUTPUT ${_tipos_saidas}
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_nfse_model.py
          ${CMAKE_CURRENT_SOURCE_DIR}/data ${_tipos_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_nfse_model.py
          ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_provedores.py ${TV_GEN_TABELAS} ${_tipos_dados}
  COMMENT "Generating the NFS-e enumerations, code tables and record classes"
  VERBATIM)
list(APPEND TV_NFSE_MODEL_GENERATED_SOURCES ${_tipos_saidas})
list(APPEND TV_NFSE_MODEL_INCLUDE_DIRS ${_tipos_gerado})
# The record's lists and the code lookups rest on the DFe foundation.
list(APPEND TV_NFSE_MODEL_LIBS tv_dfe)
# The answer-cleaning tests check their output with xmllint, started through
# the process layer.
list(APPEND TV_NFSE_MODEL_TEST_LIBS tv_platform_process)
