"""Runs the end-to-end scenarios against a built tree and prints a closing count line.

    /usr/bin/python3 tests/e2e/runner.py [BUILD_DIR] [--output DIR] [-k PATTERN] [--list]

A test named in expected_failures.py that fails counts as skipped (it waits for a feature);
one that passes fails the run, so that the list is kept short and true.
"""

import argparse
import os
import shutil
import signal
import stat
import sys
import tempfile
import time
import traceback
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import expected_failures  # noqa: E402
import harness  # noqa: E402
from scenario import Context  # noqa: E402

# What the harness and the scenarios run.
NEEDED_TOOLS = ("Xvfb", "openbox", "trayer", "dbus-daemon", "gdbus", "xdotool", "xwininfo", "xprop",
                "xclip", "import", "umockdev-wrapper")


def test_id(test):
    # "test_gestures.Gestures.test_drag" -> "Gestures.test_drag"
    parts = test.id().split(".")
    return ".".join(parts[-2:])


class Result(unittest.TestResult):
    def __init__(self, stream):
        super().__init__()
        self.stream = stream
        self.passed, self.failed, self.skipped_tests, self.waiting, self.unexpected = [], [], [], [], []
        self._started = 0.0

    def startTest(self, test):
        super().startTest(test)
        self._started = time.monotonic()
        self.stream.write("%-60s " % test_id(test))
        self.stream.flush()

    def _done(self, word, detail=""):
        self.stream.write("%s (%.1f s)\n" % (word, time.monotonic() - self._started))
        if detail:
            self.stream.write(detail.rstrip() + "\n")
        self.stream.flush()

    def addSuccess(self, test):
        super().addSuccess(test)
        reason = expected_failures.WAITING.get(test_id(test))
        if reason is not None:
            self.unexpected.append(test)
            self._done("UNEXPECTED PASS",
                       "    passes now: remove it from tests/e2e/expected_failures.py")
        else:
            self.passed.append(test)
            self._done("ok")

    def _bad(self, test, err):
        reason = expected_failures.WAITING.get(test_id(test))
        text = self._exc_info_to_string(err, test)
        if reason is not None:
            self.waiting.append((test, reason, text))
            self._done("expected failure", "    waits for: " + reason + "\n    " +
                       _last_line(text))
        else:
            self.failed.append((test, text))
            self._done("FAIL", text)

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._bad(test, err)

    def addError(self, test, err):
        super().addError(test, err)
        self._bad(test, err)

    def addSubTest(self, test, subtest, err):
        # A failed sub-test fails its test, which then reports no success of its own; the
        # first failure is the one reported.
        super().addSubTest(test, subtest, err)
        if err is not None and not any(t is test for t, _ in self.failed) and \
                not any(t is test for t, _, _ in self.waiting):
            self._bad(test, err)

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self.skipped_tests.append((test, reason))
        self._done("skipped", "    " + reason)


def _last_line(text):
    lines = [l for l in text.strip().splitlines() if l.strip()]
    return lines[-1].strip() if lines else ""



def reachable_by_all(path):
    """Whether every folder above path lets other users through."""
    path = os.path.abspath(path)
    while True:
        if not os.stat(path).st_mode & stat.S_IXOTH:
            return False
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


def reachable_run_dir(run_dir):
    """The run folder, in a place the unprivileged compositor sessions can reach.

    A checkout under a private folder (root's home, a 0700 temporary folder) would keep
    them out of their own program folders: the run then lives in /tmp, linked from here."""
    output = os.path.dirname(run_dir)
    if reachable_by_all(output):
        os.makedirs(run_dir)
        return run_dir
    real = tempfile.mkdtemp(prefix="tovarin-e2e-")
    os.chmod(real, 0o755)
    os.symlink(real, run_dir)
    return real


def remove_run_dir(path):
    if os.path.islink(path):
        shutil.rmtree(os.path.realpath(path), ignore_errors=True)
        os.unlink(path)
    else:
        shutil.rmtree(path, ignore_errors=True)

