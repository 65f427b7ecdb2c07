#!/usr/bin/env python3
"""Runs the real Tankora binary in an X server of its own and uses it as a person would:
clicks the buttons at their places, types into the entry dialog, answers the message
boxes, closes and maximizes the window through the window manager. Every result is
checked against the bytes on disk, read by the small reader of the log format below
(written from the format's description, sharing nothing with the program's code).

    tankora_e2e.py SCENARIO --binary PATH --hold-lock PATH --artifacts DIR

A window manager (openbox) runs on the display because the close box and maximizing are
its commands (wmctrl asks it, it sends the window WM_DELETE_WINDOW or resizes it); it
also gives new windows the keyboard focus, as a desktop does. The report's default viewer
is a stub first on PATH, and the program gets no session bus or desktop variables, so
opening the page reaches that stub and nothing of the machine's own desktop. The message
box that names the database is read back with OCR (tesseract), the only way to see its
text from outside the program.

The two-accounts scenario plays a second account (nobody) with setpriv, so it runs as root
only and reports itself skipped (exit code 77) otherwise.

Each run has its own home, data, config and temp folders and its own display; it starts
and stops every process it needs and fails with a screenshot and the window list when a
step does not happen before its deadline.
"""

import argparse
import datetime
import difflib
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

# ---------------------------------------------------------------------------------------
# The log file, read and written independently of the program.

HEADER_LENGTH = 112
FIELD_ENTRY_LENGTH = 72
MAGIC = b"WEDB"
FORMAT_VERSION = 0x00010000
CREATED_AT = bytes.fromhex("50FAA48FFE57E340")
RECORD_LENGTH = 85
DATA_START = 836
TYPE_WIDTHS = {1: 1, 2: 2, 3: 4, 4: 8, 5: 4, 6: 8, 7: 1, 8: 8, 9: 4, 11: 4, 12: 4}

# (name, type code, offset, text width) of the ten fields of an entry, in stored order.
LOG_FIELDS = [
    ("序号", 3, 4, 0),
    ("日期", 8, 8, 0),
    ("里程表读数", 6, 16, 0),
    ("行使里程", 6, 24, 0),
    ("加油量", 6, 32, 0),
    ("燃油类型", 10, 40, 20),
    ("金额", 6, 60, 0),
    ("加满", 7, 68, 0),
    ("油耗估计", 6, 69, 0),
    ("单价", 6, 77, 0),
]

NOTICE_TEXT = "本目录为数据保存目录,用户请勿手动修改或删除本目录下任何文件,以免相应的软件运行出错\r\n"
DAY_ZERO = datetime.datetime(1899, 12, 30)


def gbk(text):
    return text.encode("gbk")


def template_bytes():
    """The empty log as the format describes it, byte by byte."""
    header = MAGIC + struct.pack("<i", FORMAT_VERSION) + CREATED_AT
    header += struct.pack("<iii", 0, 1, RECORD_LENGTH)
    header += bytes(HEADER_LENGTH - len(header))
    table = struct.pack("<i", len(LOG_FIELDS))
    for name, code, offset, width in LOG_FIELDS:
        table += gbk(name).ljust(20, b"\0") + struct.pack("<iii", code, offset, width) + bytes(40)
    return header + table


class LogFile:
    """A parsed log: header values, field table and records as {field name: value}."""

    def __init__(self, data):
        if len(data) < HEADER_LENGTH + 4 or data[:4] != MAGIC:
            raise AssertionError(f"not a log file ({len(data)} bytes, starts {data[:4]!r})")
        self.data = data
        self.format_version, = struct.unpack_from("<i", data, 4)
        self.stored_records, self.next_record_id, self.record_length = struct.unpack_from("<iii", data, 16)
        field_count, = struct.unpack_from("<i", data, HEADER_LENGTH)
        self.fields = []
        for i in range(field_count):
            at = HEADER_LENGTH + 4 + i * FIELD_ENTRY_LENGTH
            raw_name = data[at:at + 20]
            code, offset, width = struct.unpack_from("<iii", data, at + 20)
            name = raw_name.split(b"\0", 1)[0].decode("gbk")
            self.fields.append((name, code, offset, width if code == 10 else TYPE_WIDTHS[code]))
        self.data_start = HEADER_LENGTH + 4 + field_count * FIELD_ENTRY_LENGTH
        self.records = []
        for n in range(self.stored_records):
            start = self.data_start + n * self.record_length
            raw = data[start:start + self.record_length]
            if len(raw) != self.record_length:
                raise AssertionError(f"record {n + 1} is cut short")
            record = {"recordId": struct.unpack_from("<i", raw, 0)[0], "raw": raw}
            for name, code, offset, width in self.fields:
                record[name] = decode_field(code, raw[offset:offset + width])
            self.records.append(record)

    @staticmethod
    def read(path):
        with open(path, "rb") as file:
            return LogFile(file.read())


def decode_field(code, raw):
    if code == 3:
        return struct.unpack("<i", raw)[0]
    if code in (6, 8):
        return struct.unpack("<d", raw)[0]
    if code == 7:
        return raw[0] != 0
    if code == 10:
        return raw.split(b"\0", 1)[0].decode("gbk")
    raise AssertionError(f"field type {code} is not used by the log")


def encode_record(record_id, values):
    raw = bytearray(RECORD_LENGTH)
    struct.pack_into("<i", raw, 0, record_id)
    for name, code, offset, width in LOG_FIELDS:
        value = values[name]
        if code == 3:
            struct.pack_into("<i", raw, offset, value)
        elif code in (6, 8):
            struct.pack_into("<d", raw, offset, value)
        elif code == 7:
            raw[offset] = 1 if value else 0
        else:
            text = gbk(value)[:width]
            raw[offset:offset + len(text)] = text
    return bytes(raw)


def log_bytes(entries):
    """A log holding the entries (dicts by field name), ids and serials 1 ... n."""
    data = bytearray(template_bytes())
    struct.pack_into("<ii", data, 16, len(entries), len(entries) + 1)
    for n, values in enumerate(entries, start=1):
        data += encode_record(n, dict(values, 序号=n))
    return bytes(data)


def realistic_entries(last_day, years=3, seed=15):
    """About three years of a family car's refuelling up to last_day: a fill every week
    or two, a partial fill now and then, winter a little thirstier, the price drifting."""
    rng = random.Random(seed)
    capacity, level, odometer = 50.0, 50.0, 23480.0
    day = last_day - datetime.timedelta(days=365 * years)
    entries = []
    while True:
        day += datetime.timedelta(days=rng.randint(6, 13))
        if day > last_day:
            return entries
        distance = round(rng.uniform(330, 560))
        winter = day.month in (12, 1, 2)
        consumption = rng.gauss(7.4 + (0.7 if winter else 0.0), 0.35)
        level = max(4.0, level - distance * consumption / 100)
        odometer += distance
        months = (day - (last_day - datetime.timedelta(days=365 * years))).days / 30.4
        price = round(7.15 + 0.03 * months + 0.25 * ((day.month % 6) / 6) + rng.uniform(-0.05, 0.05), 2)
        full = rng.random() > 0.15
        litres = round(capacity - level, 2) if full else float(rng.choice((15, 20, 25)))
        level = capacity if full else min(capacity, level + litres)
        moment = datetime.datetime(day.year, day.month, day.day, rng.randint(7, 20), rng.choice((0, 15, 30, 45)))
        entries.append({"日期": day_count(moment), "里程表读数": odometer, "行使里程": 0.0, "加油量": litres,
                        "燃油类型": "92" if rng.random() > 0.2 else "95", "金额": round(litres * price, 2),
                        "加满": full, "油耗估计": 0.0, "单价": price})


def utc_now():
    return datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)


def day_count(moment):
    return (moment - DAY_ZERO) / datetime.timedelta(days=1)


def read_settings(path):
    """The [section] key=value pairs of an INI file of GBK bytes."""
    sections, current = {}, None
    with open(path, "rb") as file:
        for line in file.read().decode("gbk").splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current[key.strip()] = value.strip()
    return sections


