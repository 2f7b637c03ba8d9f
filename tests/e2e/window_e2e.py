#!/usr/bin/env python3
"""The real veltoma.exe under Wine, used as a person uses it.

It clicks the button, types a path into the open-file dialog, closes the
"tarnemo" box with Enter, and checks that the values appear in the window;
then it drags a second file from another X client onto the window (XDND), and
finally closes the window and checks the exit code. Screenshots of the window
are saved into the output folder.

Usage: window_e2e.py WINE_ENV VELTOMA_EXE FIRST.txt SECOND.txt OUTPUT_DIR
DISPLAY and WINEPREFIX must be set; the display needs no window manager.
"""
import os
import subprocess
import sys
import time

from Xlib import X, display, protocol

TIMEOUT = 60


def wait_for(what, probe, timeout=TIMEOUT):
    """Calls probe until it gives a true value, and returns that value."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    raise SystemExit(f"FAIL: timed out waiting for {what}")


def xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return result.stdout.split() if result.returncode == 0 else []


def find_window(title):
    """The id of the visible top-level window with exactly this title, or None."""
    ids = xdotool("search", "--onlyvisible", "--name", f"^{title}$")
    return int(ids[0]) if ids else None


class Screen:
    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root

    def pixels(self, window_id):
        """The window's pixels as a function (x, y) -> (r, g, b), and its size."""
        window = self.display.create_resource_object("window", window_id)
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        data, width = image.data, geometry.width

        def at(x, y):
            i = (y * width + x) * 4
            return data[i + 2], data[i + 1], data[i]

        return at, geometry.width, geometry.height

    def client_origin(self, window_id):
        """Where the client area starts in the window.

        Without a window manager Wine draws the frame and caption itself; the
        client area is erased to white. Its edge is where a long run of white
        begins: down the right edge of the window for the top (nothing is drawn
        there before an analysis), across it below the button for the left.
        """
        at, width, height = self.pixels(window_id)
        white = (255, 255, 255)

        def run_start(points):
            run = 0
            for i, point in enumerate(points):
                run = run + 1 if at(*point) == white else 0
                if run == 24:
                    return i - 23
            raise SystemExit("FAIL: no white client area in the window")

        top = run_start([(width - 8, y) for y in range(height)])
        left = run_start([(x, top + 60) for x in range(width)])
        return left, top

    def inked(self, window_id, origin, left, top, right, bottom):
        """The number of pixels that are not white in a rectangle of the client area."""
        at, _, _ = self.pixels(window_id)
        ox, oy = origin
        return sum(at(ox + x, oy + y) != (255, 255, 255)
                   for y in range(top, bottom) for x in range(left, right))


def screenshot(window_id, path):
    subprocess.run(["import", "-window", str(window_id), path], check=True)
    print(f"screenshot: {path}")


def press(key):
    subprocess.run(["xdotool", "key", key], check=True)


def close_box(screen):
    """Waits for the "tarnemo" box and closes it with Enter."""
    box = wait_for('the "tarnemo" box', lambda: find_window("tarnemo"))
    subprocess.run(["xdotool", "windowactivate", "--sync", str(box)], capture_output=True)
    press("Return")
    wait_for("the box to close", lambda: find_window("tarnemo") is None)


