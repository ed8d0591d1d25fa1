# Driver programs the program tests run.
file(GLOB TEST_DRIVERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/drivers/*.cpp)
foreach(src ${TEST_DRIVERS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE plotlib)
endforeach()

# The map driver, once with the metafile workstation and once with the X11 one.
target_link_libraries(mapdriver PRIVATE opngks_meta)
add_executable(mapdriver_x11 ${CMAKE_CURRENT_SOURCE_DIR}/drivers/mapdriver.cpp)
target_link_libraries(mapdriver_x11 PRIVATE opngks_x11 plotlib)

# Tests of the stand-alone object modules: each links one module alone.
add_subdirectory(standalone)

# Every unit compiles with clang too (syntax only, the build's own flags),
# so that code only g++ takes is found. Once, in the build without
# sanitizers.
if(NOT SANITIZE)
  add_test(NAME clang_syntax COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/clang_syntax.py ${PROJECT_BINARY_DIR})
  set_tests_properties(clang_syntax PROPERTIES LABELS build TIMEOUT ${PROGRAM_TEST_TIMEOUT})
endif()

# Layer check: the model-input layer links alone, every object of it, with
# the runtime layer only: no drawing routine and no NCAR Graphics.
add_executable(input_layer_check ${CMAKE_CURRENT_SOURCE_DIR}/input_layer_check.cpp)
target_link_libraries(input_layer_check PRIVATE -Wl,--whole-archive plot_input -Wl,--no-whole-archive plot_rt)
add_test(NAME input_layer_check COMMAND input_layer_check)
set_tests_properties(input_layer_check PROPERTIES LABELS layer TIMEOUT ${UNIT_TEST_TIMEOUT})

# The forced graphics-library abort draws through the metafile workstation.
target_link_libraries(abortdriver PRIVATE opngks_meta)

# The cell plot program's own routines (cpmpxy replaces CONPACK's mapping
# routine, so only this test links them).
target_link_libraries(test_cpmpxy_cell PRIVATE tileplot_units)

# The archive plot programs drawing into a metafile with what they draw
# recorded (tests/record_run.cpp): the layout tables check it.
add_executable(quormproc_record ${PROJECT_SOURCE_DIR}/plot/quormproc/quormproc.cpp ${CMAKE_CURRENT_SOURCE_DIR}/record_run.cpp)
target_link_libraries(quormproc_record PRIVATE opngks_meta core program_io core_sections quormproc_fields core_label quormproc_units plotlib)
add_executable(tavikproc_record ${PROJECT_SOURCE_DIR}/plot/tavikproc/tavikproc.cpp ${CMAKE_CURRENT_SOURCE_DIR}/record_run.cpp)
target_link_libraries(tavikproc_record PRIVATE opngks_meta core program_io core_sections core_label tavikproc_units plotlib)
