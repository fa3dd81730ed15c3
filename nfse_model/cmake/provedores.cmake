# The provider traits, the provider-indexed form tables and the municipality
# sets, generated from the provider catalogue data/provedores.tsv by
# tools/gen_provedores.py (its municipality codes checked against
# data/municipios.csv).
set(_provedores_gerado ${CMAKE_CURRENT_BINARY_DIR}/gen)
set(_provedores_h ${_provedores_gerado}/nfse_model/provedores_tracos.h)
add_custom_command(
  OUTPUT ${_provedores_h}
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_provedores.py
          ${CMAKE_CURRENT_SOURCE_DIR}/data/provedores.tsv ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios.csv
          ${_provedores_gerado}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_provedores.py ${TV_GEN_TABELAS}
          ${CMAKE_CURRENT_SOURCE_DIR}/data/provedores.tsv ${CMAKE_CURRENT_SOURCE_DIR}/data/municipios.csv
  COMMENT "Generating the provider traits"
  VERBATIM)
list(APPEND TV_NFSE_MODEL_GENERATED_SOURCES ${_provedores_h})
list(APPEND TV_NFSE_MODEL_INCLUDE_DIRS ${_provedores_gerado})
