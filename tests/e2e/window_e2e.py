#!/usr/bin/env python3
"""The real veltoma.exe under Wine, used as a person uses it.

It clicks the button, types a path into the open-file dialog, closes the
"tarnemo" box with Enter, and checks that the values appear in the window;
it drags files from another X client onto the window (XDND): one without
sentences, which must show exactly what it shows in a window of its own; one
dropped while the finished box of another file is open, which must be
ignored; and one whose path is too long for the program's buffer, which must
give the read error. Finally it closes the window and checks the exit code.
Screenshots of the window are saved into the output folder.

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


def client_image(screen, window_id, origin):
    """The pixels of the result area, the rows of labels and values, as bytes."""
    window = screen.display.create_resource_object("window", window_id)
    image = window.get_image(origin[0] + 70, origin[1], 440, 420, X.ZPixmap, 0xFFFFFFFF)
    return image.data


def box_image(screen):
    """The open "tarnemo" box's pixels, to tell its text from another box's."""
    box = wait_for('the "tarnemo" box', lambda: find_window("tarnemo"))
    time.sleep(0.5)  # let it paint
    window = screen.display.create_resource_object("window", box)
    geometry = window.get_geometry()
    return (geometry.width, geometry.height,
            window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data)


def no_box_for(seconds):
    """True when no "tarnemo" box opens within the time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if find_window("tarnemo"):
            return False
        time.sleep(0.2)
    return True