# Three full fills, seeded into the log of the scenarios that start from entries. The
# stored distance and estimate are deliberately not 0: the program must never show them.
SEED_ENTRIES = [
    {"日期": day_count(datetime.datetime(2026, 3, 1, 8, 30)), "里程表读数": 12000.0, "行使里程": 111.0,
     "加油量": 40.0, "燃油类型": "93", "金额": 300.0, "加满": True, "油耗估计": 222.0, "单价": 7.5},
    {"日期": day_count(datetime.datetime(2026, 3, 15, 18, 5)), "里程表读数": 12500.0, "行使里程": 111.0,
     "加油量": 38.0, "燃油类型": "97", "金额": 304.0, "加满": True, "油耗估计": 222.0, "单价": 8.0},
    {"日期": day_count(datetime.datetime(2026, 3, 29, 12, 0)), "里程表读数": 13100.0, "行使里程": 111.0,
     "加油量": 45.0, "燃油类型": "93", "金额": 337.5, "加满": True, "油耗估计": 222.0, "单价": 7.5},
]
# What the list shows for them: the distance from the previous reading, and the
# full-to-full estimate 45 / 600 x 100 on the row that opens the interval.
SEED_ROWS = [
    ["1", "2026年3月1日", "12000公里", "未知", "40升", "93号", "300元", "是", "不可计算"],
    ["2", "2026年3月15日", "12500公里", "500公里", "38升", "97号", "304元", "是", "7.5升/百公里"],
    ["3", "2026年3月29日", "13100公里", "600公里", "45升", "93号", "337.5元", "是", "不可计算"],
]
COLUMNS = [("序号", 50), ("日期", 100), ("里程表读数", 90), ("行使里程", 90), ("加油量", 60),
           ("燃油类型", 65), ("金额", 65), ("加满", 50), ("油耗估计", 100)]

# ---------------------------------------------------------------------------------------
# Places of the controls in client coordinates: the centre of each control's design box.

MAIN_TITLE = "Tankora v3.0"
STATISTICS_TITLE = "统计图表"
ADD_BUTTON = (467 + 34, 410 + 12)
MODIFY_BUTTON = (537 + 34, 410 + 12)
DELETE_BUTTON = (607 + 34, 410 + 12)
REPORT_BUTTON = (537 + 34, 441 + 12)
CLOSE_BUTTON = (607 + 34, 441 + 12)
SYNC_CONFLICT_TITLE = "同步冲突"
MAIN_CLIENT_SIZE = (698, 482)
LIST_PLACE = (2, 2, 694, 402)
# The list without its serial column, where the focus frame of the current cell is drawn
# whenever the list holds the focus.
LIST_ROWS_BESIDE_SERIALS = (2 + 52, 2, 694 - 52, 402)

ODOMETER_BOX = (93 + 68, 34 + 11)
FUEL_TYPE_BOX = (93 + 50, 61 + 10)  # the edit part, left of the arrow
UNIT_PRICE_BOX = (93 + 68, 84 + 11)
AMOUNT_BOX = (93 + 68, 112 + 11)
LITRES_BOX = (93 + 68, 141 + 11)
OK_BUTTON = (93 + 35, 206 + 12)
CANCEL_BUTTON = (167 + 32, 206 + 12)
DIALOG_CLIENT_SIZE = (295, 249)

SCREEN_SIZE = (1280, 800)
WAIT_SECONDS = float(os.environ.get("TANKORA_E2E_WAIT", "45"))


class E2EFailure(Exception):
    pass


def write_viewer_stub(folder, record_in):
    """A default viewer that records in record_in what it was asked to open, then takes its time."""
    stub = os.path.join(folder, "xdg-open")
    with open(stub, "w") as file:
        file.write("#!/bin/sh\n"
                   f"echo $$ > '{record_in}/viewer.pid'\n"
                   f"printf '%s\\n' \"$@\" > '{record_in}/viewer.args.part'\n"
                   f"mv '{record_in}/viewer.args.part' '{record_in}/viewer.args'\n"
                   "exec sleep 120\n")
    os.chmod(stub, 0o755)


def check(condition, message):
    if not condition:
        raise E2EFailure(message)


def run(args, env, check_rc=True, timeout=30):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, timeout=timeout)
    if check_rc and result.returncode != 0:
        raise E2EFailure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("utf-8", errors="replace")


