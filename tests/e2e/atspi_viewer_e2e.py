#!/usr/bin/python3
"""End to end: a screen-reader client reads and drives the real viewer over AT-SPI.

Runs inside an X server (tests/e2e/with-xvfb.sh). Starts a private session bus, the accessibility
bus launcher and the viewer on the sample document, then, as an assistive client on that bus:
  - finds the contents rows by their section titles, as the items of the list "Оглавление";
  - invokes a row's press action, finds the focus on the section page, named after the section
    and described by what it shows, and finds its heading, text and picture caption with their
    texts;
  - invokes the caption's press action and finds the picture window with its graphic;
  - opens the find bar from its menu entry, puts a word into its field, steps through the
    matches and looks for a word the document lacks, hearing the count and the notes as changes of
    the field's accessible description.
  - starts the presentation from the menu, reads the contents screen from its focused object,
    steps with the Right key and hears the step as a change of that object's name and description.
Every process it started is gone when it ends. Exits 77 (skipped) when a tool is missing.

Usage: atspi_viewer_e2e.py VIEWER DOCUMENT
"""
import ctypes
import ctypes.util
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
TIMEOUT = 30.0
PR_SET_CHILD_SUBREAPER = 36

# The title of the viewer's window on the sample document.
WINDOW_TITLE = "Qorlith - sample.qorlix"
# The sample document's first section and what its page shows.
TITLES = ["Введение", "Горы", "Море и лес", "Заключение"]
HEADER = "Добро пожаловать"
TEXT = ("Этот документ — пример для Qorlith Studio.\nВ нём четыре раздела: в каждом есть "
        "заголовки, тексты и подписанные картинки.\nЩёлкните по подписи, чтобы открыть картинку.")
CAPTION = "Закат над рекой"
# The page's description: its header, texts and captions, one a line.
PAGE_READING = [HEADER, TEXT, CAPTION]
# The find bar: a word found in section 2's title and in its header, and what the field says.
FIND_WORD = "МОРЕ"
FIND_TOLD = ["1 из 2", "2 из 2", "Поиск продолжен с начала, 1 из 2", "Не найдено"]
# A word found once: stepping round it twice tells the same news twice.
SINGLE_WORD = "пляжи"
SINGLE_TOLD = ["1 из 1", "Поиск продолжен с начала, 1 из 1"]
# The presentation's focused object is named after the screen shown.
SCREEN = "Экран %d из "


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def check_tools():
    if not os.environ.get("DISPLAY"):
        skip("no X display (run through tests/e2e/with-xvfb.sh)")
    if not shutil.which("dbus-daemon"):
        skip("dbus-daemon is not installed (package dbus-daemon)")
    if not os.access(LAUNCHER, os.X_OK):
        skip(LAUNCHER + " is not installed (package at-spi2-core)")
    if importlib.util.find_spec("pyatspi") is None:
        skip("the pyatspi module is not installed (package python3-pyatspi)")


class Processes:
    """The processes this test starts, marked in their environment so that the ones they start in
    turn (the accessibility bus and its registry) are found and ended too."""

    def __init__(self):
        # Processes orphaned on the way (the buses' children) become ours, to end and to reap.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.tag = uuid.uuid4().hex
        self.env = dict(os.environ, QORLITH_E2E_TAG=self.tag)
        self.started = []

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    def tagged(self):
        marker = ("QORLITH_E2E_TAG=" + self.tag).encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if marker in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
        return found

    def signal_tagged(self, number):
        for pid in self.tagged():
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass

    def end_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
        for process in self.started:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        deadline = time.monotonic() + 5
        while self.tagged() and time.monotonic() < deadline:
            self.signal_tagged(signal.SIGTERM)
            time.sleep(0.2)
        self.signal_tagged(signal.SIGKILL)
        time.sleep(0.2)
        while True:
            try:
                if os.waitpid(-1, os.WNOHANG) == (0, 0):
                    break
            except ChildProcessError:
                break
        return self.tagged()


