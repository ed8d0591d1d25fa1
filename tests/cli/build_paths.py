"""Where the program tests find what they run: the build folder (BUILD_DIR,
which ctest sets; else build/ beside the sources), the tools folder
(TOOLS_DIR; else tools/) and the source tree."""
import os

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD = os.path.abspath(os.environ.get("BUILD_DIR", os.path.join(SOURCE, "build")))
TOOLS = os.path.abspath(os.environ.get("TOOLS_DIR", os.path.join(SOURCE, "tools")))


def program(name):
    """A plot program of the build (plot/NAME)."""
    return os.path.join(BUILD, "plot", name)


def driver(name):
    """A test driver program of the build (tests/NAME)."""
    return os.path.join(BUILD, "tests", name)


def utility(name):
    """A utility program of the build (utilities/NAME)."""
    return os.path.join(BUILD, "utilities", name)
