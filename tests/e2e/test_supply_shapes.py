"""The kernel's supplies as machines present them (tests/data/supply_shapes.json), each on a
umockdev test bed: the real UPower daemon's reading and the program's own reading of the same
folder must both be the table's."""

import json
import os
import unittest

from harness import HarnessError
from scenario import Context
from upowerd import UPowerDaemon

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHAPES = os.path.join(SOURCE_DIR, "tests", "data", "supply_shapes.json")


class SupplyShapes(unittest.TestCase):
    def test_program_reads_what_the_daemon_reads(self):
        tool = os.path.join(os.path.abspath(Context.build_dir), "tests", "power_readings")
        if not os.access(tool, os.X_OK):
            raise HarnessError("no %s (build the tests)" % tool)
        with open(SHAPES, encoding="utf-8") as f:
            shapes = json.load(f)
        for number, shape in enumerate(shapes):
            with self.subTest(shape=shape["name"]):
                daemon = UPowerDaemon(Context.session, "shape-%02d" % number)
                try:
                    daemon.start(supplies=shape["supplies"])
                    lines = Context.session.output([tool, daemon.bed.sysfs]).split("\n")
                finally:
                    daemon.stop()
                got = dict((line.split()[0], line.split()[1:]) for line in lines if line)
                want = [str(v) for v in shape["reading"]]
                # Where UPower's own reading is not sound, the table says what it is and why.
                daemon_want = [str(v) for v in shape.get("daemon", shape["reading"])]
                self.assertEqual(got.get("upower"), daemon_want,
                                 "upowerd's reading of %r" % shape["name"])
                self.assertEqual(got.get("sysfs"), want,
                                 "the program's reading of %r" % shape["name"])