class Session:
    """One display, one window manager, the program started as often as the scenario
    needs, and the temporary folders the program sees as home."""

    def __init__(self, name, binary, hold_lock, artifacts):
        self.name = name
        self.binary = binary
        self.hold_lock_binary = hold_lock
        self.artifacts = artifacts
        self.root = tempfile.mkdtemp(prefix=f"tankora-e2e-{name}-")
        self.home = self.mkdir("home")
        self.data_home = self.mkdir("data")
        self.config_home = self.mkdir("config")
        self.temp = self.mkdir("tmp")
        self.runtime = self.mkdir("runtime")
        os.chmod(self.runtime, 0o700)
        self.stub_bin = self.mkdir("bin")
        self.processes = []  # everything started here, stopped in reverse order
        self.stray_pids = []  # processes the program started that the session must end
        self.display = None
        self.app = None
        self.app_log = None
        self.write_viewer_stub()

    def mkdir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        return path

    # Where the program keeps things for this home.
    @property
    def data_root(self):
        return os.path.join(self.data_home, "Ravelt")

    @property
    def database(self):
        return os.path.join(self.data_root, "Tankora", "car.mdb")

    @property
    def settings(self):
        return os.path.join(self.data_root, "Raveltsoft.p")

    @property
    def report(self):
        return os.path.join(self.temp, f"tankora-{os.geteuid()}", "tmp.htm")

    def tool_env(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "LC_ALL": "C.UTF-8",
               "TMPDIR": self.temp}
        if self.display is not None:
            env["DISPLAY"] = self.display
        return env

    def app_env(self):
        # No session bus, desktop or browser variables: opening the report must reach the
        # viewer stub first on PATH and nothing of the machine's own desktop.
        env = self.tool_env()
        env.update({
            "PATH": self.stub_bin + os.pathsep + env["PATH"],
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
            "TZ": "UTC",
        })
        return env

    def write_viewer_stub(self):
        write_viewer_stub(self.stub_bin, self.root)

    # -- processes -----------------------------------------------------------------

    def start(self, args, env, **kwargs):
        process = subprocess.Popen(args, env=env, stdin=kwargs.pop("stdin", subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb_log = open(os.path.join(self.root, "xvfb.log"), "wb")
        self.start(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                    "-screen", "0", f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24"],
                   self.tool_env(), pass_fds=[write_end], stdout=self.xvfb_log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while not number.endswith(b"\n"):
            check(time.monotonic() < deadline, "Xvfb did not report its display number")
            chunk = os.read(read_end, 16)
            check(chunk, "Xvfb ended before it reported its display number")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

        # A window manager gives the window its close box and its maximize command.
        self.wm_log = open(os.path.join(self.root, "openbox.log"), "wb")
        self.start(["openbox", "--sm-disable"], self.tool_env(), stdout=self.wm_log, stderr=subprocess.STDOUT)
        self.wait_for("the window manager", lambda: "window id" in run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.tool_env(), check_rc=False))

    def start_app(self, first_window=MAIN_TITLE):
        """Starts the program; the first window it shows, once settled (the main window,
        unless a box comes up over it at start)."""
        check(self.app is None or self.app.poll() is not None, "the program is already running")
        self.app_log = open(os.path.join(self.root, "app.log"), "ab")
        self.app = self.start([self.binary], self.app_env(), cwd=self.home, stdout=self.app_log,
                              stderr=subprocess.STDOUT)
        return self.wait_for_window(first_window)

    def wait_app_exit(self):
        self.wait_for("the program to end", lambda: self.app.poll() is not None, check_alive=False)
        return self.app.returncode

    def hold_lock(self, path):
        holder = self.start([self.hold_lock_binary, path], self.tool_env(), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if holder.stdout.readline() != b"locked\n":
            holder.wait(timeout=WAIT_SECONDS)
            raise E2EFailure(f"the lock holder did not lock: {holder.stderr.read().decode(errors='replace')}")
        return holder

    @staticmethod
    def release_lock(holder):
        holder.stdin.close()
        holder.wait(timeout=WAIT_SECONDS)

    def stop(self):
        for pid in self.stray_pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for stream in ("app_log", "xvfb_log", "wm_log"):
            handle = getattr(self, stream, None)
            if handle:
                handle.close()

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    # -- waiting -------------------------------------------------------------------

    def wait_for(self, what, probe, timeout=None, check_alive=True):
        deadline = time.monotonic() + (timeout or WAIT_SECONDS)
        while True:
            value = probe()
            if value:
                return value
            if check_alive and self.app is not None and self.app.poll() is not None:
                raise E2EFailure(f"the program ended (exit code {self.app.returncode}) while waiting for {what}")
            if time.monotonic() > deadline:
                raise E2EFailure(f"timed out waiting for {what}")
            time.sleep(0.1)

    # -- windows -------------------------------------------------------------------

    def app_windows(self):
        """The program's visible windows as (id, title)."""
        if self.app is None or self.app.poll() is not None:
            return []
        out = run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)], self.tool_env(),
                  check_rc=False)
        windows = []
        for line in out.split():
            title = self.window_title(line)
            if title is not None:
                windows.append((line, title))
        return windows

    def window_title(self, window):
        out = run(["xprop", "-id", window, "-notype", "_NET_WM_NAME"], self.tool_env(), check_rc=False)
        match = re.search(r'= "(.*)"$', out.strip())
        return match.group(1) if match else None

    def find_window(self, title):
        for window, shown in self.app_windows():
            if shown == title:
                return window
        return None

    def geometry(self, window):
        out = run(["xwininfo", "-id", window], self.tool_env())
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            values[key] = int(re.search(re.escape(key) + r":\s+(-?\d+)", out).group(1))
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def frame_geometry(self, window):
        """The window with the frame its window manager drew around it."""
        x, y, width, height = self.geometry(window)
        out = run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], self.tool_env(), check_rc=False)
        match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        left, right, top, bottom = map(int, match.groups()) if match else (0, 0, 0, 0)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def icon_sizes(self, window):
        """The sizes of the pictures in the window's _NET_WM_ICON, as xprop reads them."""
        out = run(["xprop", "-id", window, "-notype", "_NET_WM_ICON"], self.tool_env(), check_rc=False)
        return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]

    def focused_window(self):
        return run(["xdotool", "getwindowfocus"], self.tool_env(), check_rc=False).strip()

    def wait_for_window(self, title):
        """The window once it is shown, placed and holds the keyboard focus."""
        window = self.wait_for(f"a window titled {title!r}", lambda: self.find_window(title))
        last = [None]
        shown = time.monotonic()

        def settled():
            place = self.geometry(window)
            steady, last[0] = place == last[0], place
            if not steady:
                return False
            if self.focused_window() == window:
                return True
            # The window manager focuses new windows; should it hold back, do as a user
            # would and bring the window to the front.
            if time.monotonic() - shown > 5:
                run(["wmctrl", "-i", "-a", window], self.tool_env(), check_rc=False)
            return False

        self.wait_for(f"the window {title!r} to settle and take the focus", settled)
        return window

    def wait_window_gone(self, window, what):
        self.wait_for(what, lambda: window not in [w for w, _ in self.app_windows()])

    def window_state(self, window):
        return run(["xprop", "-id", window, "_NET_WM_STATE"], self.tool_env(), check_rc=False)

    # -- input ---------------------------------------------------------------------

    def click(self, window, place, repeat=1):
        args = ["xdotool", "mousemove", "--window", window, str(place[0]), str(place[1]), "click"]
        if repeat > 1:
            args += ["--repeat", str(repeat), "--delay", "90"]
        run(args + ["1"], self.tool_env())

    def key(self, *keys):
        run(["xdotool", "key", "--delay", "60", *keys], self.tool_env())

    def type_into(self, window, place, text, replace=False):
        self.click(window, place)
        if replace:
            self.key("ctrl+a")
        run(["xdotool", "type", "--delay", "40", text], self.tool_env())

    def close_box(self, window):
        # What the title bar's close box does: the window manager asks the window to close.
        run(["wmctrl", "-i", "-c", window], self.tool_env())

    # -- pictures ------------------------------------------------------------------

    def clear_artifacts(self):
        os.makedirs(self.artifacts, exist_ok=True)
        for name in os.listdir(self.artifacts):
            if name.startswith(self.name + "-"):
                os.remove(os.path.join(self.artifacts, name))

    def screenshot(self, window, name):
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, f"{self.name}-{name}.png")
        run(["import", "-window", window, path], self.tool_env())
        return path

    def pixels(self, window, crop):
        """RGB rows of a part of a window, (left, top, width, height) in its client area."""
        left, top, width, height = crop
        data = subprocess.run(["import", "-window", window, "-crop", f"{width}x{height}+{left}+{top}",
                               "-depth", "8", "ppm:-"], env=self.tool_env(), stdout=subprocess.PIPE,
                              check=True, timeout=30).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        check(match, "the screenshot is not a picture")
        w, h = int(match.group(1)), int(match.group(2))
        body = data[match.end():]
        return [[tuple(body[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]

    def steady_pixels(self, window, crop):
        """A part of a window once two pictures of it in a row agree (painting is done)."""
        last = [None]

        def steady():
            picture = self.pixels(window, crop)
            same, last[0] = picture == last[0], picture
            return same

        self.wait_for("the window to finish painting", steady)
        return last[0]

    def list_rows_shown(self, window):
        """The number of rows drawn in the log list, counted from its grid lines."""
        left, top, width, height = LIST_PLACE
        column = [row[0] for row in self.pixels(window, (left + 45, top, 1, height))]
        # The header ends in a dark line and every row in a grey grid line, each a pixel or
        # two high; a longer dark run is the fill of a selected row, which joins the lines
        # above and below it: its two ends stand for them.
        # The list's own frame at its top and bottom is left out.
        dark = [3 < y < height - 4 and max(pixel) < 0xD8 for y, pixel in enumerate(column)] + [False]
        lines, start = [], None
        for y, is_dark in enumerate(dark):
            if is_dark and start is None:
                start = y
            elif not is_dark and start is not None:
                if y - start <= 3:
                    lines.append((start + y - 1) // 2)
                else:
                    lines += [start, y - 1]
                start = None
        return max(0, len(lines) - 1), lines

    def row_centre(self, window, row):
        _, lines = self.list_rows_shown(window)
        check(len(lines) > row, f"the list shows no row {row}")
        left, top, _, _ = LIST_PLACE
        return (left + 25, top + (lines[row - 1] + lines[row]) // 2)

    def ocr(self, window):
        """The text of a window as OCR reads it."""
        picture = self.screenshot(window, "box")
        bigger = os.path.join(self.root, "box-large.png")
        run(["convert", picture, "-scale", "300%", bigger], self.tool_env())
        return run(["tesseract", bigger, "stdout"], self.tool_env(), timeout=60)

    # -- failure -------------------------------------------------------------------

    def record_failure(self):
        lines = [f"scenario {self.name} failed; display {self.display}; files in {self.root}"]
        if self.display:
            try:
                os.makedirs(self.artifacts, exist_ok=True)
                shot = os.path.join(self.artifacts, f"{self.name}-failure.png")
                run(["import", "-window", "root", shot], self.tool_env())
                lines.append(f"screenshot: {shot}")
                out = run(["xdotool", "search", "--onlyvisible", "--name", "."], self.tool_env(), check_rc=False)
                lines.append("visible windows:")
                for window in out.split():
                    try:
                        lines.append(f"  {window} {self.window_title(window)!r} {self.geometry(window)}")
                    except (E2EFailure, AttributeError):
                        lines.append(f"  {window} (gone)")
                lines.append(f"focus: {self.focused_window()}")
            except Exception as error:  # the report of a failure must not hide it
                lines.append(f"(could not look at the screen: {error})")
        if self.app is not None:
            lines.append(f"program exit code: {self.app.poll()}")
            log = os.path.join(self.root, "app.log")
            if os.path.exists(log):
                with open(log, "rb") as file:
                    lines.append("program output:\n" + file.read()[-2000:].decode(errors="replace"))
        for path in (self.database, self.settings, self.report):
            lines.append(f"{path}: {os.path.getsize(path) if os.path.exists(path) else 'missing'}")
        text = "\n".join(lines)
        if self.artifacts:
            with open(os.path.join(self.artifacts, f"{self.name}-failure.txt"), "w") as file:
                file.write(text + "\n")
        print(text, file=sys.stderr)


# ---------------------------------------------------------------------------------------
# Steps shared by the scenarios.

def seed_log(session, entries):
    os.makedirs(os.path.dirname(session.database), exist_ok=True)
    data = log_bytes(entries)
    with open(session.database, "wb") as file:
        file.write(data)
    return data


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


def open_dialog(session, main, button, title):
    session.click(main, button)
    return session.wait_for_window(title)


def fill_entry(session, dialog, odometer, unit_price, amount, fuel_type=None, not_full=False):
    session.type_into(dialog, ODOMETER_BOX, odometer, replace=True)
    if fuel_type is not None:
        session.type_into(dialog, FUEL_TYPE_BOX, fuel_type, replace=True)
    session.type_into(dialog, UNIT_PRICE_BOX, unit_price, replace=True)
    session.type_into(dialog, AMOUNT_BOX, amount, replace=True)
    if not_full:
        # From the litres box the tab reaches the full-tank list; Down picks "否".
        session.click(dialog, LITRES_BOX)
        session.key("Tab", "Down")


def press_ok_and_wait_saved(session, dialog, records_expected):
    session.click(dialog, OK_BUTTON)
    session.wait_window_gone(dialog, "the dialog to close after OK")
    session.wait_for(f"the log to hold {records_expected} records",
                     lambda: LogFile.read(session.database).stored_records == records_expected)
    return LogFile.read(session.database)


def answer_box(session, title):
    """Waits for a message box and presses its default button with Enter."""
    box = session.wait_for_window(title)
    session.key("Return")
    session.wait_window_gone(box, f"the box {title!r} to close")


def assert_close(actual, expected, what, tolerance=1e-9):
    check(abs(actual - expected) <= tolerance, f"{what}: {actual!r}, expected {expected!r}")


def assert_entry(record, what, **expected):
    for key, value in expected.items():
        name = {"odometer": "里程表读数", "litres": "加油量", "amount": "金额", "unit_price": "单价",
                "fuel_type": "燃油类型", "full": "加满", "serial": "序号", "distance": "行使里程",
                "estimate": "油耗估计"}[key]
        if isinstance(value, float):
            assert_close(record[name], value, f"{what} {name}")
        else:
            check(record[name] == value, f"{what} {name}: {record[name]!r}, expected {value!r}")


def assert_dated_now(record, since, what):
    now = day_count(utc_now())
    stored = record["日期"]
    check(since - 1 / 1440 <= stored <= now + 1 / 1440,
          f"{what} date {stored!r} does not lie between {since!r} and {now!r} (the dialog's current time)")


def assert_settings(session, key, value):
    check(os.path.exists(session.settings), f"no settings file at {session.settings}")
    section = read_settings(session.settings).get("Tankora", {})
    check(section.get(key) == value, f"settings [Tankora] {key} = {section.get(key)!r}, expected {value!r}")


# ---------------------------------------------------------------------------------------
# Scenarios.

def first_start(session):
    main = session.start_app()
    check(session.geometry(main)[2:] == MAIN_CLIENT_SIZE,
          f"main window client size {session.geometry(main)[2:]}, expected {MAIN_CLIENT_SIZE}")
    notice = os.path.join(session.data_root, "用户注意.txt")
    check(os.path.isdir(os.path.dirname(session.database)), "the data folder was not made")
    check(os.path.exists(notice) and read_file(notice) == gbk(NOTICE_TEXT), "the notice file is missing or wrong")
    check(read_file(session.database) == template_bytes(), "car.mdb is not the 836-byte empty log")
    log = LogFile.read(session.database)
    check((log.stored_records, log.next_record_id, log.data_start) == (0, 1, DATA_START), "the empty log's header")
    check(not os.path.exists(session.settings), "the settings file exists before the window closed")

    # The close box: the window manager's close request ends the program.
    session.close_box(main)
    check(session.wait_app_exit() == 0, f"exit code {session.app.returncode} after the close box")
    assert_settings(session, "位置", "0")

    # The Close button, on a log that now exists and must stay as it is.
    os.remove(session.settings)
    main = session.start_app()
    session.click(main, CLOSE_BUTTON)
    check(session.wait_app_exit() == 0, f"exit code {session.app.returncode} after the Close button")
    assert_settings(session, "位置", "0")
    check(read_file(session.database) == template_bytes(), "a second start changed the empty log")


def add_entries(session):
    main = session.start_app()
    started = day_count(utc_now())

    dialog = open_dialog(session, main, ADD_BUTTON, "添加")
    check(session.geometry(dialog)[2:] == DIALOG_CLIENT_SIZE,
          f"dialog client size {session.geometry(dialog)[2:]}, expected {DIALOG_CLIENT_SIZE}")
    fill_entry(session, dialog, "1000", "7.5", "300")
    press_ok_and_wait_saved(session, dialog, 1)

    dialog = open_dialog(session, main, ADD_BUTTON, "添加")
    fill_entry(session, dialog, "1500", "8", "400", fuel_type="97", not_full=True)
    session.screenshot(dialog, "entry-dialog")
    press_ok_and_wait_saved(session, dialog, 2)

    dialog = open_dialog(session, main, ADD_BUTTON, "添加")
    # The dialog remembers the fuel type shown last; this entry goes back to 93.
    fill_entry(session, dialog, "2100", "7.6", "380", fuel_type="93")
    log = press_ok_and_wait_saved(session, dialog, 3)

    check(log.next_record_id == 4, f"nextRecordId {log.next_record_id}, expected 4")
    check(len(read_file(session.database)) == DATA_START + 3 * RECORD_LENGTH, "the file length")
    check([r["recordId"] for r in log.records] == [1, 2, 3], "record ids")
    expected = [
        dict(serial=1, odometer=1000.0, unit_price=7.5, amount=300.0, litres=40.0, fuel_type="93", full=True),
        dict(serial=2, odometer=1500.0, unit_price=8.0, amount=400.0, litres=50.0, fuel_type="97", full=False),
        dict(serial=3, odometer=2100.0, unit_price=7.6, amount=380.0, litres=50.0, fuel_type="93", full=True),
    ]
    for n, (record, values) in enumerate(zip(log.records, expected), start=1):
        assert_entry(record, f"entry {n}", distance=0.0, estimate=0.0, **values)
        assert_dated_now(record, started, f"entry {n}")
    session.wait_for("the list to show three rows", lambda: session.list_rows_shown(main)[0] == 3)
    session.screenshot(main, "main-window")

    session.click(main, CLOSE_BUTTON)
    check(session.wait_app_exit() == 0, "exit code after Close")
    assert_settings(session, "油耗信息.燃油类型", "93")


def modify_entry(session):
    seeded = seed_log(session, SEED_ENTRIES)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == 3)

    session.click(main, session.row_centre(main, 2), repeat=2)
    dialog = session.wait_for_window("修改")
    session.type_into(dialog, ODOMETER_BOX, "12600", replace=True)
    session.type_into(dialog, UNIT_PRICE_BOX, "8.5", replace=True)
    session.type_into(dialog, AMOUNT_BOX, "340", replace=True)
    session.click(dialog, OK_BUTTON)
    session.wait_window_gone(dialog, "the dialog to close after OK")
    session.wait_for("the second entry to change",
                     lambda: LogFile.read(session.database).records[1]["里程表读数"] == 12600.0)

    log = LogFile.read(session.database)
    check(log.stored_records == 3 and log.next_record_id == 4, "a modification changed the record count or ids")
    second = log.records[1]
    check(second["recordId"] == 2, f"the modified entry's id is {second['recordId']}")
    assert_entry(second, "the modified entry", serial=2, odometer=12600.0, unit_price=8.5, amount=340.0,
                 litres=40.0, fuel_type="97", full=True, distance=0.0, estimate=0.0)
    assert_close(second["日期"], SEED_ENTRIES[1]["日期"], "the modified entry's date", 1.5 / 86400)
    original = LogFile(seeded)
    for n in (0, 2):
        check(log.records[n]["raw"] == original.records[n]["raw"], f"entry {n + 1} changed")
    session.click(main, CLOSE_BUTTON)
    session.wait_app_exit()


def delete_entry(session):
    seed_log(session, SEED_ENTRIES)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == 3)

    session.click(main, session.row_centre(main, 1))
    session.click(main, DELETE_BUTTON)
    answer_box(session, "询问")  # Yes is the default answer
    session.wait_for("the log to hold two records", lambda: LogFile.read(session.database).stored_records == 2)

    log = LogFile.read(session.database)
    check(len(log.data) == DATA_START + 2 * RECORD_LENGTH, f"file length {len(log.data)} after the purge")
    check([r["recordId"] for r in log.records] == [2, 3], f"ids {[r['recordId'] for r in log.records]}")
    check([r["序号"] for r in log.records] == [1, 2], f"serials {[r['序号'] for r in log.records]}")
    check(log.next_record_id == 4, f"nextRecordId {log.next_record_id}, expected 4")
    assert_entry(log.records[0], "the first remaining entry", odometer=12500.0, fuel_type="97")
    assert_entry(log.records[1], "the second remaining entry", odometer=13100.0, fuel_type="93")
    session.wait_for("the list to show two rows", lambda: session.list_rows_shown(main)[0] == 2)
    session.click(main, CLOSE_BUTTON)
    session.wait_app_exit()


def report(session):
    seed_log(session, SEED_ENTRIES)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == 3)

    session.click(main, REPORT_BUTTON)
    args_file = os.path.join(session.root, "viewer.args")
    session.wait_for("the default viewer to be started", lambda: os.path.exists(args_file))
    with open(os.path.join(session.root, "viewer.pid")) as file:
        viewer = int(file.read())
    session.stray_pids.append(viewer)
    with open(args_file) as file:
        args = file.read().splitlines()
    check(args in ([session.report], ["file://" + urllib.parse.quote(session.report)]),
          f"the viewer was asked to open {args!r}, not {session.report}")

    page = read_file(session.report)
    check(page.startswith(b"<html>\r\n") and page.endswith(b"</table></body></html>"), "the page's frame")
    check(gbk("Tankora v3.0 生成的油耗报告") in page, "the page's title line")
    check(gbk("charset=gb2312") in page, "the page declares its code page")
    at = 0
    cells = [f'<td bgcolor="#EEEDEA" width="{w}">{t}</td>\r\n' for t, w in COLUMNS]
    for row in SEED_ROWS:
        cells += [f'<td bgcolor="#FFFFFF" width="{w}">{t}</td>\r\n' for t, (_, w) in zip(row, COLUMNS)]
    for cell in cells:
        found = page.find(gbk(cell), at)
        check(found >= 0, f"the page lacks the cell {cell.strip()!r} (in list order)")
        at = found + 1

    # The viewer still sleeps; the program must not wait for it.
    check(os.path.exists(f"/proc/{viewer}"), "the viewer stub ended early")
    dialog = open_dialog(session, main, ADD_BUTTON, "添加")
    check(os.path.exists(f"/proc/{viewer}"), "the program answered only after the viewer ended")
    session.click(dialog, CANCEL_BUTTON)
    session.wait_window_gone(dialog, "the dialog to close after Cancel")
    session.click(main, CLOSE_BUTTON)
    session.wait_app_exit()


def restart_maximized(session):
    seeded = seed_log(session, SEED_ENTRIES)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == 3)
    before = session.steady_pixels(main, LIST_ROWS_BESIDE_SERIALS)
    session.click(main, CLOSE_BUTTON)
    session.wait_app_exit()
    check(read_file(session.database) == seeded, "showing and closing changed the log")

    main = session.start_app()
    session.wait_for("the list to show the same rows", lambda: session.list_rows_shown(main)[0] == 3)
    after = session.steady_pixels(main, LIST_ROWS_BESIDE_SERIALS)
    check(after == before, "the list looks different after a restart")
    check(session.geometry(main)[2:] == MAIN_CLIENT_SIZE, "the window did not open in its normal size")

    run(["wmctrl", "-i", "-r", main, "-b", "add,maximized_vert,maximized_horz"], session.tool_env())
    session.wait_for("the window to be maximized", lambda: session.geometry(main)[2] == SCREEN_SIZE[0])
    session.close_box(main)
    check(session.wait_app_exit() == 0, "exit code after the close box")
    assert_settings(session, "位置", "3")

    main = session.start_app()
    session.wait_for("the window to open maximized",
                     lambda: session.geometry(main)[2] == SCREEN_SIZE[0]
                     and session.geometry(main)[3] > MAIN_CLIENT_SIZE[1]
                     and "MAXIMIZED_HORZ" in session.window_state(main))
    session.screenshot(main, "maximized")
    session.click(main, CLOSE_BUTTON)
    session.wait_app_exit()
    assert_settings(session, "位置", "3")


def bad_input(session):
    # A data folder whose name looks like markup: the box naming the log shows it as it is.
    session.data_home = session.mkdir(MARKUP_FOLDER)
    main = session.start_app()
    dialog = open_dialog(session, main, ADD_BUTTON, "添加")

    # OK with the odometer empty: refused with a box, nothing stored, the entry kept.
    session.type_into(dialog, UNIT_PRICE_BOX, "7.5")
    session.type_into(dialog, AMOUNT_BOX, "300")
    session.click(dialog, OK_BUTTON)
    answer_box(session, "失败")
    check(session.find_window("添加") == dialog, "the dialog closed after a refused entry")
    check(read_file(session.database) == template_bytes(), "a refused entry changed the log")

    # Letters in the amount count as the number in front of them.
    session.type_into(dialog, ODOMETER_BOX, "1000")
    session.type_into(dialog, AMOUNT_BOX, "12abc", replace=True)

    # Another program holds the log: the box names the file, the entry waits in the dialog.
    holder = session.hold_lock(session.database)
    session.click(dialog, OK_BUTTON)
    box = session.wait_for_window("信息：")
    text = session.ocr(box)
    expect_path_shown(text, session.database)
    # Shown as markup, the tags would vanish; shown as text, each '>' stands (OCR may take
    # a '<' for another letter).
    check(re.search(r"a.{1,2}b>x.{1,2}i>y", re.sub(r"\s", "", text)) is not None,
          f"the box shows {MARKUP_FOLDER!r} as markup; OCR read {text!r}")
    session.key("Return")
    session.wait_window_gone(box, "the box to close")
    check(session.find_window("添加") == dialog, "the dialog closed though the log was locked")
    check(read_file(session.database) == template_bytes(), "the locked log was changed")

    session.release_lock(holder)
    log = press_ok_and_wait_saved(session, dialog, 1)
    assert_entry(log.records[0], "the entry saved after the lock", serial=1, odometer=1000.0, amount=12.0,
                 unit_price=7.5, litres=1.6, fuel_type="93", full=True)
    session.click(main, CLOSE_BUTTON)
    session.wait_app_exit()


MARKUP_FOLDER = "a<b>x<i>y"


def assert_frame_centred(session, window, what):
    """The window's frame, as the window manager drew it, stands in the middle of the screen."""
    frame = session.frame_geometry(window)
    check(frame != session.geometry(window), f"{what} has no frame to centre")
    x, y, width, height = frame
    centre = (x + width / 2, y + height / 2)
    wanted = (SCREEN_SIZE[0] / 2, SCREEN_SIZE[1] / 2)
    check(abs(centre[0] - wanted[0]) <= 1 and abs(centre[1] - wanted[1]) <= 1,
          f"{what}'s frame {frame} has its centre at {centre}, not at the screen's {wanted}")


def assert_program_icon(session, window, what):
    sizes = session.icon_sizes(window)
    check((16, 16) in sizes and (32, 32) in sizes and (48, 48) in sizes,
          f"{what} carries the icon sizes {sizes}, not the program's icon at 16, 32 and 48 pixels")


def keyboard(session):
    """The program as a keyboard user meets it: frames centred, the icon on the windows,
    the dialog's fields in screen order with Tab, Return on the focused button, and the
    list's keys for Modify, Delete and Add."""
    seed_log(session, SEED_ENTRIES)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == 3)
    assert_frame_centred(session, main, "the main window")
    assert_program_icon(session, main, "the main window")

    # Insert opens Add wherever the focus is; the fields go top to bottom with Tab and
    # Return on the focused OK saves.
    session.key("Insert")
    dialog = session.wait_for_window("添加")
    assert_frame_centred(session, dialog, "the dialog")
    assert_program_icon(session, dialog, "the dialog")
    # No mouse: the dialog opens on the date picker, and Tab leaves it for the odometer.
    type_text = lambda text: run(["xdotool", "type", "--delay", "40", text], session.tool_env())
    session.key("Tab")
    type_text("14000")
    session.key("Tab", "ctrl+a")
    type_text("97")
    session.key("Tab")
    type_text("8")
    session.key("Tab")
    type_text("400")
    session.key("Tab", "Tab", "Down", "Tab", "Return")  # past the litres, 否, then OK
    session.wait_window_gone(dialog, "Return on the focused OK to save and close the dialog")
    session.wait_for("the log to hold four records", lambda: LogFile.read(session.database).stored_records == 4)
    assert_entry(LogFile.read(session.database).records[3], "the entry typed with Tab", odometer=14000.0,
                 fuel_type="97", unit_price=8.0, amount=400.0, litres=50.0, full=False)
    session.wait_for("the list to show four rows", lambda: session.list_rows_shown(main)[0] == 4)

    # The list has the focus again, with the new entry's row chosen; Up picks the third.
    session.key("Up")
    for keys in (["Return"], ["F2"], ["KP_Enter"]):
        session.key(*keys)
        dialog = session.wait_for_window("修改")
        session.key("Escape")
        session.wait_window_gone(dialog, f"Escape to close the dialog opened by {keys[0]}")

    # Delete asks; No (Escape) keeps the entry, Yes (Return, the default) deletes it.
    before = read_file(session.database)
    session.key("Delete")
    box = session.wait_for_window("询问")
    session.screenshot(box, "yes-no-box")
    session.key("Escape")
    session.wait_window_gone(box, "Escape to answer No")
    check(read_file(session.database) == before, "answering No changed the log")
    session.key("Delete")
    answer_box(session, "询问")
    session.wait_for("the third entry to be deleted", lambda: LogFile.read(session.database).stored_records == 3)
    odometers = [r["里程表读数"] for r in LogFile.read(session.database).records]
    check(odometers == [12000.0, 12500.0, 14000.0], f"Delete removed another entry: {odometers} are left")

    # Ctrl+N opens Add as well; the tab order ends with Cancel, and Return on it closes unsaved.
    session.key("ctrl+n")
    dialog = session.wait_for_window("添加")
    session.key("Tab")
    type_text("15000")
    session.key(*["Tab"] * 7, "Return")
    session.wait_window_gone(dialog, "Return on the focused Cancel to close the dialog")
    check(LogFile.read(session.database).stored_records == 3, "Cancel saved an entry")

    session.click(main, CLOSE_BUTTON)
    check(session.wait_app_exit() == 0, "exit code after Close")


