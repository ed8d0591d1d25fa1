# The plot programs: each links the plot library and exactly one
# workstation open.
add_executable(quormproc quormproc.cpp)
target_link_libraries(quormproc PRIVATE opngks_x11 plotlib)
install(TARGETS quormproc DESTINATION bin)

# The same main program drawing into an NCAR CGM metafile: used by the tests
# and the bundled example (no X server, no pause at frames). Not installed.
add_executable(quormproc_meta quormproc.cpp)
target_link_libraries(quormproc_meta PRIVATE opngks_meta plotlib)
