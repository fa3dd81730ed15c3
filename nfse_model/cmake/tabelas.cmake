# The municipality names, the IBGE/SIAFI correspondence and the service-list
# descriptions, generated from data/ by tools/gerar_tabelas.py; each big
# table is a translation unit of its own.
set(_tabelas_gerado ${CMAKE_CURRENT_BINARY_DIR}/gerado_tabelas)
set(_tabelas_municipios
  ${_tabelas_gerado}/nfse_municipios_tabela.cpp
  ${_tabelas_gerado}/nfse_siafi_tabela.cpp
  ${_tabelas_gerado}/nfse_siafi_reversa_tabela.cpp)
add_custom_command(
  OUTPUT ${_tabelas_municipios}
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gerar_tabelas.py municipios
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios.csv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios_legados.tsv ${_tabelas_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gerar_tabelas.py ${TV_GEN_TABELAS}
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios.csv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios_legados.tsv
  COMMENT "Gerando as tabelas de municípios"
  VERBATIM)
add_custom_command(
  OUTPUT ${_tabelas_gerado}/nfse_servicos_tabela.cpp
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gerar_tabelas.py servicos
          ${CMAKE_CURRENT_SOURCE_DIR}/data/lista_servicos.csv ${_tabelas_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gerar_tabelas.py ${TV_GEN_TABELAS}
          ${CMAKE_CURRENT_SOURCE_DIR}/data/lista_servicos.csv
  COMMENT "Gerando a tabela da lista de serviços"
  VERBATIM)
list(APPEND TV_NFSE_MODEL_GENERATED_SOURCES ${_tabelas_municipios}
  ${_tabelas_gerado}/nfse_servicos_tabela.cpp)