def keyboard_only(session):
    """A keyboard user's day on three months of plausible fills, never touching the mouse:
    add today's fill, correct it, delete the fill before it and then the corrected one,
    make the report and close. Each key acts on the row just saved, or on the row that
    took a deleted one's place, never on the first row; Tab reaches the buttons. The
    README's pictures of the main window and the entry dialog are taken here."""
    today = utc_now().replace(hour=0, minute=0, second=0, microsecond=0)
    seeded = realistic_entries(today - datetime.timedelta(days=3), years=0.25)
    seed_log(session, seeded)
    count = len(seeded)
    odometers = [entry["里程表读数"] for entry in seeded]
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == count)
    type_text = lambda text: run(["xdotool", "type", "--delay", "40", text], session.tool_env())
    stored_odometers = lambda: [r["里程表读数"] for r in LogFile.read(session.database).records]

    # Today's fill: date, odometer, fuel type, unit price, amount; the litres follow; full.
    today_odometer = odometers[-1] + 437
    session.key("Insert")
    dialog = session.wait_for_window("添加")
    session.key("Tab")
    type_text(f"{today_odometer:.0f}")
    session.key("Tab", "ctrl+a")
    type_text("92")
    session.key("Tab")
    type_text(f"{seeded[-1]['单价']:.2f}")
    session.key("Tab")
    type_text("300")
    session.key("Tab", "Tab", "Tab", "Return")  # past the litres and 是 to OK
    session.wait_window_gone(dialog, "Return on OK to save the new fill")
    session.wait_for("the new fill to be stored", lambda: LogFile.read(session.database).stored_records == count + 1)
    check(stored_odometers() == odometers + [today_odometer], f"the log holds {stored_odometers()}")
    session.wait_for("the list to show the new row", lambda: session.list_rows_shown(main)[0] == count + 1)
    session.screenshot(main, "main-window")

    # Return modifies the chosen row: the one just added. The amount is corrected.
    before = LogFile.read(session.database)
    session.key("Return")
    dialog = session.wait_for_window("修改")
    session.key("Tab", "Tab", "Tab", "Tab", "ctrl+a")  # date, odometer, fuel type, unit price, amount
    type_text("310")
    session.screenshot(dialog, "entry-dialog")
    session.key("Tab", "Tab", "Tab", "Return")
    session.wait_window_gone(dialog, "Return on OK to save the correction")
    session.wait_for("the correction to be stored", lambda: LogFile.read(session.database).records[-1]["金额"] == 310.0)
    after = LogFile.read(session.database)
    check(after.stored_records == count + 1, "the correction changed the number of entries")
    check([r["raw"] for r in after.records[:count]] == [r["raw"] for r in before.records[:count]],
          "the correction changed an entry other than the new one")

    # The corrected row stays chosen: Up reaches the fill before it, which Delete removes.
    session.key("Up", "Delete")
    answer_box(session, "询问")
    session.wait_for("the fill before today's to be deleted",
                     lambda: LogFile.read(session.database).stored_records == count)
    check(stored_odometers() == odometers[:-1] + [today_odometer], f"Delete left {stored_odometers()}")
    # Today's fill took the deleted row's place and is chosen now: Delete removes it.
    session.key("Delete")
    answer_box(session, "询问")
    session.wait_for("today's fill to be deleted", lambda: LogFile.read(session.database).stored_records == count - 1)
    check(stored_odometers() == odometers[:-1], f"the second Delete left {stored_odometers()}")

    # Tab leaves the list: 添加, 修改, 删除, then 生成报告, which Return presses.
    session.key("Tab", "Tab", "Tab", "Tab", "Return")
    args_file = os.path.join(session.root, "viewer.args")
    session.wait_for("the report to be opened", lambda: os.path.exists(args_file))
    with open(os.path.join(session.root, "viewer.pid")) as file:
        session.stray_pids.append(int(file.read()))
    check(gbk(f"{odometers[-2]:.0f}公里") in read_file(session.report), "the report lacks the remaining entries")
    # One Tab more reaches 关闭.
    session.key("Tab", "Return")
    check(session.wait_app_exit() == 0, "exit code after Close")


