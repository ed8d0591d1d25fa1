"""The formatter's case table is gfortran's own output: regenerate and compare."""
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.environ.get('TOOLS_DIR', os.path.join(HERE, '..', '..', 'tools'))
TABLE = os.path.join(HERE, '..', 'unit', 'fmt_cases.inc')


class FmtOracle(unittest.TestCase):
    @unittest.skipIf(shutil.which('gfortran') is None, 'gfortran not installed')
    def test_table_is_gfortran_output(self):
        out = subprocess.run([sys.executable, os.path.join(TOOLS, 'fmt_oracle.py')], check=True,
                             capture_output=True, text=True).stdout
        with open(TABLE) as f:
            self.assertEqual(out, f.read())


if __name__ == '__main__':
    unittest.main()