def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--output", default=None,
                        help="output folder (default: test-output/e2e in the source tree)")
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="only tests whose name contains this text (repeatable)")
    parser.add_argument("--list", action="store_true", help="list the scenarios and stop")
    parser.add_argument("--desktops", action="store_true",
                        help="the full desktops' scenarios (desktop_*.py: GNOME, Plasma) in "
                             "place of the suite's")
    args = parser.parse_args(argv)

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = ["*%s*" % p for p in args.patterns]
    pattern = "desktop_*.py" if args.desktops else "test_*.py"
    suite = loader.discover(HERE, pattern=pattern, top_level_dir=HERE)
    # The harness's own checks first: when they fail, no scenario result means anything.
    tests = sorted(_flatten(suite), key=lambda t: not t.id().startswith("test_harness."))
    if args.list:
        for test in tests:
            mark = "  (expected to fail)" if test_id(test) in expected_failures.WAITING else ""
            print(test_id(test) + mark)
        return 0

    source_dir = os.path.dirname(os.path.dirname(HERE))
    output = os.path.abspath(args.output or os.path.join(source_dir, "test-output", "e2e"))
    screenshots = os.path.join(output, "screenshots")
    shutil.rmtree(screenshots, ignore_errors=True)
    os.makedirs(screenshots)
    run_dir = os.path.join(output, time.strftime("run-%Y%m%d-%H%M%S-") + str(os.getpid()))
    # Earlier runs' folders (logs, program folders) are kept for a while, not for ever.
    earlier = sorted(d for d in os.listdir(output) if d.startswith("run-"))
    for old in earlier[:-4]:
        remove_run_dir(os.path.join(output, old))
    run_dir = reachable_run_dir(run_dir)

    Context.build_dir = os.path.abspath(args.build_dir)
    Context.output_dir = output
    Context.screenshot_dir = screenshots
    if not os.access(os.path.join(Context.build_dir, "tovarin"), os.X_OK):
        print("no built program in %s" % Context.build_dir)
        print("0 passed, 1 failed")
        return 1
    # A suite that cannot run fails, and says what it lacks (sh tools/test-deps.sh installs it).
    missing = [tool for tool in NEEDED_TOOLS
               if not shutil.which(tool, path="/usr/local/bin:/usr/bin:/bin")]
    try:
        import dbusmock  # noqa: F401
    except ImportError:
        missing.append("python3-dbusmock")
    if missing:
        print("cannot run the end-to-end suite: %s not installed (sh tools/test-deps.sh)"
              % ", ".join(missing))
        print("0 passed, 1 failed")
        return 1
    if not tests:
        print("no scenario matches %s" % (" ".join(args.patterns) or pattern))
        print("0 passed, 1 failed")
        return 1

    # A runner that is told to stop still stops everything it started.
    def stop_running(signum, frame):
        raise KeyboardInterrupt("signal %d" % signum)
    signal.signal(signal.SIGTERM, stop_running)
    signal.signal(signal.SIGHUP, stop_running)

    started = time.monotonic()
    session = harness.Session(run_dir)
    result = Result(sys.stdout)
    try:
        session.start()
        Context.session = session
        print("X display %s, run folder %s" % (session.display, run_dir))
        for test in tests:
            test.run(result)
    except KeyboardInterrupt:
        print("\ninterrupted")
        result.failed.append((None, "interrupted"))
    except Exception:
        traceback.print_exc()
        result.failed.append((None, "the harness failed"))
    finally:
        session.stop()

    print()
    if result.waiting:
        print("%d expected failure(s), waiting for features (tests/e2e/expected_failures.py):"
              % len(result.waiting))
        for test, reason, _ in result.waiting:
            print("  %s: %s" % (test_id(test), reason))
    if result.unexpected:
        print("Passing although listed as expected to fail:")
        for test in result.unexpected:
            print("  " + test_id(test))
    if result.failed:
        print("Failed:")
        for test, _ in result.failed:
            print("  " + (test_id(test) if test else "harness"))
    print("Screenshots: %s" % screenshots)
    print("Run folder (logs, program folders): %s" % run_dir)
    print("Took %.0f s" % (time.monotonic() - started))
    failed = len(result.failed) + len(result.unexpected)
    skipped = len(result.skipped_tests) + len(result.waiting)
    line = "%d passed, %d failed" % (len(result.passed), failed)
    if skipped:
        line += ", %d skipped" % skipped
    print(line)
    return 1 if failed else 0


def _flatten(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from _flatten(item)
        else:
            yield item


if __name__ == "__main__":
    sys.exit(main())
