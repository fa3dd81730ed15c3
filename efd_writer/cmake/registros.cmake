# The records of every block but 9: their classes, line builders, counters,
# record-creating methods, list writers, code tables and messages, generated
# from data/registros.tsv by tools/gen_registros.py.
set(_registros_gen ${CMAKE_CURRENT_BINARY_DIR}/gen/efd_writer)
set(_registros_fontes ${_registros_gen}/bloco_c_gen.cpp ${_registros_gen}/bloco_k_gen.cpp ${_registros_gen}/bloco_1_gen.cpp)
list(APPEND _registros_fontes ${_registros_gen}/bloco_d_linhas.cpp ${_registros_gen}/bloco_e_linhas.cpp)
set(_registros_cabecalhos ${_registros_gen}/bloco_d_frete.inc)
foreach(_b d e)
  list(APPEND _registros_cabecalhos ${_registros_gen}/bloco_${_b}_registros.h
       ${_registros_gen}/bloco_${_b}_contadores.inc ${_registros_gen}/bloco_${_b}_linhas.h)
endforeach()
foreach(_b 0 b g h)
  list(APPEND _registros_cabecalhos ${_registros_gen}/bloco_${_b}_registros.h
       ${_registros_gen}/bloco_${_b}_linhas.inc ${_registros_gen}/bloco_${_b}_linhas_decl.inc)
endforeach()
foreach(_b 0 g h)
  list(APPEND _registros_cabecalhos ${_registros_gen}/bloco_${_b}_mensagens.inc)
endforeach()
foreach(_b c k 1)
  list(APPEND _registros_cabecalhos ${_registros_gen}/bloco_${_b}_registros.h
       ${_registros_gen}/bloco_${_b}_members.inc)
endforeach()
add_custom_command(
  OUTPUT ${_registros_fontes} ${_registros_cabecalhos}
  COMMAND ${TV_GEN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_registros.py
          ${CMAKE_CURRENT_SOURCE_DIR}/data ${CMAKE_CURRENT_BINARY_DIR}/gen
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_registros.py ${TV_GEN_TABELAS}
          ${CMAKE_CURRENT_SOURCE_DIR}/data/registros.tsv
          ${CMAKE_CURRENT_SOURCE_DIR}/data/enumeracoes.tsv
  COMMENT "Gerando os registros do EFD"
  VERBATIM)
list(APPEND TV_EFD_WRITER_GENERATED_SOURCES ${_registros_fontes})
list(APPEND TV_EFD_WRITER_GENERATED_HEADERS ${_registros_cabecalhos})
list(APPEND TV_EFD_WRITER_INCLUDE_DIRS ${CMAKE_CURRENT_BINARY_DIR}/gen)
