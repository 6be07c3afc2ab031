"""The program under test in a folder of its own, and the texts it reads and writes.

Each scenario installs the built program into its own folder (the settings file is written
beside the executable), writes the settings file and message table it needs, starts the
program in the test session and stops it by PID.
"""

import os
import re
import shutil
import signal
import subprocess

from harness import HarnessError, wait_until

WIDGET_TITLE = "Tovarin"
LOG_TITLE = "Log"
MESSAGING_TITLE = "ポムたんこんとろ～ら～(ぉ"
SETTINGS_TITLE = "設定"
CHOOSER_TITLE = "背景選択"
KEY_HELP_TITLE = "トヴァリン - キーヘルプ"
RESTART_BOX_TITLE = "Tovarin"

# The widget's design place in pixels (3885, 1800 twips at 15 twips per pixel).
DESIGN_PLACE = (259, 120)
BUILTIN_FACE_SIZE = (150, 92)

MESSAGE_KEYS = [
    "InPowerSourceStart", "OutPowerSourceStart", "UnknownPowerSourceStart", "BatteryEmpty",
    "BatteryFew", "BatteryMedium", "BatteryFull", "BatteryCharging", "BatteryNone",
    "BatteryUnknownNt", "BatteryUnknownEtc", "InPowerSource", "OutPowerSource",
]

# Scripts that name their key and carry the percent placeholder, so a request on the wire tells
# which message was chosen and which percent the program read at start-up.
def saved_place(settings):
    """(left, top) in twips from the bytes of a settings file, or None: whole numbers as int,
    others (a device pixel at 2x is 7.5 twips) as float."""
    text = settings.decode("cp932")
    left = re.search(r"^WindowPositionLeft=(-?\d+(?:\.\d+)?)\r$", text, re.M)
    top = re.search(r"^WindowPositionTop=(-?\d+(?:\.\d+)?)\r$", text, re.M)

    def number(text):
        return float(text) if "." in text else int(text)
    return (number(left.group(1)), number(top.group(1))) if left and top else None


def table_script(key):
    return "\\h\\s0【" + key + "】残り*BL*％です。\\e"


def spoken_script(key, percent):
    return table_script(key).replace("*BL*", str(percent))


MESSAGING_GREETING = ("\\h\\s0%selfnameに関係する設定をします。\\n\\u\\s0ヘルプは%selfnameが"
                      "居とったらF1キーで教えてくれるで。\\n\\e")
HELP_SCRIPTS = {
    "pomuAddr_TXT": "\\h\\s0%selfnameの居るPCのアドレスを指定してください。\\n\\w2\\u\\s0わいは？"
                    "\\n\\w2\\h\\s0うるさいよ。\\n\\u\\s0\\w8‥\\w8‥\\w8ひでぇ。\\n\\e",
    "pomuPort_TXT": "\\h\\s0%selfnameが使うポート番号を指定してください。\\n\\w2\\u\\s0普通は"
                    "いじらんでもかまへんで。\\n\\e",
    "pomuSender_TXT": "\\h\\s0パペット・マスターの名前を入れてください。\\n\\w2\\u\\s0パペット・"
                      "マスターと言われても一般人はわからんぞ？\\n\\w2\\h\\s8%selfnameを使ってる"
                      "人が一般人？\\n\\u\\s0\\w8‥\\w8いや、\\w8それは‥。\\n\\e",
}


def request_bytes(script, sender="Tovarin", show_sender=True):
    """A request exactly as the program must put it on the wire, in code page 932."""
    # The charset line tells servers that assume UTF-8 how to read the Japanese.
    text = ("SEND SSTP/1.2\r\nCharset: Shift_JIS\r\nSender: " + sender + "\r\nScript: " + script
            + "\r\n")
    if not show_sender:
        text += "Option: nodescript\r\n"
    text += "\r\n"
    return text.encode("cp932")