class Program:
    """One run of veltoma.exe and its window."""

    def __init__(self, screen, wine_env, exe):
        self.screen = screen
        self.process = subprocess.Popen([wine_env, exe], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_for("the veltoma window", lambda: find_window("veltoma"))
        time.sleep(0.5)  # let the first paint land
        self.origin = screen.client_origin(self.window)

    def inked(self, rect):
        return self.screen.inked(self.window, self.origin, *rect)

    def image(self):
        return client_image(self.screen, self.window, self.origin)

    def drop(self, path, x=200, y=200):
        """Drops one file at a point of the client area, given in the screen's coordinates."""
        window = self.screen.display.create_resource_object("window", self.window)
        at = self.screen.root.translate_coords(window, self.origin[0] + x, self.origin[1] + y)
        drag_and_drop(self.screen, path, self.window, at.x, at.y)

    def close(self):
        """Closes the window as its close box does; the exit code."""
        d = self.screen.display
        target = d.create_resource_object("window", self.window)
        close = protocol.event.ClientMessage(
            window=target, client_type=d.intern_atom("WM_PROTOCOLS"),
            data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(close)
        d.flush()
        code = self.process.wait(timeout=TIMEOUT)
        wait_for("the window to go", lambda: find_window("veltoma") is None)
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()


def write_files(folder):
    """The texts that the drops use, written into folder; their paths by name."""
    os.makedirs(folder, exist_ok=True)
    files = {
        "no-sentence": "あいう、えお".encode("cp932"),  # characters and a comma, no sentence end
        "with-nul": "かき".encode("cp932") + b"\0" + "く".encode("cp932"),  # a read error
    }
    paths = {}
    for name, data in files.items():
        paths[name] = os.path.join(folder, name + ".txt")
        with open(paths[name], "wb") as out:
            out.write(data)

    # A file whose path is 259 bytes as Wine names it (Z: and the Unix path),
    # and beside it one whose name is that name and ".bak": the dropped path is
    # 263 bytes, cut to the first one's by a 260-byte buffer.
    long_dir = os.path.abspath(os.path.join(folder, "long"))
    while 259 - len("Z:" + long_dir) > 80:
        long_dir = os.path.join(long_dir, "d" * 60)
    os.makedirs(long_dir, exist_ok=True)
    name_length = 259 - len("Z:" + long_dir) - 1
    cut = os.path.join(long_dir, "n" * (name_length - 4) + ".txt")
    assert len("Z:" + cut) == 259, len("Z:" + cut)
    with open(cut, "wb") as out:
        out.write("「はい。」".encode("cp932"))
    paths["cut"] = cut
    paths["too-long"] = cut + ".bak"
    with open(paths["too-long"], "wb") as out:
        out.write(b"abc")
    return paths


def main():
    wine_env, exe, first, second, out = sys.argv[1:6]
    if not os.environ.get("DISPLAY"):
        print("SKIP: no display; the test command starts Xvfb for this test")
        sys.exit(77)
    os.makedirs(out, exist_ok=True)
    files = write_files(os.path.join(out, "files"))
    screen = Screen()
    values = (320, 10, 500, 26)  # row 20, the character count
    warning = (80, 400, 500, 416)  # row 15

    # References, each in a window of its own: what the text without
    # sentences shows alone, and what the read-error box looks like.
    program = Program(screen, wine_env, exe)
    try:
        program.drop(files["no-sentence"])
        close_box(screen)
        wait_for("the values", lambda: program.inked(values))
        time.sleep(0.5)
        alone = program.image()
        screenshot(program.window, os.path.join(out, "window-no-sentence-alone.png"))
        program.drop(files["with-nul"])
        read_error_box = box_image(screen)
        close_box(screen)
        if program.close() != 0:
            raise SystemExit("FAIL: exit code of the reference run")
    finally:
        program.kill()

    program = Program(screen, wine_env, exe)
    try:
        window, origin = program.window, program.origin
        if program.inked(values):
            raise SystemExit("FAIL: values shown before any analysis")
        if not program.inked((80, 10, 300, 26)):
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
        wait_for("the values", lambda: program.inked(values))
        screenshot(window, os.path.join(out, "window-after-dialog.png"))
        if program.inked(warning):
            raise SystemExit("FAIL: a bracket warning for a balanced text")

        # A text without sentences after one with them: what it shows alone.
        # The redraw follows the box at once, but a loaded machine may show it late: the
        # window is looked at until it matches, for a few seconds.
        program.drop(files["no-sentence"])
        close_box(screen)
        try:
            wait_for("the window to show what the text without sentences shows alone",
                     lambda: program.image() == alone, timeout=10)
        finally:
            screenshot(window, os.path.join(out, "window-no-sentence-after-another.png"))

        # A real drag and drop of a text whose brackets do not balance.
        program.drop(second)
        close_box(screen)
        wait_for("the bracket warning", lambda: program.inked(warning))
        time.sleep(0.5)
        unbalanced = program.image()
        screenshot(window, os.path.join(out, "window-after-drop.png"))

        # The same text again, and while its finished box is open a drop of a
        # file with a NUL byte: ignored, so no read error and the same values.
        program.drop(second)
        wait_for('the "tarnemo" box', lambda: find_window("tarnemo"))
        time.sleep(0.5)
        program.drop(files["with-nul"], 300, 20)
        time.sleep(1)
        screenshot(window, os.path.join(out, "window-drop-inside-the-box.png"))
        close_box(screen)
        if not no_box_for(2):
            raise SystemExit("FAIL: a box for the drop that arrived inside the finished box")
        if program.image() != unbalanced:
            raise SystemExit("FAIL: the values after a drop inside the finished box are not "
                             "those of the file analysed")

        # A path too long for the buffer: the read error, not the file that
        # its first 259 bytes name, and the values stay.
        program.drop(files["too-long"])
        if box_image(screen) != read_error_box:
            raise SystemExit("FAIL: no read error for a dropped path longer than 259 bytes")
        close_box(screen)
        time.sleep(0.5)
        if program.image() != unbalanced:
            raise SystemExit("FAIL: the values changed after the too-long path")
        screenshot(window, os.path.join(out, "window-after-too-long-path.png"))

        # Closing the window ends the program with code 0.
        code = program.close()
        if code != 0:
            raise SystemExit(f"FAIL: exit code {code}")
        print("PASS: dialog, box, values, drops (no sentence, inside the box, too long a path), "
              "warning, close with exit code 0")
    finally:
        program.kill()


if __name__ == "__main__":
    main()
