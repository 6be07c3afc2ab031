"""The program as a Linux user installs and starts it: the Debian package unpacked into a
scratch root and run from there, its desktop files checked by the desktop's own tools, and
the one-widget rule when it is started a second time."""

import filecmp
import gzip
import os
import re
import shutil
import signal
import subprocess
import unittest
from xml.etree import ElementTree

from harness import HarnessError, wait_until
from program import CHOOSER_TITLE, SETTINGS_TITLE, Program, settings_bytes, settings_lines, \
    spoken_script
from scenario import Context, Scenario, px

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHANGE_SKIN_BUTTON = (px(3240) + px(1215) // 2, px(1680) + px(345) // 2)
LIST_TOP = px(240)
LIST_WIDTH = px(1935)
LIST_BOTTOM = px(240) + px(2400)
APP_ID = "io.github.tovarin.tovarin"


def build_package(out_dir):
    """cpack in the build tree, as the README says; returns the .deb's path."""
    config = os.path.join(Context.build_dir, "CPackConfig.cmake")
    if not os.path.exists(config):
        raise HarnessError("no CPackConfig.cmake in %s (configure the build first)"
                           % Context.build_dir)
    os.makedirs(out_dir, exist_ok=True)
    result = subprocess.run(["cpack", "-G", "DEB", "--config", config, "-B", out_dir],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if result.returncode != 0:
        raise HarnessError("cpack failed:\n" + result.stdout.decode(errors="replace"))
    debs = [f for f in os.listdir(out_dir) if re.fullmatch(r"tovarin_[\w.~+-]+_amd64\.deb", f)]
    if len(debs) != 1:
        raise HarnessError("cpack made %r in %s" % (os.listdir(out_dir), out_dir))
    return os.path.join(out_dir, debs[0])


def run(argv):
    return run_in(argv, None)


def run_in(argv, env):
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                            env=env)
    return result.returncode, result.stdout.decode(errors="replace")


def source_files():
    """The tree's files as a fresh clone of it holds them (with the changes not yet committed):
    no build folders, no test output."""
    result = subprocess.run(["git", "-C", SOURCE_DIR, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    if result.returncode == 0:
        names = [n for n in result.stdout.decode().split("\0") if n]
    else:
        # Sources without git (an unpacked archive): all but what builds and tests write.
        names = []
        for top, dirs, files in os.walk(SOURCE_DIR):
            if top == SOURCE_DIR:
                dirs[:] = [d for d in dirs if not d.startswith("build") and d != "test-output"]
            names += [os.path.relpath(os.path.join(top, f), SOURCE_DIR) for f in files]
    return [n for n in names if os.path.isfile(os.path.join(SOURCE_DIR, n))]


def readme_install_line():
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        lines = re.findall(r"^ +(apt install \S+)$", f.read(), re.M)
    if len(lines) != 1:
        raise HarnessError("the README has %d apt install lines: %r" % (len(lines), lines))
    return lines[0]


class ReproduciblePackage(unittest.TestCase):
    """The package as a distribution rebuilds it: the same sources in two folders of other
    names and depths, built and packed as the README says with one SOURCE_DATE_EPOCH, give the
    same .deb, byte for byte."""

    def test_two_folders_give_the_same_package(self):
        folder = os.path.join(Context.session.run_dir, "scenarios", "ReproduciblePackage")
        shutil.rmtree(folder, ignore_errors=True)
        trees = [os.path.join(folder, "a", "src"),
                 os.path.join(folder, "another-folder", "tovarin-1.0")]
        names = source_files()
        env = dict(os.environ, SOURCE_DATE_EPOCH="1798761600")
        jobs = str(max(2, (os.cpu_count() or 2) // 2))
        install_line = readme_install_line()
        debs = []
        for tree in trees:
            for name in names:
                os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
                shutil.copy2(os.path.join(SOURCE_DIR, name), os.path.join(tree, name))
            build = os.path.join(tree, "build")
            for argv, cwd in ((["cmake", "-S", ".", "-B", "build", "-G", "Ninja"], tree),
                              (["cmake", "--build", "build", "-j", jobs, "--target", "tovarin",
                                "tovarin_packaging_docs"], tree),
                              (["cpack", "-G", "DEB"], build)):
                result = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=900)
                self.assertEqual(result.returncode, 0, "%s in %s:\n%s" % (
                    " ".join(argv), cwd, result.stdout.decode(errors="replace")[-4000:]))
            made = sorted(f for f in os.listdir(build) if f.endswith(".deb"))
            # The README's install line names the one file the build writes.
            self.assertEqual(["apt install ./" + f for f in made], [install_line])
            debs.append(os.path.join(build, made[0]))

        with open(debs[0], "rb") as a, open(debs[1], "rb") as b:
            if a.read() == b.read():
                return
        roots = []
        for n, deb in enumerate(debs):
            roots.append(os.path.join(folder, "unpacked-%d" % n))
            subprocess.run(["dpkg-deb", "-R", deb, roots[-1]], check=True)
        differ = []
        for top, _, files in os.walk(roots[0]):
            for name in files:
                path = os.path.join(top, name)
                other = os.path.join(roots[1], os.path.relpath(path, roots[0]))
                if not os.path.exists(other) or not filecmp.cmp(path, other, shallow=False):
                    differ.append(os.path.relpath(path, roots[0]))
        self.fail("the two packages differ (%s); in: %s" % (", ".join(debs),
                                                            ", ".join(sorted(differ)) or
                                                            "the archive alone"))


class InstalledProgram(Program):
    """The packaged program unpacked into root, with the user's folders of its own."""

    def __init__(self, session, root, home, name):
        super().__init__(session, Context.build_dir, os.path.join(root, "usr", "bin"), name)
        self.config_home = os.path.join(home, "config")
        self.data_home = os.path.join(home, "data")
        self.env = {"XDG_CONFIG_HOME": self.config_home, "XDG_DATA_HOME": self.data_home,
                    "XDG_DATA_DIRS": os.path.join(root, "usr", "share")}

    @property
    def settings_path(self):
        return os.path.join(self.config_home, "tovarin", "tovarin.ini")

    def write_settings(self, lines):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        super().write_settings(lines)

    def write_message_table(self):
        saved, self.folder = self.folder, os.path.join(self.config_home, "tovarin")
        os.makedirs(self.folder, exist_ok=True)
        try:
            super().write_message_table()
        finally:
            self.folder = saved


class ProgramFolderInstall(Scenario):
    def test_program_folder_install_stays_a_program_folder(self):
        # A plain install lays out a program folder, as before; none of the package's files.
        folder = os.path.join(self.folder, "plain")
        rc, out = run(["cmake", "--install", Context.build_dir, "--prefix", folder])
        self.assertEqual(rc, 0, out)
        self.assertEqual(sorted(os.listdir(folder)), ["pomu_sstp.txt", "skin", "tovarin"])
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "skin"))), ["night", "sakura"])
        # Its libraries are the system's: no search path (none into ../lib beside the folder).
        rc, dynamic = run(["readelf", "--dynamic", "--wide", os.path.join(folder, "tovarin")])
        self.assertEqual(rc, 0, dynamic)
        self.assertNotRegex(dynamic, r"\((RUNPATH|RPATH)\)")


