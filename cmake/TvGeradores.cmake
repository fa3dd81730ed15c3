# The generators (a folder's tools/gen_*.py) read their tables and write
# their outputs through one module, tools/tabelas_tsv.py. A custom command
# runs a generator as
#   COMMAND ${TV_GEN_PYTHON} <script> <arguments>
#   DEPENDS <script> ${TV_GEN_TABELAS} <its tables>
# which puts that module on the generator's path (and keeps the source tree
# free of byte-code caches).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TV_GEN_TABELAS ${PROJECT_SOURCE_DIR}/tools/tabelas_tsv.py)
set(TV_GEN_PYTHONPATH ${PROJECT_SOURCE_DIR}/tools)
set(TV_GEN_PYTHON ${CMAKE_COMMAND} -E env PYTHONPATH=${TV_GEN_PYTHONPATH} PYTHONDONTWRITEBYTECODE=1
    ${Python3_EXECUTABLE})
