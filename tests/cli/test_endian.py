"""endian: word-reversed copies, full reads from pipes, every exit status."""
import fcntl
import os
import subprocess
import termios
import threading
import time
import unittest
import struct

from build_paths import utility
from temp_case import TempCase

ENDIAN = utility("endian")


def run(*args, stdin=subprocess.DEVNULL):
    return subprocess.run([ENDIAN, *args], stdin=stdin, capture_output=True)


def reversed_words(data):
    whole = len(data) - len(data) % 4
    return b"".join(data[k:k + 4][::-1] for k in range(0, whole, 4))


def pattern(n):
    return bytes((k * 7 + k // 251) % 256 for k in range(n))


class EndianTest(TempCase):
    def path(self, name):
        return os.path.join(self.d, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_lengths(self):
        for n in (0, 1, 3, 4, 5, 8191, 8192, 8193, 16386):
            with self.subTest(length=n):
                data = pattern(n)
                src = self.write("in%d" % n, data)
                r = run(src, self.path("out%d" % n))
                out = self.read("out%d" % n)
                self.assertEqual(len(out), n - n % 4)
                for k in range(len(out)):
                    self.assertEqual(out[k], data[4 * (k // 4) + 3 - k % 4], k)
                self.assertEqual(r.stdout, b"")
                if n % 4 == 0:
                    self.assertEqual((r.returncode, r.stderr), (0, b""))
                else:
                    # Whole words are written, but the dropped tail is no
                    # silent success.
                    self.assertEqual(r.returncode, 5)
                    self.assertEqual(
                        r.stderr,
                        b"endian input file length is not a multiple of 4: its last %d bytes were not written\n"
                        % (n % 4))

    def test_round_trip(self):
        data = struct.pack(">5000f", *[k * 0.25 - 100.0 for k in range(5000)])
        src = self.write("big", data)
        self.assertEqual(run(src, self.path("little")).returncode, 0)
        self.assertEqual(self.read("little"), struct.pack("<5000f", *struct.unpack(">5000f", data)))
        self.assertEqual(run(self.path("little"), self.path("again")).returncode, 0)
        self.assertEqual(self.read("again"), data)

    def test_output_truncated(self):
        src = self.write("in", pattern(8))
        self.write("out", b"x" * 100)
        self.assertEqual(run(src, self.path("out")).returncode, 0)
        self.assertEqual(self.read("out"), reversed_words(pattern(8)))

    def test_short_reads_from_a_pipe_do_not_split_words(self):
        # The writer hands over odd pieces and waits until each is taken,
        # so the program sees short reads that end inside a word.
        data = pattern(8192 * 2 + 40)
        pieces = [3, 5, 1, 8191, 2, 7, 8192, 9, 6]
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        proc = subprocess.Popen([ENDIAN, fifo, self.path("out")], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

        def feed():
            fd = os.open(fifo, os.O_WRONLY)
            pos = 0
            for size in pieces + [len(data)]:
                chunk = data[pos:pos + size]
                pos += len(chunk)
                if not chunk:
                    break
                os.write(fd, chunk)
                buf = bytearray(4)
                while True:  # until the reader has drained the pipe
                    fcntl.ioctl(fd, termios.FIONREAD, buf)
                    if struct.unpack("i", buf)[0] == 0 or proc.poll() is not None:
                        break
                    time.sleep(0.0005)
            os.close(fd)

        t = threading.Thread(target=feed)
        t.start()
        out, err = proc.communicate(timeout=60)
        t.join()
        self.assertEqual((proc.returncode, err, out), (0, b"", b""))
        self.assertEqual(self.read("out"), reversed_words(data))

    def test_usage(self):
        src = self.write("in", pattern(8))
        for args in ([], [src], [src, self.path("out"), self.path("third")]):
            with self.subTest(args=len(args)):
                r = run(*args)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, b"usage: endian <input-file> <output-file>\n")
                self.assertEqual(r.stdout, b"")
                self.assertEqual(sorted(os.listdir(self.d)), ["in"])

    def test_input_not_readable(self):
        r = run(self.path("missing"), self.path("out"))
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, b"endian unable to open input file for reading\n")
        self.assertFalse(os.path.exists(self.path("out")))

    def test_output_not_writable(self):
        src = self.write("in", pattern(8))
        r = run(src, self.path("no/such/dir/out"))
        self.assertEqual(r.returncode, 3)
        self.assertEqual(r.stderr, b"endian unable to open output file for writing\n")

    def test_same_file_refused(self):
        data = pattern(4096 + 8)
        src = self.write("in", data)
        os.link(src, self.path("hard"))
        os.symlink(src, self.path("soft"))
        for out in (src, self.path("hard"), self.path("soft"), self.d + "/./in"):
            with self.subTest(out=out):
                r = run(src, out)
                self.assertEqual(r.returncode, 3)
                self.assertEqual(r.stderr, b"endian unable to open output file for writing\n")
                self.assertEqual(self.read("in"), data)

    def test_directory_as_input(self):
        r = run(self.d, self.path("out"))
        self.assertEqual(r.returncode, 4)
        self.assertEqual(r.stderr, b"error reading input file 21\n")  # EISDIR
        self.assertEqual(self.read("out"), b"")

    def test_write_error(self):
        for n, status in ((0, 0), (3, 5), (4, 6), (8192 * 3, 6)):
            with self.subTest(length=n):
                src = self.write("in", pattern(n))
                r = run(src, "/dev/full")
                self.assertEqual(r.returncode, status)
                if status == 6:
                    self.assertEqual(r.stderr, b"error writing output file 28\n")  # ENOSPC


if __name__ == "__main__":
    unittest.main()
