# The plot programs: each links the plot library and exactly one
# workstation open. Each program's main and its own units stand in a
# folder of its own; the programs' executables are built here, in the
# build's plot/ folder.

# What the programs do alike with their deck, log, stop and track file.
add_library(program_io OBJECT programs/program_io.cpp)
target_include_directories(program_io PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/programs)
target_link_libraries(program_io PUBLIC plotlib)

# The core both archive programs share lives in core/.
add_subdirectory(core)
# The programs' own field loops are vectorised as the core's are.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(quormproc/quormproc.cpp quormproc/quormproc_fields.cpp tavikproc/tavikproc_fields.cpp
    PROPERTIES COMPILE_OPTIONS "-fvect-cost-model=dynamic;-fno-trapping-math")
endif()

# quormproc: the main model's archives (quormproc/).
add_library(quormproc_units OBJECT quormproc/quormproc_sections.cpp)
target_include_directories(quormproc_units PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/quormproc)
target_link_libraries(quormproc_units PUBLIC core plotlib)
# quormproc's derived fields, a unit of their own as tavikproc's are; on
# the shared core, so apart from the units the library tests link.
add_library(quormproc_fields OBJECT quormproc/quormproc_fields.cpp)
target_include_directories(quormproc_fields PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/quormproc)
target_link_libraries(quormproc_fields PUBLIC core plotlib)

add_executable(quormproc quormproc/quormproc.cpp)
target_link_libraries(quormproc PRIVATE opngks_x11 core program_io core_sections quormproc_fields core_label quormproc_units plotlib)
install(TARGETS quormproc DESTINATION bin)

# The same main program drawing into an NCAR CGM metafile: used by the tests
# and the bundled example (no X server, no pause at frames). Not installed.
add_executable(quormproc_meta quormproc/quormproc.cpp)
target_link_libraries(quormproc_meta PRIVATE opngks_meta core program_io core_sections quormproc_fields core_label quormproc_units plotlib)

# tavikproc: the older model's archives (tavikproc/). Its derived fields
# are a unit of their own; tavikproc_meta is the same main program writing
# an NCAR CGM metafile, installed beside it.
add_library(tavikproc_units OBJECT tavikproc/tavikproc_fields.cpp tavikproc/tavikproc_sections.cpp)
target_include_directories(tavikproc_units PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tavikproc)
target_link_libraries(tavikproc_units PUBLIC core plotlib)

add_executable(tavikproc tavikproc/tavikproc.cpp)
target_link_libraries(tavikproc PRIVATE opngks_x11 core program_io core_sections core_label tavikproc_units plotlib)
add_executable(tavikproc_meta tavikproc/tavikproc.cpp)
target_link_libraries(tavikproc_meta PRIVATE opngks_meta core program_io core_sections core_label tavikproc_units plotlib)
install(TARGETS tavikproc tavikproc_meta DESTINATION bin)

# The cell plot program (tileplot/): its own routines (the overlay's mapping
# cpmpxy, which replaces CONPACK's, the magnifier, land fill and cell
# binning), the steps of its run (tileplot_units.h) and the PostScript
# workstation. Installed.
add_library(tileplot_units OBJECT tileplot/cpmpxy_cell.cpp)
target_include_directories(tileplot_units PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tileplot)
target_link_libraries(tileplot_units PUBLIC plotlib)

add_executable(tileplot tileplot/tileplot.cpp tileplot/tileplot_head.cpp tileplot/tileplot_grid.cpp
  tileplot/tileplot_map.cpp tileplot/tileplot_draw.cpp tileplot/tileplot_frames.cpp)
target_link_libraries(tileplot PRIVATE opngks_psp tileplot_units program_io plotlib)
# The PostScript workstation open sees the graphics library's open and
# close of the PostScript file (opngks_psp.cpp), to catch a file that
# could not be written in full.
target_link_options(tileplot PRIVATE "LINKER:--wrap=fopen" "LINKER:--wrap=fflush" "LINKER:--wrap=fclose")
install(TARGETS tileplot DESTINATION bin)
