# Driver programs the program tests run.
file(GLOB TEST_DRIVERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/drivers/*.cpp)
foreach(src ${TEST_DRIVERS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE plotlib)
endforeach()

# Tests of the stand-alone object modules: each links one module alone.
add_subdirectory(standalone)