def drag_and_drop(screen, source_path, target_id, x, y):
    """Drags one file from a window of this client onto the target, by XDND version 5."""
    d = screen.display
    atom = lambda name: d.intern_atom(name)
    source = screen.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = atom("XdndSelection")
    uri_list = atom("text/uri-list")
    source.set_selection_owner(selection, X.CurrentTime)
    target = d.create_resource_object("window", target_id)

    def send(message, data):
        event = protocol.event.ClientMessage(window=target, client_type=atom(message),
                                             data=(32, [source.id] + data))
        target.send_event(event, event_mask=0)
        d.flush()

    send("XdndEnter", [5 << 24, uri_list, 0, 0])
    send("XdndPosition", [0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    uri = "file://" + os.path.abspath(source_path) + "\r\n"
    dropped = False
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        if not d.pending_events():
            time.sleep(0.05)
            continue
        event = d.next_event()
        if event.type == X.ClientMessage and event.client_type == atom("XdndStatus"):
            if not event.data[1][1] & 1:
                raise SystemExit("FAIL: the window refuses the drop")
            if not dropped:
                send("XdndDrop", [0, X.CurrentTime, 0, 0])
                dropped = True
        elif event.type == X.SelectionRequest:
            requestor = event.requestor
            requestor.change_property(event.property, event.target, 8, uri.encode())
            notify = protocol.event.SelectionNotify(time=event.time, requestor=requestor,
                                                    selection=event.selection,
                                                    target=event.target, property=event.property)
            requestor.send_event(notify)
            d.flush()
        elif event.type == X.ClientMessage and event.client_type == atom("XdndFinished"):
            return
    raise SystemExit("FAIL: the drop did not finish")


def main():
    wine_env, exe, first, second, out = sys.argv[1:6]
    if not os.environ.get("DISPLAY"):
        print("SKIP: no display; the test command starts Xvfb for this test")
        sys.exit(77)
    os.makedirs(out, exist_ok=True)
    screen = Screen()
    program = subprocess.Popen([wine_env, exe], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for("the veltoma window", lambda: find_window("veltoma"))
        time.sleep(0.5)  # let the first paint land
        origin = screen.client_origin(window)
        values = (320, 10, 500, 26)  # row 20, the character count
        warning = (80, 400, 500, 416)  # row 15
        if screen.inked(window, origin, *values):
            raise SystemExit("FAIL: values shown before any analysis")
        if not screen.inked(window, origin, 80, 10, 300, 26):
            raise SystemExit("FAIL: the first label is not drawn")

        # The button, then the dialog: a Z: path, since the dialog takes Windows paths.
        subprocess.run(["xdotool", "mousemove", "--window", str(window), str(origin[0] + 40),
                        str(origin[1] + 22), "click", "1"], check=True)
        dialog = wait_for("the open-file dialog", lambda: find_window("ファイルを開く"))
        subprocess.run(["xdotool", "windowactivate", "--sync", str(dialog)], capture_output=True)
        time.sleep(0.5)
        windows_path = "Z:" + os.path.abspath(first).replace("/", "\\")
        subprocess.run(["xdotool", "type", "--delay", "20", windows_path], check=True)
        press("Return")
        close_box(screen)
        wait_for("the values", lambda: screen.inked(window, origin, *values))
        screenshot(window, os.path.join(out, "window-after-dialog.png"))
        if screen.inked(window, origin, *warning):
            raise SystemExit("FAIL: a bracket warning for a balanced text")

        # A real drag and drop of a text whose brackets do not balance.
        on_screen = screen.display.create_resource_object("window", window).translate_coords(
            screen.root, origin[0] + 200, origin[1] + 200)
        drag_and_drop(screen, second, window, on_screen.x, on_screen.y)
        close_box(screen)
        wait_for("the bracket warning", lambda: screen.inked(window, origin, *warning))
        screenshot(window, os.path.join(out, "window-after-drop.png"))

        # Closing the window ends the program with code 0.
        close = protocol.event.ClientMessage(
            window=screen.display.create_resource_object("window", window),
            client_type=screen.display.intern_atom("WM_PROTOCOLS"),
            data=(32, [screen.display.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        screen.display.create_resource_object("window", window).send_event(close)
        screen.display.flush()
        code = program.wait(timeout=TIMEOUT)
        if code != 0:
            raise SystemExit(f"FAIL: exit code {code}")
        print("PASS: dialog, box, values, drop, warning, close with exit code 0")
    finally:
        if program.poll() is None:
            program.kill()


if __name__ == "__main__":
    main()
