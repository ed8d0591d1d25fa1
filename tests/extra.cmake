# Tests of the stand-alone object modules: each links one module alone.
add_subdirectory(standalone)