# Entries whose total cost (the last fill opens no interval, so its cost is not counted)
# is 98765.43, a long total for the summary panel.
LONG_TOTAL_ENTRIES = [
    dict(SEED_ENTRIES[0], 金额=50000.0, 加油量=6666.67),
    dict(SEED_ENTRIES[1], 金额=48765.43, 加油量=6095.68),
    dict(SEED_ENTRIES[2], 金额=337.5, 加油量=45.0),
]
# 透明标签4 ("总油费:…元") in client coordinates, and where its design width of 88 ends.
TOTAL_COST_LABEL = (1 + 8, 401 + 50, 252, 16)
TOTAL_COST_DESIGN_END = 88


def long_total(session):
    """A total wider than the label's design width shows whole, with its unit; pictures of
    the main window, the dialog and a Yes/No box with such figures are left to look at."""
    seed_log(session, LONG_TOTAL_ENTRIES)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == 3)
    pixels = session.steady_pixels(main, TOTAL_COST_LABEL)
    inked = [x for x in range(TOTAL_COST_LABEL[2]) if any(max(row[x]) < 0x80 for row in pixels)]
    check(inked, "the total cost label shows nothing")
    # "总油费:98765.43元" runs well past the design width; the last glyph must be drawn whole.
    check(inked[-1] > TOTAL_COST_DESIGN_END + 10,
          f"the total cost ends at x={inked[-1]}, inside the design width {TOTAL_COST_DESIGN_END}: cut")
    check(inked[-1] < TOTAL_COST_LABEL[2] - 4, "the total cost reaches the label's end: cut")
    session.screenshot(main, "main-window")

    session.click(main, session.row_centre(main, 2))
    session.key("Return")
    dialog = session.wait_for_window("修改")
    session.screenshot(dialog, "entry-dialog")
    session.key("Escape")
    session.wait_window_gone(dialog, "Escape to close the dialog")

    session.key("Delete")
    box = session.wait_for_window("询问")
    session.screenshot(box, "yes-no-box")
    session.key("Escape")
    session.wait_window_gone(box, "Escape to answer No")
    check(LogFile.read(session.database).stored_records == 3, "answering No deleted an entry")
    session.click(main, CLOSE_BUTTON)
    session.wait_app_exit()


