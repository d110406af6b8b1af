"""The recordings library through the accessibility bus: rows announced by name, date and size, buttons
by their job, a row played, a recording deleted and the library closed, all by the bus's Press action.

Run: /usr/bin/python3 library_bus_test.py --app build/bin/tackpiano (it starts its own private D-Bus
session; ctest does this, see CMakeLists.txt beside this file).
"""

import os
import shutil
import sys
import tempfile
import unittest

from atspi_harness import AccessibleApp, description_of, name_of, role_of, run_tests, wait_until

PROGRAM = None
# Two of the app's own note recordings serve as saved recordings.
NOTES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "assets", "mp3")


class LibraryOnTheBus(unittest.TestCase):
    def test_rows_and_buttons_are_named_and_work(self):
        docs = tempfile.mkdtemp(prefix="tackpiano-lib-")
        try:
            shutil.copy(os.path.join(NOTES, "C#5 MF STAC.mp3"), os.path.join(docs, "Evening tune.mp3"))
            shutil.copy(os.path.join(NOTES, "A3 MF STAC.mp3"), os.path.join(docs, "Morning.MP3"))
            with AccessibleApp(PROGRAM, layout="tablet", documents=docs, timeout=60.0) as app:
                app.press(app.find("Recordings", role="push button"))
                dialog = app.find("Recordings", role="dialog")
                self.assertEqual(description_of(dialog), "2 saved recordings.")
                rows = app.all(role="list item", under=dialog)
                names = sorted(name_of(r) for r in rows)
                self.assertEqual(len(names), 2, app.tree())
                self.assertRegex(names[0], r"^Evening tune, saved \d\d/\d\d/\d{4}, \d+ kilobytes?$")
                self.assertRegex(names[1], r"^Morning, saved \d\d/\d\d/\d{4}, \d+ kilobytes?$")
                for name in ("Share the selected recording", "Delete the selected recording", "Close the recordings"):
                    app.find(name, role="push button", under=dialog)
                unnamed = [role_of(o) for o in app.all(under=dialog)
                           if role_of(o) in ("push button", "list item", "check box") and not name_of(o)]
                self.assertEqual(unnamed, [], app.tree())

                morning = app.find("Morning", role="list item", under=dialog, contains=True)
                app.press(morning)
                wait_until(lambda: "Playing" in description_of(morning), 5, "the row to say it plays")

                app.press(app.find("Delete the selected recording", role="push button", under=dialog))
                wait_until(lambda: not app.all("Morning", role="list item", contains=True), 5, "the deleted row to go")
                self.assertFalse(os.path.exists(os.path.join(docs, "Morning.MP3")))
                self.assertEqual(description_of(app.find("Recordings", role="dialog")), "1 saved recording.")

                app.press(app.find("Close the recordings", role="push button"))
                app.gone("Recordings", role="dialog")
                app.find("Recordings", role="push button")
        finally:
            shutil.rmtree(docs, ignore_errors=True)


if __name__ == "__main__":
    run_tests(sys.modules[__name__])
