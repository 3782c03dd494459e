# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DBUILD_TYPE=... -DCXX=... -DSANITIZE=ON|OFF
#       -P readme_snippet_test.cmake
# The README's C++ snippet, taken from README.md as it stands, is built against the installed
# package (as tests/package builds examples/host) and run on a small assembly made with the library.

function(check condition message)
  if(NOT ${condition})
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

# Runs a command in WORK_DIR; stops the test unless it exits with `expected`. OUT gets its output.
function(run expected)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT code STREQUAL "${expected}")
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}\nexited with ${code}, expected ${expected}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/snippet)
run(0 ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The first ```cpp block of the README, byte for byte.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "```cpp\n" start)
check("start;GREATER;-1" "README.md has no ```cpp block")
math(EXPR start "${start} + 7")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "```\n" length)
check("length;GREATER;-1" "the README's ```cpp block does not end")
string(SUBSTRING "${rest}" 0 ${length} snippet)
file(WRITE ${WORK_DIR}/snippet/main.cpp "${snippet}")
configure_file(${SOURCE_DIR}/scripts/make_doc_assembly.cpp ${WORK_DIR}/snippet/make_doc_assembly.cpp COPYONLY)
# The STEP writer keeps blocks of its own for the life of the process: in a sanitizer build the
# program that writes the assembly gets the leak checker's defaults of the project's own programs.
if(SANITIZE)
  configure_file(${SOURCE_DIR}/system/sanitizer_defaults.cpp ${WORK_DIR}/snippet/sanitizer_defaults.cpp COPYONLY)
endif()
file(WRITE ${WORK_DIR}/snippet/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.20)
project(readme_snippet LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(VEKGeometry CONFIG REQUIRED)
add_executable(readme_snippet main.cpp)
add_executable(make_doc_assembly make_doc_assembly.cpp)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/sanitizer_defaults.cpp)
  target_sources(make_doc_assembly PRIVATE sanitizer_defaults.cpp)
endif()
foreach(program readme_snippet make_doc_assembly)
  target_link_libraries(${program} PRIVATE VEK::geometry VEK::system VEK::utils)
  target_compile_options(${program} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endforeach()
]=])

set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined -fno-sanitize-recover=all")
endif()
run(0 ${CMAKE_COMMAND} -S ${WORK_DIR}/snippet -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run(0 ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

# The snippet reads part.step and writes part.vekdb in its working directory.
run(0 ${WORK_DIR}/build/make_doc_assembly part.step)
run(0 ${WORK_DIR}/build/readme_snippet)
check("OUT;STREQUAL;1 geometry record(s) in part.vekdb\n" "the snippet printed '${OUT}'")
run(0 ${prefix}/bin/vekgeom info part.vekdb --json)
check("OUT;MATCHES;\"geometries\"" "vekgeom info does not read the snippet's database:\n${OUT}")

file(REMOVE_RECURSE ${WORK_DIR})
