# Driver programs the program tests run.
file(GLOB TEST_DRIVERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/drivers/*.cpp)
foreach(src ${TEST_DRIVERS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE plotlib)
endforeach()

# The ranvex object module (built against the stand-in mod_floats) linked
# ahead of the plot library, whose own ranvex it replaces.
add_executable(test_ranvex_floats objects/test_ranvex_floats.cpp $<TARGET_OBJECTS:ranvex>)
target_include_directories(test_ranvex_floats PRIVATE ${PROJECT_SOURCE_DIR}/lagrangian)
target_link_libraries(test_ranvex_floats PRIVATE plotlib GTest::gtest GTest::gtest_main)
add_test(NAME test_ranvex_floats COMMAND test_ranvex_floats)