def settings_lines(port, **changes):
    """The fourteen lines of a settings file, in the order the program writes them."""
    values = [
        ("WindowPositionLeft", "3885"), ("WindowPositionTop", "1800"), ("SamplingTime", "500"),
        ("AllwaysOnTop", "0"), ("BatteryFull", "100"), ("BatteryMedium", "50"),
        ("BatteryLower", "10"), ("BatteryDone", "2"), ("BackPicture", ""),
        ("PomuIP", "127.0.0.1"), ("PomuPort", str(port)), ("PomuSender", "Tovarin"),
        ("PomuDesc", "1"), ("PomuTalk", "1"),
    ]
    unknown = set(changes) - {k for k, _ in values}
    if unknown:
        raise ValueError("not settings keys: %s" % sorted(unknown))
    return [(k, str(changes.get(k, v))) for k, v in values]


def settings_bytes(lines):
    """Lines as (key, value) pairs, or raw strings for lines that are no pair (a blank line)."""
    out = []
    for line in lines:
        out.append(line if isinstance(line, str) else "%s=%s" % line)
    return "".join(l + "\r\n" for l in out).encode("cp932")


class Program:
    def __init__(self, session, build_dir, folder, name):
        self.session = session
        self.build_dir = os.path.abspath(build_dir)
        self.folder = os.path.abspath(folder)
        self.name = name
        self.process = None
        self.starts = 0
        # Variables added to the session's for this program (an installed program's XDG
        # folders).
        self.env = {}

    # ---- the folder ----
    def install(self):
        os.makedirs(self.folder, exist_ok=True)
        result = None
        if os.path.exists(os.path.join(self.build_dir, "cmake_install.cmake")):
            result = subprocess.run(["cmake", "--install", self.build_dir, "--prefix", self.folder],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result is None or result.returncode != 0:
            # A build tree without install rules: the executable and the files laid out
            # beside it are the program folder.
            for entry in os.listdir(self.build_dir):
                source = os.path.join(self.build_dir, entry)
                if entry == "tovarin" or entry in ("pomu_sstp.txt", "skin"):
                    if os.path.isdir(source):
                        shutil.copytree(source, os.path.join(self.folder, entry), dirs_exist_ok=True)
                    else:
                        shutil.copy2(source, self.folder)
        if not os.access(self.executable, os.X_OK):
            raise HarnessError("no program at %s (is %s built?)" % (self.executable, self.build_dir))
        return self

    @property
    def executable(self):
        return os.path.join(self.folder, "tovarin")

    @property
    def settings_path(self):
        return os.path.join(self.folder, "tovarin.ini")

    def write_settings(self, lines):
        with open(self.settings_path, "wb") as f:
            f.write(settings_bytes(lines))

    def read_settings(self):
        try:
            with open(self.settings_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def write_message_table(self):
        lines = ["# Test messages: each names its key and carries the percent.", ""]
        lines += ["%s=%s" % (key, table_script(key)) for key in MESSAGE_KEYS]
        with open(os.path.join(self.folder, "pomu_sstp.txt"), "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode("cp932"))

    def skins(self):
        """Sample skins in the program folder: sub-folders of skin/ holding a face.bmp."""
        root = os.path.join(self.folder, "skin")
        if not os.path.isdir(root):
            return []
        return sorted(d for d in os.listdir(root)
                      if not d.startswith(".") and os.path.isfile(os.path.join(root, d, "face.bmp")))

    # ---- the process ----
    def start(self, env_changes=None):
        if self.process and self.process.running():
            raise HarnessError("the program is already running")
        self.starts += 1
        env = dict(self.session.env)
        env.update(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        env.update(env_changes or {})
        # Started from a folder of its own: the program must find its files by its own path.
        cwd = os.path.dirname(self.folder)
        self.process = self.session.spawn("%s-program-%d" % (self.name, self.starts),
                                          [self.executable], env=env, cwd=cwd)
        return self.process

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process is not None and self.process.running()

    def terminate(self, timeout=10.0):
        """SIGTERM, as a log-off or `kill` sends it; returns the exit status."""
        self.process.signal(signal.SIGTERM)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=10.0):
        status = wait_until(lambda: self.process.popen.poll() is not None and [self.process.popen.returncode],
                            timeout, what="the program to end")
        self.process.stop()
        self.session.forget(self.process)
        return status[0]

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)

    def output(self):
        try:
            with open(self.process.log_path, "rb") as f:
                return f.read().decode(errors="replace")
        except (OSError, AttributeError):
            return ""
