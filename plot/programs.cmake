# The plot programs: each links the plot library and exactly one
# workstation open.

# What the programs do alike with their deck, log, stop and track file.
add_library(program_io OBJECT program_io.cpp)
target_include_directories(program_io PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(program_io PUBLIC plotlib)

# The core both archive programs share lives in archive/.
add_subdirectory(archive)
# The programs' own field loops are vectorised as the core's are.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(quormproc.cpp quormproc_fields.cpp tavik_fields.cpp
    PROPERTIES COMPILE_OPTIONS "-fvect-cost-model=dynamic;-fno-trapping-math")
endif()

add_library(quormproc_units OBJECT quormproc_sections.cpp)
target_include_directories(quormproc_units PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/archive)
target_link_libraries(quormproc_units PUBLIC plotlib)
# quormproc's derived fields, a unit of their own as tavikproc's are; on
# the shared core, so apart from the units the library tests link.
add_library(quormproc_fields OBJECT quormproc_fields.cpp)
target_include_directories(quormproc_fields PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quormproc_fields PUBLIC archive_maps plotlib)

add_executable(quormproc quormproc.cpp)
target_link_libraries(quormproc PRIVATE opngks_x11 archive_maps program_io archive_sections quormproc_fields archive_label quormproc_units plotlib)
install(TARGETS quormproc DESTINATION bin)

# The same main program drawing into an NCAR CGM metafile: used by the tests
# and the bundled example (no X server, no pause at frames). Not installed.
add_executable(quormproc_meta quormproc.cpp)
target_link_libraries(quormproc_meta PRIVATE opngks_meta archive_maps program_io archive_sections quormproc_fields archive_label quormproc_units plotlib)

# tavikproc: the older model's archives. Its derived fields are a unit of
# their own; tavikproc_meta is the same main program writing an NCAR CGM
# metafile, installed beside it.
add_library(tavikproc_units OBJECT tavik_fields.cpp tavikproc_sections.cpp)
target_include_directories(tavikproc_units PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tavikproc_units PUBLIC archive_maps plotlib)

add_executable(tavikproc tavikproc.cpp)
target_link_libraries(tavikproc PRIVATE opngks_x11 archive_maps program_io archive_sections archive_label tavikproc_units plotlib)
add_executable(tavikproc_meta tavikproc.cpp)
target_link_libraries(tavikproc_meta PRIVATE opngks_meta archive_maps program_io archive_sections archive_label tavikproc_units plotlib)
install(TARGETS tavikproc tavikproc_meta DESTINATION bin)
# The cell plot program: its own routines (the overlay's mapping cpmpxy,
# which replaces CONPACK's, the magnifier, land fill and cell binning), the
# steps of its run (tileplot_units.h) and the PostScript workstation.
# Installed.
add_library(tileplot_units OBJECT cpmpxy_cell.cpp)
target_include_directories(tileplot_units PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tileplot_units PUBLIC plotlib)

add_executable(tileplot tileplot.cpp tileplot_head.cpp tileplot_grid.cpp tileplot_map.cpp tileplot_draw.cpp
  tileplot_frames.cpp)
target_link_libraries(tileplot PRIVATE opngks_psp tileplot_units program_io plotlib)
# The PostScript workstation open sees the graphics library's open and
# close of the PostScript file (opngks_psp.cpp), to catch a file that
# could not be written in full.
target_link_options(tileplot PRIVATE "LINKER:--wrap=fopen" "LINKER:--wrap=fflush" "LINKER:--wrap=fclose")
install(TARGETS tileplot DESTINATION bin)
