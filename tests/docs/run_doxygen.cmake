# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P run_doxygen.cmake
# Builds the API reference with docs/Doxyfile into WORK_DIR and removes it again; fails on any
# warning, a public member without documentation among them.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/Doxyfile "@INCLUDE = ${SOURCE_DIR}/docs/Doxyfile\nOUTPUT_DIRECTORY = ${WORK_DIR}/api\n")
execute_process(COMMAND doxygen ${WORK_DIR}/Doxyfile WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "doxygen exited with ${code}:\n${out}\n${err}")
endif()
