"""TackPiano through the accessibility bus: what a screen-reader user finds and can do.

Run:  /usr/bin/python3 bus_test.py --app build/bin/tackpiano   (ctest does; see CMakeLists.txt beside this)
It runs itself in a private D-Bus session (see run_tests in atspi_harness.py).
"""

import os
import sys
import tempfile
import unittest

from atspi_harness import AccessibleApp, description_of, is_enabled, name_of, role_of, run_tests, wait_until

PROGRAM = None

# Roles of the things a person can act on; each must carry a name.
CONTROL_ROLES = {"push button", "check box", "toggle button", "text", "entry", "list item", "link",
                 "page tab", "radio button", "slider", "menu item"}
TOOLBAR = ["Information", "Shuffle", "Show note names, off", "Record", "Recordings"]


def unnamed_controls(app, under=None):
    return [f"{role_of(o)} (description {description_of(o)!r})"
            for o in app.all(under=under) if role_of(o) in CONTROL_ROLES and not name_of(o).strip()]


class HomeScreenOnTheBus(unittest.TestCase):
    """One app run per layout: the phone's 3 by 3 grid and the tablet's 5 by 6."""

    def check_home_screen(self, app, tiles):
        for name in TOOLBAR:
            button = app.find(name, role="push button")
            self.assertTrue(is_enabled(button), name)
        grid = app.find("Note tiles")
        tile_names = [name_of(o) for o in app.all(under=grid, role="push button")]
        self.assertEqual(len(tile_names), tiles, tile_names)
        self.assertEqual(len(set(tile_names)), tiles, "every tile on the grid is a different note")
        for name in tile_names:
            self.assertRegex(name, r"^[A-G][#b]?[1-7]$", "a tile is announced by its note name")
        self.assertEqual(unnamed_controls(app), [], app.tree())
        return tile_names

    def test_phone_record_a_note_and_reach_the_save_dialog(self):
        with AccessibleApp(PROGRAM, layout="phone") as app:
            tile_names = self.check_home_screen(app, 9)

            # Show note names: the button says its new state.
            app.press(app.find("Show note names, off", role="push button"))
            app.find("Show note names, on", role="push button")

            # Record: the button becomes "Stop recording" and counts the notes played.
            app.press(app.find("Record", role="push button"))
            stop = app.find("Stop recording", role="push button")
            self.assertEqual(app.all("Record", role="push button"), [])
            self.assertIn("0 notes", description_of(stop))

            # A tile played through the bus is a recorded note.
            tile = app.find(tile_names[4], role="push button")
            app.press(tile)
            wait_until(lambda: "1 notes" in description_of(app.find("Stop recording", role="push button")),
                       5, "the recorder to count the note played through the bus")

            # Stop with one note: the save dialog opens, named by its title, its controls named.
            app.press(app.find("Stop recording", role="push button"))
            dialog = app.find("Save recording", role="dialog")
            app.find("Record", role="push button")
            for name in ("Name of the recording", "Close"):
                app.find(name, under=dialog)
            app.find("Play", under=dialog, contains=True)
            app.find("Save and share", under=dialog, contains=True)
            self.assertEqual(unnamed_controls(app, dialog), [], app.tree())

            # Its close button, pressed through the bus, closes it.
            app.press(app.find("Close", role="push button", under=dialog))
            app.gone("Save recording", role="dialog")

    def test_tablet_grid_and_information_button(self):
        with AccessibleApp(PROGRAM, layout="tablet") as app:
            self.check_home_screen(app, 30)
            # The information button switches to the information screens and back. Meanwhile the other
            # buttons say they are not available, and pressing one through the bus does nothing.
            app.press(app.find("Information", role="push button"))
            back = app.find("Close information", role="push button")
            record = wait_until(lambda: "not available" in description_of(app.find("Record", role="push button"))
                                and app.find("Record", role="push button"), 5,
                                "the record button to say it is not available")
            app.press(record)
            app.press(back)
            app.find("Information", role="push button")
            record = app.find("Record", role="push button")
            self.assertNotIn("not available", description_of(record))
            self.assertEqual(app.all("Stop recording"), [], "a disabled record button started a recording")

    def test_library_rows_a_failing_recording_and_its_alert(self):
        with tempfile.TemporaryDirectory() as documents:
            # A saved recording that is no MP3 at all: listed by name, date and size; playing it fails.
            with open(os.path.join(documents, "bus test.mp3"), "wb") as f:
                f.write(b"not an mp3 " * 300)
            with AccessibleApp(PROGRAM, layout="tablet", documents=documents) as app:
                app.press(app.find("Recordings", role="push button"))
                library = app.find("Recordings", role="dialog")
                row = app.find("bus test, saved ", role="list item", under=library, contains=True)
                self.assertRegex(name_of(row), r"^bus test, saved \d\d/\d\d/\d{4}, 4 kilobytes$")
                for name in ("Share the selected recording", "Delete the selected recording", "Close the recordings"):
                    app.find(name, role="push button", under=library)
                self.assertEqual(unnamed_controls(app, library), [], app.tree())

                # Pressing the row plays it; the failure comes as an alert named by its message.
                app.press(row)
                alert = app.find("Alert", role="alert")
                self.assertIn("Error loading the file", description_of(alert) + " ".join(name_of(o) for o in app.all(under=alert)))
                app.press(app.find("OK", role="push button", under=alert))
                app.gone("Alert", role="alert")
                app.find("Recordings", role="dialog")

                app.press(app.find("Close the recordings", role="push button", under=library))
                app.gone("Recordings", role="dialog")
                app.find("Record", role="push button")


if __name__ == "__main__":
    run_tests(sys.modules[__name__])