class Skipped(Exception):
    pass


SKIPPED_EXIT_CODE = 77
OTHER_ACCOUNT = ("nobody", 65534)


def two_accounts(session):
    """Two accounts with one shared temporary folder (both TMPDIR=/tmp-like) make reports in
    turn; each report goes into a 0700 folder of its own account."""
    if os.geteuid() != 0:
        raise Skipped("two accounts need root to play the second one")
    import pwd
    other_uid = pwd.getpwnam(OTHER_ACCOUNT[0]).pw_uid
    shared = session.mkdir("shared-tmp")
    os.chmod(session.root, 0o755)
    os.chmod(shared, 0o1777)
    # The program, readable by the other account wherever the build tree lies.
    binary = os.path.join(session.root, "tankora")
    shutil.copy(session.binary, binary)
    os.chmod(binary, 0o755)
    seed_log(session, SEED_ENTRIES)

    def account_folders(name, uid):
        base = session.mkdir(name)
        folders = {key: os.path.join(base, key) for key in ("home", "data", "config", "runtime", "bin")}
        for path in folders.values():
            os.makedirs(path)
        write_viewer_stub(folders["bin"], base)
        for top, dirs, files in os.walk(base):
            for entry in [top] + [os.path.join(top, f) for f in files]:
                os.chown(entry, uid, uid)
        os.chmod(folders["runtime"], 0o700)
        return base, folders

    def make_report(name, uid, prefix):
        base, folders = account_folders(f"{name}-{len(os.listdir(session.root))}", uid)
        os.makedirs(os.path.join(folders["data"], "Ravelt", "Tankora"))
        shutil.copy(session.database, os.path.join(folders["data"], "Ravelt", "Tankora", "car.mdb"))
        for top, dirs, files in os.walk(folders["data"]):
            for entry in [top] + [os.path.join(top, f) for f in files]:
                os.chown(entry, uid, uid)
        env = {"PATH": folders["bin"] + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": folders["home"], "LC_ALL": "C.UTF-8", "TMPDIR": shared, "DISPLAY": session.display,
               "XDG_DATA_HOME": folders["data"], "XDG_CONFIG_HOME": folders["config"],
               "XDG_RUNTIME_DIR": folders["runtime"], "QT_QPA_PLATFORM": "xcb", "TZ": "UTC"}
        session.app_log = open(os.path.join(base, "app.log"), "ab")
        session.app = session.start(prefix + [binary], env, cwd=folders["home"], stdout=session.app_log,
                                    stderr=subprocess.STDOUT)
        main = session.wait_for_window(MAIN_TITLE)
        session.wait_for(f"{name}'s list to show the rows", lambda: session.list_rows_shown(main)[0] == 3)
        session.click(main, REPORT_BUTTON)
        args_file = os.path.join(base, "viewer.args")
        session.wait_for(f"{name}'s viewer to be started", lambda: os.path.exists(args_file))
        with open(os.path.join(base, "viewer.pid")) as file:
            session.stray_pids.append(int(file.read()))
        with open(args_file) as file:
            opened = file.read().splitlines()
        folder = os.path.join(shared, f"tankora-{uid}")
        report = os.path.join(folder, "tmp.htm")
        check(opened in ([report], ["file://" + urllib.parse.quote(report)]),
              f"{name}'s viewer was asked to open {opened!r}, not {report}")
        info = os.lstat(folder)
        check(info.st_uid == uid and (info.st_mode & 0o7777) == 0o700 and os.path.isdir(folder),
              f"{name}'s report folder is owned by {info.st_uid} with mode {oct(info.st_mode & 0o7777)}")
        page = read_file(report)
        check(page.startswith(b"<html>\r\n") and gbk("13100公里") in page, f"{name}'s report page")
        check(os.lstat(report).st_uid == uid, f"{name}'s report belongs to another account")
        session.click(main, CLOSE_BUTTON)
        check(session.wait_app_exit() == 0, f"{name}'s program exit code")
        return os.path.getmtime(report)

    make_report("root", 0, [])
    make_report(OTHER_ACCOUNT[0], other_uid,
                ["setpriv", f"--reuid={other_uid}", f"--regid={other_uid}", "--clear-groups"])
    first = os.path.getmtime(os.path.join(shared, "tankora-0", "tmp.htm"))
    time.sleep(1.1)
    check(make_report("root", 0, []) > first, "root's second report did not replace its first")
    check(sorted(os.listdir(shared)) == sorted([f"tankora-0", f"tankora-{other_uid}"]),
          f"the shared folder holds {sorted(os.listdir(shared))}")


