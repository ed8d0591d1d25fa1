# An object module: routines built alone into one relocatable object file
# <name>.o in the folder's build directory, installed into lib/. No program
# of the suite links it; tests link the objects of the OBJECT library
# <name> directly.
include_guard(GLOBAL)

find_program(OBJMOD_LD NAMES ld REQUIRED)

function(add_object_module name)
  cmake_parse_arguments(OM "" "" "SOURCES;INCLUDES" ${ARGN})
  add_library(${name} OBJECT ${OM_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${OM_INCLUDES}
                             ${PROJECT_SOURCE_DIR}/plot)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  # A partial link joins the objects of several sources into one file.
  add_custom_command(OUTPUT ${out}
    COMMAND ${OBJMOD_LD} -r -o ${out} $<TARGET_OBJECTS:${name}>
    DEPENDS ${name} $<TARGET_OBJECTS:${name}>
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Object module ${name}.o")
  add_custom_target(${name}_module ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION lib)
endfunction()