def connect(address):
    from gi.repository import Gio
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def start_session_bus(processes):
    bus = processes.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
    address = bus.stdout.readline().decode().strip()
    if not address:
        raise AssertionError("the session bus did not start")
    processes.env["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    return address


def start_accessibility_bus(processes, address):
    """Starts the accessibility bus launcher and waits until it serves the session bus, so that
    the viewer does not start a second one by bus activation."""
    from gi.repository import Gio, GLib
    processes.start([LAUNCHER, "--launch-immediately"])
    connection = connect(address)

    def served():
        reply = connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), GLib.VariantType("(b)"),
            Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    wait_for("the accessibility bus", served)
    connection.close_sync(None)


def wait_for_registration(session_address, viewer):
    """Waits until the application of process `pid` is registered on the accessibility bus, so that
    a client started afterwards finds it among the desktop's applications."""
    from gi.repository import Gio, GLib
    session = connect(session_address)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1,
                                None).unpack()[0]
    session.close_sync(None)
    bus = connect(address)

    def call(name, path, interface, method, args, reply):
        return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                             Gio.DBusCallFlags.NONE, -1, None).unpack()

    def registered():
        if viewer.poll() is not None:
            raise AssertionError("the viewer ended at start-up with code %d" % viewer.returncode)
        try:
            children = call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                            "org.a11y.atspi.Accessible", "GetChildren", None, "(a(so))")[0]
        except GLib.Error:
            return False  # the registry is still starting
        for name, _ in children:
            try:
                if call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)),
                        "(u)")[0] == viewer.pid:
                    return True
            except GLib.Error:
                pass  # gone meanwhile
        return False

    try:
        wait_for("the viewer on the accessibility bus", registered)
    finally:
        bus.close_sync(None)


def give_input_focus(title_prefix):
    """Gives the X input focus to the top-level window whose title starts with `title_prefix`, as
    a window manager would when it maps the window; none runs on this X server. Without it the
    viewer's window is never active and no control of it has the focus."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    window_list = ctypes.POINTER(ctypes.c_ulong)
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, window_list, window_list,
                               ctypes.POINTER(window_list), ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    try:
        root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
        children = window_list()
        x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root),
                       ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
        for i in range(count.value):
            name = ctypes.c_char_p()
            if x11.XFetchName(display, children[i], ctypes.byref(name)) and name.value and \
                    name.value.decode("utf-8", "replace").startswith(title_prefix):
                x11.XSetInputFocus(display, children[i], 2, 0)  # RevertToParent, CurrentTime
                x11.XFlush(display)
                return True
        return False
    finally:
        x11.XCloseDisplay(display)


def wait_for(what, find, client=None):
    deadline = time.monotonic() + TIMEOUT
    while True:
        if client is not None:
            client.dispatch()
        found = find()
        if found:
            return found
        if time.monotonic() > deadline:
            seen = ""
            if client is not None:
                seen = "; applications on the bus: %r" % client.applications()
                seen += "; the viewer shows:\n" + "\n".join(
                    "  %s %r" % (role, name) for _, role, name in client.objects())
            raise AssertionError("timed out waiting for " + what + seen)
        time.sleep(0.2)


class Client:
    def __init__(self, pid):
        import pyatspi  # only now: it connects to the bus named in the environment
        self.pyatspi = pyatspi
        self.pid = pid

    def dispatch(self):
        """Lets the client library take in the bus's news (applications coming and going)."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def applications(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        out = []
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                out.append((app.name, app.get_process_id()))
            except Exception as error:
                out.append(str(error))
        return out

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        desktop.clearCache()
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    app.clearCache()
                    return app
            except Exception:
                continue
        return None

    def objects(self):
        """Every object of the viewer: (object, role, name), depth first."""
        app = self.app()
        if app is None:
            return []
        out = []
        stack = [app]
        while stack:
            obj = stack.pop()
            try:
                out.append((obj, obj.getRole(), obj.name))
                stack.extend(obj.getChildAtIndex(i) for i in reversed(range(obj.childCount)))
            except Exception:
                continue  # gone while we looked
        return out

    def find(self, role, name):
        for obj, r, n in self.objects():
            if r == role and n == name:
                return obj
        return None

    def listen(self, event_type, read=lambda source: source.name):
        """Collects the events of `event_type` in a list, each as `read` reads its source at the
        time (its name unless told otherwise)."""
        heard = []

        def heard_one(event):
            try:
                heard.append(read(event.source))
            except Exception as error:
                heard.append("unreadable: %s" % error)

        self.pyatspi.Registry.registerEventListener(heard_one, event_type)
        return heard

    def press(self, obj):
        action = obj.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for i, n in enumerate(names):
            if n.lower() == "press":
                action.doAction(i)
                return
        raise AssertionError("no press action among %r" % names)


