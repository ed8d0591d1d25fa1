# An object module: routines built alone into one relocatable object file
# <name>.o in the folder's build directory, installed into lib/. No program
# of the suite links it; its tests link that file (target property
# OBJECT_MODULE_FILE of the OBJECT library <name>, built by <name>_module).
#
#   add_object_module(name SOURCES src... [HEADERS h...] [INCLUDES dir...] [DROP routine...])
#
# HEADERS declare the module's routines and what the linking program
# supplies; they are installed into include/ beside the headers they share
# (rt/array.h, mod_plot.h, linepr.h, extrct.h; plot/CMakeLists.txt).
#
# DROP names routines (demangled, without arguments) that a shared source
# defines but the module must not hold: the sources are then compiled with
# one section per function, and the partial link keeps only what the
# remaining routines reach.
include_guard(GLOBAL)

find_program(OBJMOD_LD NAMES ld REQUIRED)
find_program(OBJMOD_NM NAMES nm REQUIRED)
set(OBJMOD_LINK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/object_module_link.cmake CACHE INTERNAL "")

function(add_object_module name)
  cmake_parse_arguments(OM "" "" "SOURCES;HEADERS;INCLUDES;DROP" ${ARGN})
  add_library(${name} OBJECT ${OM_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${OM_INCLUDES}
                             ${PROJECT_SOURCE_DIR}/plot ${PROJECT_SOURCE_DIR}/plot/input)
  if(OM_DROP)
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DLD=${OBJMOD_LD} -DNM=${OBJMOD_NM} -DOUT=${out}
            "-DOBJECTS=$<TARGET_OBJECTS:${name}>" "-DDROP=${OM_DROP}" -P ${OBJMOD_LINK_SCRIPT}
    DEPENDS ${name} $<TARGET_OBJECTS:${name}> ${OBJMOD_LINK_SCRIPT}
    VERBATIM
    COMMENT "Object module ${name}.o")
  add_custom_target(${name}_module ALL DEPENDS ${out})
  set_target_properties(${name} PROPERTIES OBJECT_MODULE_FILE ${out})
  install(FILES ${out} DESTINATION lib)
  if(OM_HEADERS)
    install(FILES ${OM_HEADERS} DESTINATION include)
  endif()
endfunction()
