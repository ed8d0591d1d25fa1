"""Where the program tests find what they run: the build folder (BUILD_DIR,
which ctest sets; else build/ beside the sources), the tools folder
(TOOLS_DIR; else tools/) and the source tree; and how many runs a test
starts at once."""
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


def processors():
    """The runs a test starts at once: the processors ctest gives it
    (TEST_PROCESSORS, set beside the test's PROCESSORS property, so that
    ctest -j counts them); run alone, those the process may use; never more
    than those."""
    usable = max(1, len(os.sched_getaffinity(0)))
    given = os.environ.get("TEST_PROCESSORS", "")
    return min(int(given), usable) if given.isdigit() and int(given) > 0 else usable