def find_bar(client, p):
    """Drives the find bar and waits, for each step, for the field's description to announce
    it; the field keeps its name."""
    heard = client.listen("object:property-change:accessible-description",
                          lambda source: (source.name, source.description))
    entry = wait_for("the menu entry Найти...",
                     lambda: client.find(p.ROLE_MENU_ITEM, "Найти..."), client)
    client.press(entry)
    field = wait_for("the find field", lambda: next(
        (o for o, r, n in client.objects() if n == "Найти" and r in (p.ROLE_TEXT, p.ROLE_ENTRY)),
        None), client)
    time.sleep(0.5)  # the viewer learns of the new listener over the bus

    def announced(told):
        wanted = ("Найти", told)
        wait_for("the announcement %r (heard: %r)" % (wanted, heard), lambda: wanted in heard,
                 client)
        heard.clear()

    field.queryEditableText().setTextContents(FIND_WORD)
    announced(FIND_TOLD[0])
    step = wait_for("the button Найти далее",
                    lambda: client.find(p.ROLE_PUSH_BUTTON, "Найти далее"), client)
    client.press(step)
    announced(FIND_TOLD[1])
    client.press(step)
    announced(FIND_TOLD[2])
    field.queryEditableText().setTextContents(SINGLE_WORD)
    announced(SINGLE_TOLD[0])
    for _ in range(2):
        client.press(step)
        announced(SINGLE_TOLD[1])
    field.queryEditableText().setTextContents("нет такого слова")
    announced(FIND_TOLD[3])
    print("the find bar announced: " + " | ".join(FIND_TOLD[:3] + SINGLE_TOLD + FIND_TOLD[3:]))
def contents_list(client, rows):
    """The rows are the items of the list "Оглавление", in section order, and no more."""
    p = client.pyatspi
    listed = client.find(p.ROLE_LIST, "Оглавление")
    if listed is None:
        raise AssertionError("no list named Оглавление")
    if listed.childCount != len(TITLES):
        raise AssertionError("the list has %d items" % listed.childCount)
    for i, title in enumerate(TITLES):
        row = rows[title]
        if row.parent != listed or row.getIndexInParent() != i:
            raise AssertionError("the row %r is not item %d of the list" % (title, i))
        if listed.getChildAtIndex(i).name != title:
            raise AssertionError("item %d of the list is %r" % (i, listed.getChildAtIndex(i).name))


def section_page(client):
    """The page of the section opened from the contents has the focus; it is named after the
    section and described by its header, texts and captions."""
    p = client.pyatspi

    def focused():
        page = client.find(p.ROLE_PANEL, TITLES[0])
        return page if page and page.getState().contains(p.STATE_FOCUSED) else None

    page = wait_for("the focused page named " + TITLES[0], focused, client)
    wanted = "\n".join(PAGE_READING)
    if page.description != wanted:
        raise AssertionError("the page is described as %r" % page.description)
    print("the focused section page reads: " + page.description.replace("\n", " | "))


