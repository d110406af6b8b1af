"""Drives TackPiano through the desktop's accessibility bus (AT-SPI), as a screen reader would.

`AccessibleApp` starts build/bin/tackpiano on a private X server (Xvfb, display chosen by the server
itself, so parallel runs never collide) with accessibility always on, waits until the app shows up on
the bus, and offers look-ups by accessible name and role, the "Press" action and polling waits. It must
run inside a private D-Bus session (dbus-run-session), which brings up the accessibility bus on demand.
Everything it starts is stopped when the `with` block ends, also after a failure.

A test script ends with `run_tests(sys.modules[__name__])`: it takes --app, runs the script again inside a
private D-Bus session with a runtime folder of its own (the accessibility bus launcher puts its socket
there, so runs side by side never meet on one bus), sets the module's PROGRAM and runs its unittests.

Run with Debian's /usr/bin/python3: the AT-SPI bindings (gir1.2-atspi-2.0) are installed for it.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APP_NAME = "TackPiano"
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Run in a child before it starts: it gets SIGTERM when this script ends, however it ends (a test
    runner's time-out kills the script with no chance to clean up)."""
    import ctypes
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


class BusError(AssertionError):
    pass


def _safe(call, default=None):
    """AT-SPI calls raise when an object has just gone away; the caller treats that as absent."""
    try:
        return call()
    except Exception:  # GLib.GError and friends
        return default


def name_of(obj):
    return _safe(obj.get_name, "") or ""


def role_of(obj):
    return _safe(obj.get_role_name, "") or ""


def description_of(obj):
    return _safe(obj.get_description, "") or ""


def is_showing(obj):
    states = _safe(obj.get_state_set)
    return bool(states) and states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def is_enabled(obj):
    states = _safe(obj.get_state_set)
    return bool(states) and states.contains(Atspi.StateType.ENABLED)


def children(obj):
    count = _safe(obj.get_child_count, 0) or 0
    for i in range(count):
        child = _safe(lambda: obj.get_child_at_index(i))
        if child is not None:
            yield child


def walk(obj, showing_only=True):
    """Every descendant of `obj`, depth first in the bus's order; hidden subtrees are skipped."""
    for child in children(obj):
        if showing_only and not is_showing(child):
            continue
        yield child
        yield from walk(child, showing_only)


def describe(obj, depth=0):
    """The tree under `obj` as text, one object a line: for failure messages."""
    lines = []
    for child in children(obj):
        mark = "" if is_showing(child) else " (hidden)"
        lines.append("  " * depth + f"{role_of(child)} {name_of(child)!r}{mark}")
        if is_showing(child):
            lines.extend(describe(child, depth + 1))
    return lines if depth else "\n".join(lines)


def wait_until(predicate, timeout=10.0, what="the condition"):
    """Polls `predicate` every 50 ms until it answers something true; returns that answer."""
    deadline = time.monotonic() + timeout
    while True:
        answer = _safe(predicate)
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise BusError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