def expect_path_shown(text, path):
    """OCR may misread a letter or two; the path must stand in the box all the same."""
    def plain(s):
        return re.sub(r"\s", "", s).translate(str.maketrans("Il1|O0", "lllloo"))
    shown, wanted = plain(text), plain(path)
    best = max((difflib.SequenceMatcher(None, line, wanted).ratio() for line in
                [plain(l) for l in text.splitlines()] + [shown]), default=0)
    check(wanted in shown or best >= 0.9, f"the box does not show the database path {path}; OCR read {text!r}")


def statistics(session):
    """The statistics window: Ctrl+T opens it over a realistic log, the main window stays
    usable beside it, Escape closes it and Ctrl+T brings it back."""
    entries = realistic_entries(utc_now())
    seed_log(session, entries)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] > 10)
    session.key("ctrl+t")
    window = session.wait_for_window(STATISTICS_TITLE)
    width, height = session.geometry(window)[2:]
    check(width > MAIN_CLIENT_SIZE[0] and height > MAIN_CLIENT_SIZE[1], f"statistics window {width}x{height}")
    session.screenshot(window, "window")

    # Not modal: an entry added in the main window meanwhile is saved. The click waits for
    # the main window to be raised: until then the statistics window covers its buttons.
    run(["wmctrl", "-i", "-a", main], session.tool_env())
    session.wait_for("the main window to take the focus", lambda: session.focused_window() == main)
    dialog = open_dialog(session, main, ADD_BUTTON, "添加")
    last = entries[-1]
    fill_entry(session, dialog, str(int(last["里程表读数"]) + 450), "7.9", "300")
    press_ok_and_wait_saved(session, dialog, len(entries) + 1)
    check(window in [w for w, _ in session.app_windows()], "the statistics window went away")

    run(["wmctrl", "-i", "-a", window], session.tool_env())
    session.wait_for("the statistics window to take the focus", lambda: session.focused_window() == window)
    session.key("Escape")
    session.wait_window_gone(window, "the statistics window to close on Escape")
    run(["wmctrl", "-i", "-a", main], session.tool_env())
    session.key("ctrl+t")
    window = session.wait_for_window(STATISTICS_TITLE)

    # Closing the main window ends the program, the statistics window with it.
    run(["wmctrl", "-i", "-a", main], session.tool_env())
    session.wait_for("the main window to take the focus", lambda: session.focused_window() == main)
    session.click(main, CLOSE_BUTTON)
    check(session.wait_app_exit() == 0, "exit code after Close")


