# Regenerates the block C code into OUT and compares it with the committed files.
# Usage: cmake -DPY=<python> -DSRC=<efd_writer dir> -DOUT=<dir> -P bloco_c_check.cmake
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PY} ${SRC}/tools/gen_bloco_c.py ${SRC} ${OUT} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "generator failed")
endif()
foreach(f bloco_c_records.h bloco_c_members.inc bloco_c_gen.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SRC}/${f} ${OUT}/${f} RESULT_VARIABLE d)
  if(NOT d EQUAL 0)
    message(FATAL_ERROR "${f} is older than efd_writer/data/bloco_c_*.tsv: run tools/gen_bloco_c.py")
  endif()
endforeach()
