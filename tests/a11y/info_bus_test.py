"""The information screens through the accessibility bus: sections as tabs that say which one is shown,
the credits and the contact as named links, and a close button that returns to the grid.

Run:  /usr/bin/python3 info_bus_test.py --app build/bin/tackpiano   (it makes its own private D-Bus session)
Links are only looked at here, never pressed: pressing one would hand the address to a real browser.
"""

import sys
import unittest

from atspi_harness import AccessibleApp, Atspi, _safe, run_tests, name_of, role_of, wait_until, walk

PROGRAM = None
SECTIONS = ["Guide", "Essay", "Credits"]


def is_selected(obj):
    states = _safe(obj.get_state_set)
    return bool(states) and states.contains(Atspi.StateType.SELECTED)


class InformationOnTheBus(unittest.TestCase):
    @staticmethod
    def credit_links(under):
        """The credit links under `under`, also those scrolled out of view (which the bus calls hidden)."""
        return [name_of(o) for o in walk(under, showing_only=False) if role_of(o) == "link" and ", www." in name_of(o)]

    def test_tablet_sections_links_and_close(self):
        with AccessibleApp(PROGRAM, layout="tablet") as app:
            app.press(app.find("Information", role="push button"))
            tabs = {name: app.find(name, role="page tab") for name in SECTIONS}
            wait_until(lambda: is_selected(tabs["Guide"]), 5, "the guide's tab to be selected")
            app.find("Write to us", role="link", contains=True)

            for shown in ("Essay", "Credits", "Guide"):
                app.press(tabs[shown])
                wait_until(lambda: is_selected(tabs[shown]), 5, f"the {shown} tab to be selected")
                self.assertEqual([n for n in SECTIONS if is_selected(tabs[n])], [shown], "one tab is selected")

            app.press(tabs["Credits"])
            links = wait_until(lambda: len(self.credit_links(app.root)) == 7 and self.credit_links(app.root), 5,
                               "seven credit links")
            self.assertEqual(len(set(links)), 7, links)

            app.press(app.find("Close", role="push button"))
            app.find("Information", role="push button")
            app.find("Note tiles")
            app.gone("Credits", role="page tab")

    def test_phone_page_links_and_close(self):
        with AccessibleApp(PROGRAM, layout="phone") as app:
            app.press(app.find("Information", role="push button"))
            page = app.find("Information", role="panel")
            self.assertEqual(app.all(role="page tab"), [], "the phone page has no sections")
            # The page's links are there even before they are scrolled into view.
            app.find("Guide, essay and credits", role="panel", under=page)
            names = self.credit_links(page)
            self.assertEqual(len(set(names)), 7, names)
            app.press(app.find("Close", role="push button"))
            app.find("Information", role="push button")
            app.find("Note tiles")


if __name__ == "__main__":
    run_tests(sys.modules[__name__])