def file_state(path):
    """The log's bytes and what stat() says of it: any write changes one of them."""
    info = os.stat(path)
    return read_file(path), (info.st_dev, info.st_ino, info.st_size, info.st_mtime_ns, info.st_ctime_ns)


def assert_idle_writes_nothing(session, main, what, seconds=2.0):
    before = file_state(session.database)
    time.sleep(seconds)
    check(session.app.poll() is None, f"the program ended while idle {what}")
    check(file_state(session.database) == before, f"the idle window changed the log {what}")
    return before


def wait_rows_within_a_second(session, main, rows, what):
    """The list must show `rows` rows within a second of the change (and the eight figures
    come from the same refresh)."""
    changed = time.monotonic()
    session.wait_for(f"the list to show {rows} rows {what}", lambda: session.list_rows_shown(main)[0] == rows,
                     timeout=1.0)
    return time.monotonic() - changed


def follows_the_file(session):
    """The open window follows the log: the companion's import and a file replaced by a
    rename (twice: the watch must be set again) show within a second, and the idle window
    writes nothing."""
    seed_log(session, SEED_ENTRIES)
    main = session.start_app()
    session.wait_for("the list to show the seeded rows", lambda: session.list_rows_shown(main)[0] == 3)
    assert_idle_writes_nothing(session, main, "after start-up")

    # The companion imports four fills while the window is open.
    cli = os.path.join(os.path.dirname(os.path.dirname(session.binary)), "cli", "tankora-cli")
    source = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data", "exchange",
                          "spritmonitor.csv")
    run([cli, "--log", session.database, "import", "--yes", source], session.tool_env())
    imported = LogFile.read(session.database).stored_records
    check(imported == 7, f"the companion left {imported} records, expected 7")
    wait_rows_within_a_second(session, main, 7, "after the companion's import")
    session.screenshot(main, "after-import")
    assert_idle_writes_nothing(session, main, "after the import was shown")

    # A sync tool replaces the file by a rename, then again: each new file is shown.
    for count in (2, 5):
        replacement = session.database + ".sync-tmp"
        with open(replacement, "wb") as file:
            file.write(log_bytes(SEED_ENTRIES[:count] if count <= 3 else
                                 SEED_ENTRIES + [dict(SEED_ENTRIES[-1], 里程表读数=13100.0 + 500 * k)
                                                 for k in range(1, count - 2)]))
        os.replace(replacement, session.database)
        wait_rows_within_a_second(session, main, count, f"after a rename brought {count} entries")
    session.screenshot(main, "after-rename")
    assert_idle_writes_nothing(session, main, "after the renames were shown")

    # The entry being modified is changed by another program meanwhile: OK writes nothing.
    session.click(main, session.row_centre(main, 2), repeat=2)
    dialog = session.wait_for_window("修改")
    entries = [{name: record[name] for name, _, _, _ in LOG_FIELDS}
               for record in LogFile.read(session.database).records]
    entries[1]["加油量"] = 39.5
    replacement = session.database + ".sync-tmp"
    with open(replacement, "wb") as file:
        file.write(log_bytes(entries))
    os.replace(replacement, session.database)
    outside = read_file(session.database)
    session.type_into(dialog, ODOMETER_BOX, "12600", replace=True)
    session.click(dialog, OK_BUTTON)
    box = session.wait_for_window("信息：")
    session.screenshot(box, "changed-elsewhere-box")
    session.key("Return")
    session.wait_window_gone(box, "the box to close")
    session.wait_window_gone(dialog, "the dialog to close after the box")
    check(read_file(session.database) == outside, "OK wrote to an entry another program had changed")
    check(session.list_rows_shown(main)[0] == 5, "the list after the box")

    session.click(main, CLOSE_BUTTON)
    check(session.wait_app_exit() == 0, "exit code after Close")


def sync_conflict(session):
    """A sync tool's conflict copy beside the log is offered in a 同步冲突 box as the window
    opens; 否 leaves it where it is and the next start asks again; a copy that a sync tool
    leaves while the window is open is offered too."""
    seed_log(session, SEED_ENTRIES)
    folder = os.path.dirname(session.database)
    copy = os.path.join(folder, "car.sync-conflict-20260330-101500-ABCDEF7.mdb")
    with open(copy, "wb") as file:
        file.write(log_bytes(SEED_ENTRIES[:2]))

    for start in (1, 2):
        box = session.start_app(first_window=SYNC_CONFLICT_TITLE)
        session.screenshot(box, f"box-at-start-{start}")
        if start == 1:
            text = session.ocr(box)
            check("sync-conflict" in text.replace(" ", ""), f"the box does not name the copy: {text!r}")
        session.key("Escape")  # a Yes/No box closed without a choice answers 否
        session.wait_window_gone(box, "the box to close")
        check(os.path.exists(copy), "否 moved or removed the conflict copy")
        main = session.wait_for_window(MAIN_TITLE)
        check(session.find_window(SYNC_CONFLICT_TITLE) is None, "the copy declined was asked about twice")
        if start == 2:
            # Another tool leaves a copy while the window is open.
            later = os.path.join(folder, "car (conflicted copy 2026-03-31 080000).mdb")
            with open(later + ".part", "wb") as file:
                file.write(log_bytes(SEED_ENTRIES[:1]))
            os.replace(later + ".part", later)
            box = session.wait_for_window(SYNC_CONFLICT_TITLE)
            session.screenshot(box, "box-while-open")
            session.key("Escape")
            session.wait_window_gone(box, "the second box to close")
            check(os.path.exists(later), "否 moved or removed the second conflict copy")
            main = session.wait_for_window(MAIN_TITLE)
        session.click(main, CLOSE_BUTTON)
        check(session.wait_app_exit() == 0, f"exit code after Close (start {start})")


SCENARIOS = {f.__name__: f for f in (first_start, add_entries, modify_entry, delete_entry, report,
                                     restart_maximized, bad_input, keyboard, keyboard_only, long_total,
                                     two_accounts, statistics, follows_the_file, sync_conflict)}
TOOLS = ["Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "wmctrl", "import", "convert", "tesseract", "setpriv"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--hold-lock", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--deadline", type=float, default=240, help="seconds for the whole scenario")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    options = parser.parse_args()

    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"missing tools: {' '.join(missing)} (tools/install-deps test installs them)", file=sys.stderr)
        return 1

    def deadline_passed(signum, frame):
        raise E2EFailure(f"the scenario did not finish within {options.deadline:.0f} s")

    signal.signal(signal.SIGALRM, deadline_passed)
    signal.setitimer(signal.ITIMER_REAL, options.deadline)
    session = Session(options.scenario, os.path.abspath(options.binary), os.path.abspath(options.hold_lock),
                      os.path.abspath(options.artifacts))
    failed = skipped = False
    try:
        session.clear_artifacts()
        session.start_display()
        SCENARIOS[options.scenario](session)
    except Skipped as reason:
        print(f"{options.scenario}: skipped, {reason}")
        skipped = True
    except (E2EFailure, AssertionError, OSError, subprocess.SubprocessError) as error:
        signal.setitimer(signal.ITIMER_REAL, 0)
        print(f"FAILED: {error}", file=sys.stderr)
        print("".join(traceback.format_tb(error.__traceback__)[-4:]), file=sys.stderr)
        session.record_failure()
        failed = True
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        session.stop()
        if not failed and not options.keep:
            session.cleanup()
    if not failed and not skipped:
        print(f"{options.scenario}: passed")
    return 1 if failed else SKIPPED_EXIT_CODE if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