def presentation(client):
    p = client.pyatspi
    heard = []

    def listener(event):
        heard.append((event.type, event.source))

    p.Registry.registerEventListener(listener, "object:property-change:accessible-name",
                                     "object:property-change:accessible-description")

    def screen(number):
        for obj, _, name in client.objects():
            if name and name.startswith(SCREEN % number):
                return obj
        return None

    start = wait_for("the menu item", lambda: client.find(p.ROLE_MENU_ITEM, "Начать показ"),
                     client)
    client.press(start)
    first = wait_for("the presentation's contents screen", lambda: screen(1), client)
    wanted = "sample\n" + "\n".join(TITLES)
    if first.description != wanted:
        raise AssertionError("the contents screen reads %r" % first.description)
    if not first.getState().contains(p.STATE_FOCUSED):
        raise AssertionError("the presentation's object has not got the focus")
    print("the presentation's contents screen reads: " + first.description.replace("\n", ", "))
    client.dispatch()
    del heard[:]
    right = 114  # the X11 code of the Right key
    p.Registry.generateKeyboardEvent(right, None, p.KEY_PRESSRELEASE)

    def stepped():
        # Each change comes from the focused object; it then reads the section's first screen.
        kinds = {kind for kind, source in heard if source == first}
        return ("object:property-change:accessible-name" in kinds and
                "object:property-change:accessible-description" in kinds and
                first.name.startswith(SCREEN % 2) and
                first.description.startswith(TITLES[0] + "\n" + HEADER))

    wait_for("the step's name and description change", stepped, client)
    print("the step was heard: " + first.name)
    p.Registry.deregisterEventListener(listener, "object:property-change:accessible-name",
                                       "object:property-change:accessible-description")


def run(viewer, document):
    processes = Processes()
    failures = []
    # The buses put their sockets into the runtime folder: a temporary one, removed at the end.
    runtime = tempfile.mkdtemp(prefix="qorlith-atspi-")
    processes.env["XDG_RUNTIME_DIR"] = runtime
    os.environ["XDG_RUNTIME_DIR"] = runtime
    try:
        address = start_session_bus(processes)
        start_accessibility_bus(processes, address)
        processes.env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        viewer_process = processes.start([viewer, document])
        wait_for_registration(address, viewer_process)
        client = Client(viewer_process.pid)
        p = client.pyatspi
        wait_for("the viewer's window", lambda: give_input_focus(WINDOW_TITLE))

        rows = {t: wait_for("the contents row " + t,
                            lambda t=t: client.find(p.ROLE_LIST_ITEM, t), client)
                for t in TITLES}
        contents_list(client, rows)
        print("found the contents rows, list items of Оглавление: " + ", ".join(rows))

        client.press(rows[TITLES[0]])
        section_page(client)
        heading = wait_for("the heading", lambda: client.find(p.ROLE_HEADING, HEADER), client)
        text = wait_for("the text", lambda: client.find(p.ROLE_LABEL, TEXT), client)
        caption = wait_for("the picture caption", lambda: client.find(p.ROLE_LINK, CAPTION),
                           client)
        reader = text.queryText()
        shown = reader.getText(0, -1)
        if shown.replace("\n", " ") != TEXT.replace("\n", " "):
            failures.append("the text interface reads %r" % shown)
        first_line = reader.getTextAtOffset(0, p.TEXT_BOUNDARY_LINE_START)[0]
        if first_line.rstrip("\n") != shown.split("\n")[0]:
            failures.append("the first line reads %r" % first_line)
        if heading.queryText().getText(0, -1) != HEADER:
            failures.append("the heading's text interface reads something else")
        print("the section page shows its heading, text and picture caption")

        client.press(caption)
        window = wait_for("the picture window", lambda: client.find(p.ROLE_FRAME, CAPTION),
                          client)
        wait_for("the picture", lambda: client.find(p.ROLE_IMAGE, CAPTION), client)
        print("the picture window opened: " + window.name)

        find_bar(client, p)
        presentation(client)
    except Exception as error:  # a failed check, or a bus call that failed
        failures.append(str(error))
    finally:
        left = processes.end_all()
        shutil.rmtree(runtime, ignore_errors=True)
        if left:
            failures.append("processes left running: %r" % left)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    check_tools()
    return run(sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
