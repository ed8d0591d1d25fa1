# Test drivers: small programs that the program tests run as processes.
# The map driver, once with the metafile workstation and once with the X11 one.
add_executable(mapdriver ${CMAKE_CURRENT_SOURCE_DIR}/mapdriver.cpp)
target_link_libraries(mapdriver PRIVATE opngks_meta plotlib)
add_executable(mapdriver_x11 ${CMAKE_CURRENT_SOURCE_DIR}/mapdriver.cpp)
target_link_libraries(mapdriver_x11 PRIVATE opngks_x11 plotlib)
