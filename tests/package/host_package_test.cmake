# cmake -DBUILD_DIR=... -DEXAMPLE_DIR=... -DWORK_DIR=... -DVERSION=... -DBUILD_TYPE=... -DCXX=...
#       -DSANITIZE=ON|OFF -P host_package_test.cmake
# What a host sees: the installed files, vekgeom's version, and examples/host built against the
# prefix by find_package and by pkg-config, run without and with a model argument.

function(check condition message)
  if(NOT ${condition})
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

# Runs a command; stops the test unless it exits with `expected`. OUT and ERR get its outputs.
function(run expected)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code STREQUAL "${expected}")
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}\nexited with ${code}, expected ${expected}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

run(0 ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/vekgeom include/vek/exports.h include/vek/kernel.h include/vek/system_helpers.h
             include/vek/version.h lib/libvek_geometry.so lib/libvek_system.so lib/libvek_utils.so
             lib/libvek_step_reader.so lib/libvek_kernel_builders.so
             lib/vekgeom/libvekgeom_mesh_writer.so lib/vekgeom/libvekgeom_renderer.so
             lib/cmake/VEKGeometry/VEKGeometryConfig.cmake lib/cmake/VEKGeometry/VEKGeometryConfigVersion.cmake
             lib/pkgconfig/vek-geometry.pc)
  check("EXISTS;${prefix}/${file}" "the package lacks ${file}")
endforeach()

run(0 ${prefix}/bin/vekgeom --version)
check("OUT;STREQUAL;vekgeom ${VERSION}\n" "vekgeom --version printed '${OUT}', not 'vekgeom ${VERSION}'")

# The host is compiled as the libraries were: a sanitizer build needs its runtime in the program.
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined -fno-sanitize-recover=all")
endif()

run(0 ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run(0 ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

run(0 ${WORK_DIR}/build/vek_host_example)
check("OUT;MATCHES;vek geometry ${VERSION}, model sample .*: 2 bodies\n" "unexpected output:\n${OUT}")
string(REGEX MATCH "enumerated: 1 records, ([0-9]+) triangles" total "${OUT}")
check("CMAKE_MATCH_1;GREATER;0" "no triangles:\n${OUT}")
run(1 ${WORK_DIR}/build/vek_host_example ${WORK_DIR}/missing.step)
check("ERR;MATCHES;^vek_host_example: [^\n]*missing.step[^\n]*\n$" "not one line naming the file:\n${ERR}")

# The same host through pkg-config.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(0 ${PKG_CONFIG} --modversion vek-geometry)
check("OUT;STREQUAL;${VERSION}\n" "pkg-config gives version '${OUT}'")
run(0 ${PKG_CONFIG} --cflags --libs vek-geometry)
separate_arguments(pkg_flags UNIX_COMMAND "${OUT}")
separate_arguments(sanitizer_flags UNIX_COMMAND "${flags}")
run(0 ${CXX} -std=c++17 ${sanitizer_flags} ${EXAMPLE_DIR}/main.cpp ${pkg_flags} -o ${WORK_DIR}/pkg_config_host)
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
run(0 ${WORK_DIR}/pkg_config_host)
check("OUT;MATCHES;: 2 bodies\n" "unexpected output:\n${OUT}")

file(REMOVE_RECURSE ${WORK_DIR})