class Package(Scenario):
    def setUp(self):
        super().setUp()
        self.deb = build_package(os.path.join(self.folder, "package"))
        self.root = os.path.join(self.folder, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, self.root], check=True)
        self.share = os.path.join(self.root, "usr", "share")

    def test_package_contents_and_checks(self):
        rc, out = run(["dpkg-deb", "-f", self.deb, "Package", "Depends", "Suggests"])
        self.assertEqual(rc, 0, out)
        self.assertIn("Package: tovarin", out)
        # openbox runs autostart entries only with PyXDG.
        self.assertIn("Suggests: python3-xdg\n", out)
        depends = re.search(r"^Depends: (.*)$", out, re.M).group(1)
        for package in ("fonts-ipafont-gothic", "libqt6widgets6", "libqt6network6", "libc6"):
            self.assertIn(package, depends)
        for path in ("usr/bin/tovarin", "usr/share/tovarin/pomu_sstp.txt",
                     "usr/share/tovarin/skin/night/face.bmp",
                     "usr/share/tovarin/skin/sakura/position.txt",
                     "usr/share/tovarin/autostart/tovarin.desktop",
                     "usr/share/applications/tovarin.desktop",
                     "usr/share/icons/hicolor/scalable/apps/tovarin.svg",
                     "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                     "usr/share/doc/tovarin/copyright",
                     "usr/share/doc/tovarin/changelog.Debian.gz",
                     "usr/share/man/man1/tovarin.1.gz"):
            self.assertTrue(os.path.exists(os.path.join(self.root, path)), path)
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            self.assertTrue(os.path.exists(os.path.join(
                self.share, "icons", "hicolor", "%dx%d" % (size, size), "apps", "tovarin.png")))
        # The shipped files keep their bytes.
        for name in ("pomu_sstp.txt", "skin/night/position.txt", "skin/sakura/face.bmp"):
            with open(os.path.join(SOURCE_DIR, "resources", "program", name), "rb") as a, \
                    open(os.path.join(self.share, "tovarin", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

        for entry in ("applications/tovarin.desktop", "tovarin/autostart/tovarin.desktop"):
            rc, out = run(["desktop-file-validate", os.path.join(self.share, entry)])
            self.assertEqual((rc, out), (0, ""), entry)
        # The manual page tells how to end the program, the gestures and the tray menu.
        rc, manual = run_in(["man", "-l", "-E", "UTF-8",
                             os.path.join(self.share, "man", "man1", "tovarin.1.gz")],
                            dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8"))
        self.assertEqual(rc, 0, manual)
        manual = re.sub(r".\x08", "", manual)
        self.assertIn("ENDING THE PROGRAM", manual)
        for text in ("Shift + left click", "Ctrl + left click", "Alt + left click",
                     "Alt + right click", "drag with any button", "Configure",
                     "Pomu Configure", "Help", "Exit", "SIGTERM", "--help", "--version"):
            self.assertIn(text, manual)
        # Installed, --help names the user's files and the shipped ones.
        home = os.path.join(self.folder, "help-user")
        rc, text = run_in([os.path.join(self.root, "usr", "bin", "tovarin"), "--help"],
                          {"PATH": "/usr/bin:/bin", "HOME": home,
                           "XDG_CONFIG_HOME": os.path.join(home, "config"),
                           "XDG_DATA_HOME": os.path.join(home, "data"),
                           "XDG_DATA_DIRS": self.share})
        self.assertEqual(rc, 0, text)
        for path in (os.path.join(home, "config", "tovarin", "tovarin.ini"),
                     os.path.join(self.share, "tovarin", "pomu_sstp.txt"),
                     os.path.join(home, "data", "tovarin", "skin"),
                     os.path.join(self.share, "tovarin", "skin")):
            self.assertIn(" %s\n" % path, text)
        rc, out = run(["appstreamcli", "validate", "--no-net",
                       os.path.join(self.share, "metainfo", APP_ID + ".metainfo.xml")])
        self.assertEqual(rc, 0, out)
        # No tag at all, down to the pedantic and informational ones (hardening, unneeded
        # sections among them); what the package overrides, its overrides file says why.
        rc, out = run(["lintian", "--pedantic", "--display-info", "--tag-display-limit", "0",
                       self.deb])
        self.assertEqual(rc, 0, out)
        self.assertFalse(re.search(r"^[EWIPX]: ", out, re.M), out)

    def test_package_control_and_licence(self):
        rc, out = run(["dpkg-deb", "-f", self.deb, "Version", "Section", "Maintainer",
                       "Homepage"])
        self.assertEqual(rc, 0, out)
        fields = dict(re.findall(r"^(\w+): (.*)$", out, re.M))
        self.assertEqual(fields.get("Version"), "1.0-1", out)
        self.assertEqual(fields.get("Section"), "x11", out)
        self.assertRegex(fields.get("Maintainer", ""), r"^Tovarin developers <[^@\s]+@[^>\s]+>$")
        self.assertNotRegex(fields["Maintainer"], r"example\.|noreply|localhost|invalid")
        self.assertRegex(fields.get("Homepage", ""), r"^https://")

        # The sources' licence, and the package's copyright file saying the same in Debian's
        # machine-readable form.
        with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        self.assertIn("Copyright (c) 2026 the Tovarin developers", licence)
        self.assertIn("Permission is hereby granted, free of charge", licence)
        with open(os.path.join(self.share, "doc", "tovarin", "copyright"), encoding="utf-8") as f:
            paragraphs = [dict(re.findall(r"^([\w-]+):[ \t]*(.*(?:\n[ \t].*)*)", p, re.M))
                          for p in f.read().split("\n\n") if p.strip()]
        self.assertEqual(paragraphs[0].get("Format"),
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [p for p in paragraphs if p.get("Files") == "*"]
        self.assertEqual(len(files), 1, paragraphs)
        self.assertEqual(files[0].get("License"), "MIT")
        self.assertIn("the Tovarin developers", files[0].get("Copyright", ""))
        texts = [p["License"] for p in paragraphs if "Files" not in p and "License" in p]
        self.assertEqual(len(texts), 1, paragraphs)
        name, _, body = texts[0].partition("\n")
        self.assertEqual(name, "MIT")
        # The text is the licence file's, from the grant on, in the form's continuation lines.
        body = "\n".join("" if line.strip() == "." else line[1:] for line in body.split("\n"))
        self.assertEqual(body.strip(), licence[licence.index("Permission"):].strip())

        metainfo = ElementTree.parse(
            os.path.join(self.share, "metainfo", APP_ID + ".metainfo.xml")).getroot()
        self.assertEqual(metainfo.findtext("project_license"), "MIT")
        self.assertEqual(metainfo.findtext("metadata_license"), "CC0-1.0")

    def test_entries_are_skipped_once_the_program_is_gone(self):
        # Both entries say TryExec=tovarin, so that a desktop skips them (an autostart entry
        # copied into the user's folder above all) once the package is removed. GLib's reader,
        # which desktops' autostart and menus use, is asked with and without the program in PATH.
        bin_dir = os.path.join(self.root, "usr", "bin")
        # (PyGObject turns the NULL of an entry it skips into a TypeError.)
        probe = ("import sys, gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio\n"
                 "try: print(Gio.DesktopAppInfo.new_from_filename(sys.argv[1]) is not None)\n"
                 "except TypeError: print(False)")
        # A folder of programs without it, as after the package's removal.
        empty_bin = os.path.join(self.folder, "empty-bin")
        os.makedirs(empty_bin, exist_ok=True)
        for entry in ("applications/tovarin.desktop", "tovarin/autostart/tovarin.desktop"):
            path = os.path.join(self.share, entry)
            with open(path, encoding="utf-8") as f:
                self.assertIn("TryExec=tovarin", f.read().split("\n"), entry)
            for path_value, usable in ((bin_dir, "True"), (empty_bin, "False")):
                env = dict(os.environ, PATH=path_value)
                result = subprocess.run(["/usr/bin/python3", "-c", probe, path], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        timeout=60)
                self.assertEqual(result.stdout.decode().strip(), usable,
                                 "%s with PATH=%s" % (entry, path_value))

    def test_installed_binary_is_hardened(self):
        binary = os.path.join(self.root, "usr", "bin", "tovarin")
        rc, dynamic = run(["readelf", "--dynamic", "--wide", binary])
        self.assertEqual(rc, 0, dynamic)
        # No library search path of its own: the system's folders alone.
        self.assertNotRegex(dynamic, r"\((RUNPATH|RPATH)\)")
        # Full RELRO: bound at load, a position-independent executable.
        self.assertRegex(dynamic, r"\(FLAGS\)\s+.*\bBIND_NOW\b")
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags:.*\bNOW\b.*\bPIE\b")
        rc, symbols = run(["readelf", "--dyn-syms", "--wide", binary])
        self.assertEqual(rc, 0, symbols)
        # Fortified libc calls and the stack protector.
        fortified = set(re.findall(r"\b(__\w+_chk)@", symbols)) - {"__stack_chk_fail"}
        self.assertTrue(fortified, symbols)
        self.assertIn("__stack_chk_fail@", symbols)
        rc, sections = run(["readelf", "--section-headers", "--wide", binary])
        self.assertEqual(rc, 0, sections)
        self.assertNotRegex(sections, r"\s\.(comment|note|debug_\w+)\s")

    def test_changelog_is_the_same_in_another_build(self):
        # A second build of the same sources, configured later in another folder, ships the
        # same changelog byte for byte: its date is the sources', not the build's.
        with open(os.path.join(self.share, "doc", "tovarin", "changelog.Debian.gz"), "rb") as f:
            packaged = f.read()
        changelog = gzip.decompress(packaged).decode("utf-8")
        self.assertTrue(changelog.startswith("tovarin (1.0-1) "), changelog)
        # The revision's entry, then the release's, as the older package had it.
        self.assertIn("\n\ntovarin (1.0) unstable; urgency=medium\n", changelog)
        other = os.path.join(self.folder, "other-build")

        def configure_and_read(env):
            rc, out = run_in(["cmake", "-S", SOURCE_DIR, "-B", other, "-G", "Ninja",
                              "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], env)
            self.assertEqual(rc, 0, out)
            rc, out = run_in(["cmake", "--build", other, "--target", "tovarin_packaging_docs"],
                             env)
            self.assertEqual(rc, 0, out)
            with open(os.path.join(other, "packaging", "changelog.Debian.gz"), "rb") as f:
                return f.read()

        self.assertEqual(configure_and_read(dict(os.environ)), packaged)
        # A builder's SOURCE_DATE_EPOCH is the date.
        env = dict(os.environ, SOURCE_DATE_EPOCH="1798761600")
        changelog = gzip.decompress(configure_and_read(env)).decode("utf-8")
        self.assertIn("  Fri, 01 Jan 2027 00:00:00 +0000\n", changelog)

    def test_runs_installed_with_the_users_files(self):
        home = os.path.join(self.folder, "user")
        self.program = InstalledProgram(self.session, self.root, home, self.short_name)
        shipped_skins = os.path.join(self.share, "tovarin", "skin")
        user_skins = os.path.join(self.program.data_home, "tovarin", "skin")
        # Two skins of the user's: "mine" (the night picture) and "night" (the sakura picture),
        # whose name clashes with a shipped skin.
        shutil.copytree(os.path.join(shipped_skins, "night"), os.path.join(user_skins, "mine"))
        shutil.copytree(os.path.join(shipped_skins, "sakura"), os.path.join(user_skins, "night"))
        night_face = os.path.join(shipped_skins, "night", "face.bmp")
        sakura_face = os.path.join(shipped_skins, "sakura", "face.bmp")

        # A first start: no folder of the user's yet; the end saves, making the folder.
        self.assertFalse(os.path.exists(self.program.config_home))
        self.start_program()
        self.shot("first-start")
        self.assertEqual(self.end_with_shift_click(), 0)
        saved = self.program.read_settings()
        self.assertIsNotNone(saved, "no settings in %s" % self.program.settings_path)
        self.assertEqual(len(saved.split(b"\r\n")), 15, saved)
        self.assertEqual(sorted(os.listdir(os.path.join(self.root, "usr", "bin"))), ["tovarin"],
                         "nothing is written beside the executable")

        # The user's settings (the test server's port) and message table are read.
        self.program.write_settings(settings_lines(self.server.port))
        self.program.write_message_table()
        self.start_program()
        self.expect_greeting()
        log = self.read_log()
        self.assertIn("Layout: installed", log)
        self.assertIn(self.program.settings_path, log)
        self.assertIn(os.path.join(self.program.config_home, "tovarin", "pomu_sstp.txt"), log)
        self.assertIn(user_skins, log)
        self.assertIn(shipped_skins, log)

        # The chooser lists the user's skins, then the shipped ones that no skin of the user's
        # hides: mine, night (the user's), sakura.
        self.click_widget(button=3, modifiers=("alt",))
        settings = self.wait_window(SETTINGS_TITLE)
        self.click_in(settings, *CHANGE_SKIN_BUTTON)
        chooser = self.wait_window(CHOOSER_TITLE)
        rows = self.list_rows(chooser)
        self.shot("chooser")

        def choose(row, face):
            self.double_click_in(chooser, LIST_WIDTH - 12, rows[row])
            wait_until(lambda: self.face_mismatch(face) is None, 5,
                       what="the widget to take the face of list entry %d" % row)

        choose(0, night_face)      # the user's "mine"
        choose(1, sakura_face)     # the user's "night" wins over the shipped one
        choose(0, night_face)
        choose(2, sakura_face)     # the shipped "sakura"
        self.shot("chosen")
        self.assertEqual(self.program.terminate(), 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port, BackPicture="sakura")))

    def list_rows(self, chooser):
        """The centres of the chooser's first three list entries, from the height of the
        highlight a click on the first one gives."""
        x = LIST_WIDTH - 12
        self.click_in(chooser, x, LIST_TOP + 8)
        g = self.desktop.geometry(chooser)

        def band():
            image = self.desktop.grab().crop(g.x, g.y, g.width, g.height)
            # The list's own background, low in the list where no entry is.
            background = image.pixel(x, LIST_BOTTOM - 8)
            marked = [y for y in range(LIST_TOP + 2, LIST_BOTTOM - 8)
                      if image.pixel(x, y) != background]
            return marked and (marked[0], marked[-1])

        top, bottom = wait_until(band, 5, what="the first list entry to be highlighted")
        height = bottom - top + 1
        self.assertGreater(height, 8, "a list entry %d pixels high" % height)
        return [top + height * i + height // 2 for i in range(3)]


class OneWidget(Scenario):
    def second_start(self):
        """Starts the program again beside the running one; returns its exit status."""
        env = dict(self.session.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        second = self.session.spawn(self.short_name + "-second", [self.program.executable],
                                    env=env)
        status = second.wait(15)
        second.stop()
        self.session.forget(second)
        return status

    def stacking(self):
        out = self.session.output(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def test_second_start_brings_the_running_widget_into_view(self):
        self.write_settings()
        self.start_program()
        first_pid = self.program.pid
        self.desktop.wait_tray_icon(first_pid)

        # Hidden in the tray: a second start shows it again, and ends.
        self.click_widget()
        wait_until(lambda: not self.widget_shown(), 5, what="the widget to hide")
        self.assertEqual(self.second_start(), 0)
        wait_until(self.widget_shown, 5, what="the widget to come back")
        self.shot("shown")
        self.assertTrue(self.program.running())
        self.assertEqual(len(self.desktop.tray_icons()), 1, "one tray icon")

        # Covered by another window: a second start raises it above.
        g = self.widget_geometry()
        cover = self.session.spawn(self.short_name + "-cover", [
            "xmessage", "-name", "cover", "-geometry", "%dx%d+%d+%d" % (
                g.width + 40, g.height + 40, g.x - 20, g.y - 20), "covering the widget"])
        self.addCleanup(cover.stop)
        cover_window = wait_until(lambda: self.desktop.search(class_name="^Xmessage$"), 10,
                                  what="the covering window")[0]
        wait_until(lambda: cover_window in self.stacking() and
                   self.stacking().index(cover_window) > self.stacking().index(self.widget), 5,
                   what="the covering window above the widget")
        self.shot("covered")
        self.assertEqual(self.second_start(), 0)
        wait_until(lambda: self.stacking().index(self.widget) >
                   self.stacking().index(cover_window), 5, what="the widget raised")
        self.shot("raised")
        self.assertEqual(self.program.pid, first_pid)
        self.assertTrue(self.program.running())

    def own_lock(self):
        """The lock file this program holds (it holds its process id) and the socket beside."""
        runtime = self.session.env["XDG_RUNTIME_DIR"]
        holder = ("%d\n" % self.program.pid).encode()
        for name in os.listdir(runtime):
            path = os.path.join(runtime, name)
            if name.endswith(".lock"):
                with open(path, "rb") as f:
                    if f.read() == holder:
                        return path, path[:-len(".lock")] + ".socket"
        raise AssertionError("no lock of process %d in %s" % (self.program.pid, runtime))

    def test_clean_end_removes_the_socket(self):
        # Shift + left click and SIGTERM (a log-off, kill) remove the socket; the lock file
        # stays, and the next start takes it.
        self.write_settings()
        for end in (self.end_with_shift_click, self.program.terminate):
            self.start_program()
            self.desktop.wait_tray_icon(self.program.pid)
            lock, socket = self.own_lock()
            self.assertTrue(os.path.exists(socket), socket)
            self.assertEqual(end(), 0)
            self.assertFalse(os.path.exists(socket), "%s is left after the end" % socket)
            self.assertTrue(os.path.exists(lock), lock)

    def test_start_after_a_kill_runs(self):
        self.write_settings()
        self.start_program()
        self.expect_greeting()
        self.program.process.signal(signal.SIGKILL)
        self.program.wait_exit(10)
        # The killed one's lock is left behind, and taken over.
        self.start_program()
        self.expect_request(1, spoken_script("InPowerSourceStart", self.start_percentage))
        self.assertTrue(self.program.running())

    def test_start_whatever_the_lock_file_holds(self):
        """A crash or a power cut while the lock was written leaves it empty or cut short;
        another host's start leaves its own name in it. None of it keeps the widget away."""
        self.write_settings()
        self.start_program()
        self.expect_greeting()
        self.program.process.signal(signal.SIGKILL)
        self.program.wait_exit(10)
        runtime = self.session.env["XDG_RUNTIME_DIR"]
        # The session's earlier scenarios left theirs; this program wrote its own last.
        locks = sorted((os.path.join(runtime, n) for n in os.listdir(runtime)
                        if n.endswith(".lock")), key=os.path.getmtime, reverse=True)
        self.assertTrue(locks, "no lock file left in %s" % runtime)
        for n, content in enumerate((b"", b"\x89\xff\x00garbage",
                                     b"12345\ntovarin\nanother-host\n")):
            with open(locks[0], "wb") as f:
                f.write(content)
            self.start_program()
            self.expect_request(n + 1, spoken_script("InPowerSourceStart", self.start_percentage))
            self.desktop.wait_tray_icon(self.program.pid)
            # The lock is held again: a second start hands over and ends.
            self.assertEqual(self.second_start(), 0)
            self.assertTrue(self.program.running())
            self.program.process.signal(signal.SIGKILL)
            self.program.wait_exit(10)
