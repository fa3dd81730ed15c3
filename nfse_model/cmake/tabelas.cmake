# The municipality names, the IBGE/SIAFI correspondence and the service-list
# descriptions, generated from data/ by tools/gen_tabelas.py: the tables
# of each lookup (nfse_municipios, nfse_siafi, nfse_servicos) are its
# generated part, <lookup>_gen.cpp.
set(_tabelas_gerado ${CMAKE_CURRENT_BINARY_DIR}/gen)
set(_tabelas_municipios
  ${_tabelas_gerado}/nfse_municipios_gen.cpp
  ${_tabelas_gerado}/nfse_siafi_gen.cpp)
add_custom_command(
  OUTPUT ${_tabelas_municipios}
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_tabelas.py municipios
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios.csv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios_legados.tsv ${_tabelas_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_tabelas.py ${TV_GEN_TABELAS}
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios.csv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios_legados.tsv
  COMMENT "Gerando as tabelas de municípios"
  VERBATIM)
add_custom_command(
  OUTPUT ${_tabelas_gerado}/nfse_servicos_gen.cpp
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_tabelas.py servicos
          ${CMAKE_CURRENT_SOURCE_DIR}/data/lista_servicos.csv ${_tabelas_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_tabelas.py ${TV_GEN_TABELAS}
          ${CMAKE_CURRENT_SOURCE_DIR}/data/lista_servicos.csv
  COMMENT "Gerando a tabela da lista de serviços"
  VERBATIM)
list(APPEND TV_NFSE_MODEL_GENERATED_SOURCES ${_tabelas_municipios}
  ${_tabelas_gerado}/nfse_servicos_gen.cpp)
