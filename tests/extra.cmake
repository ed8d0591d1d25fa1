# Test drivers: small programs that the program tests run as processes.
add_executable(deckdriver ${CMAKE_CURRENT_SOURCE_DIR}/deckdriver.cpp)
target_link_libraries(deckdriver PRIVATE plotlib)
add_executable(archdriver ${CMAKE_CURRENT_SOURCE_DIR}/archdriver.cpp)
target_link_libraries(archdriver PRIVATE plotlib)
