"""A test case with a temporary folder of its own: self.d, made before each
test and removed after it."""
import tempfile
import unittest


class TempCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.d = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()