class AccessibleApp:
    def __init__(self, program, layout="phone", documents=None, extra_args=(), timeout=20.0):
        self.program = program
        self.layout = layout
        self.extra_args = list(extra_args)
        self.timeout = timeout
        self._own_documents = documents is None
        self.documents = documents
        self.xvfb = None
        self.process = None
        self.root = None
        self._runtime_dir = None

    # -- life cycle -----------------------------------------------------------------------------------
    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()
        return False

    def _start(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise BusError("no private D-Bus session: run this under dbus-run-session")
        self._runtime_dir = tempfile.mkdtemp(prefix="tackpiano-a11y-")
        os.chmod(self._runtime_dir, 0o700)
        if self.documents is None:
            self.documents = os.path.join(self._runtime_dir, "Documents")
            os.makedirs(self.documents)
        display = self._start_xvfb()
        env = dict(os.environ)
        env.update(
            DISPLAY=display,
            QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            QT_QUICK_CONTROLS_STYLE="Basic",
            QML_DISABLE_DISK_CACHE="1",
            XDG_RUNTIME_DIR=self._runtime_dir,
            XDG_CACHE_HOME=os.path.join(self._runtime_dir, "cache"),
        )
        env.pop("XAUTHORITY", None)
        args = [self.program, "--layout", self.layout, "--splash-ms", "0", "--audio", "null",
                "--documents", self.documents] + self.extra_args
        self.process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=_die_with_parent)
        self.root = wait_until(self._find_on_bus, self.timeout, f"{APP_NAME} on the accessibility bus")
        # The home screen is up once its record button can be seen.
        self.find("Record", role="push button")

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise BusError("Xvfb did not start")
        return ":" + number.decode().strip()

    def _find_on_bus(self):
        if self.process.poll() is not None:
            raise BusError(f"{self.program} ended with status {self.process.returncode}")
        desktop = Atspi.get_desktop(0)
        # The bindings keep the desktop's list of applications from registry events, which arrive only
        # while a main loop runs; this script runs none, so the list is read afresh on every look.
        _safe(desktop.clear_cache)
        for app in children(desktop):
            if name_of(app) == APP_NAME and _safe(app.get_process_id) == self.process.pid:
                return app if _safe(app.get_child_count, 0) else None
        return None

    @staticmethod
    def _end(process, grace=5.0):
        if process is None or process.poll() is not None:
            return
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    def _stop(self):
        self._end(self.process)
        self._end(self.xvfb)
        if self._runtime_dir:
            shutil.rmtree(self._runtime_dir, ignore_errors=True)
            self._runtime_dir = None

    # -- look-ups ---------------------------------------------------------------------------------------
    def all(self, name=None, role=None, under=None, contains=False):
        """Every showing object with that accessible name (or containing it) and role."""
        found = []
        for obj in walk(under or self.root):
            n = name_of(obj)
            if name is not None and (name not in n if contains else n != name):
                continue
            if role is not None and role_of(obj) != role:
                continue
            found.append(obj)
        return found

    def find(self, name=None, role=None, under=None, contains=False, timeout=10.0):
        """The one showing object with that name and role; waits for it to appear."""
        def look():
            found = self.all(name, role, under, contains)
            if len(found) > 1:
                raise BusError(f"{len(found)} objects named {name!r} with role {role!r}")
            return found[0] if found else None
        try:
            return wait_until(look, timeout, f"{role or 'an object'} named {name!r}")
        except BusError as error:
            raise BusError(f"{error}\nwhat the bus shows:\n{describe(self.root)}") from None

    def gone(self, name, role=None, timeout=10.0):
        wait_until(lambda: not self.all(name, role), timeout, f"{name!r} to go away")

    def tree(self):
        return describe(self.root)

    # -- actions ----------------------------------------------------------------------------------------
    @staticmethod
    def action_names(obj):
        count = _safe(obj.get_n_actions, 0) or 0
        with warnings.catch_warnings():
            # This libatspi's only way to read an action's name is marked deprecated in its bindings.
            warnings.simplefilter("ignore", DeprecationWarning)
            return [_safe(lambda: obj.get_action_name(i), "") for i in range(count)]

    def press(self, obj):
        """Runs the object's "Press" action (what a screen reader's activate does). The answer of the bus
        says nothing about the effect: callers check the effect themselves."""
        names = self.action_names(obj)
        for wanted in ("Press", "press", "click"):
            if wanted in names:
                obj.do_action(names.index(wanted))
                return
        raise BusError(f"{role_of(obj)} {name_of(obj)!r} has no press action (it offers {names})")


def run_tests(module, session_timeout=170):
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True, help="the tackpiano program")
    parser.add_argument("--inside-session", action="store_true", help=argparse.SUPPRESS)
    options, rest = parser.parse_known_args()
    if not options.inside_session:
        runtime = tempfile.mkdtemp(prefix="tackpiano-a11y-bus-")
        os.chmod(runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        env.pop("DISPLAY", None)
        try:
            result = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(module.__file__),
                                     "--inside-session"] + sys.argv[1:], env=env, stdin=subprocess.DEVNULL,
                                    timeout=session_timeout, preexec_fn=_die_with_parent)
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
        sys.exit(result.returncode)
    _die_with_parent()  # when dbus-run-session goes, so does this script, and with it the app and Xvfb
    module.PROGRAM = options.app
    try:
        unittest.main(module=module, argv=[sys.argv[0]] + rest, verbosity=2)
    except BusError as error:
        print(error, file=sys.stderr)
        sys.exit(1)
