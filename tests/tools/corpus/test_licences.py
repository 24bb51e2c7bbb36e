#!/usr/bin/env python3
"""The corpus builder's licence check: which files may shape weights distributed under GPL-3.0-or-later."""

import os
import tempfile
import unittest

from quelmira_tools.corpus import build as corpus

MACHINE_READABLE = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: example

Files: *
Copyright: 2001 Someone
License: GPL-2

Files: sounds/voices/*
Copyright: 2005 Another
License: GFDL-1.3

Files: etc/samples/ambi_*.flac
Copyright: 2010 Sampler
License: CC0

Files: etc/samples/loop_*.flac
Copyright: 2011 Looper
License: CC-BY-SA-3.0

License: GPL-2
 This package is free software; you can redistribute it and/or modify
 it under the terms of the GNU General Public License as published by
 the Free Software Foundation; version 2 dated June, 1991.
"""


def parse(text):
    with tempfile.NamedTemporaryFile("w", suffix="copyright", delete=False) as f:
        f.write(text)
    try:
        return corpus.parse_copyright(f.name)
    finally:
        os.remove(f.name)


class LicenceCheck(unittest.TestCase):
    def test_files_are_judged_by_the_last_paragraph_that_matches_their_path(self):
        paragraphs, texts = parse(MACHINE_READABLE)
        cases = [
            ("usr/share/game/sounds/voices/hello.ogg", "GFDL-1.3", False),
            ("usr/share/pi/etc/samples/ambi_drone.flac", "CC0", True),
            ("usr/share/pi/etc/samples/loop_amen.flac", "CC-BY-SA-3.0", False),
            ("usr/share/game/music/theme.ogg", "GPL-2", False),  # GPL-2 without a later-version clause
        ]
        for path, licence, allowed in cases:
            with self.subTest(path=path):
                found = corpus.licence_of(paragraphs, path)
                self.assertEqual(found, licence)
                self.assertEqual(corpus.licence_allowed(found, texts), allowed)

    def test_gpl2_counts_only_with_its_later_version_clause(self):
        text = MACHINE_READABLE.replace("version 2 dated June, 1991.",
                                        "either version 2 of the License, or\n (at your option) any later version.")
        paragraphs, texts = parse(text)
        self.assertTrue(corpus.licence_allowed(corpus.licence_of(paragraphs, "usr/share/a.ogg"), texts))

    def test_a_copyright_file_that_is_not_machine_readable_gives_nothing_to_accept(self):
        paragraphs, _ = parse("This package was debianized by someone.\n\nCopyright: GPL-2, see above.\n")
        self.assertIsNone(paragraphs)

    def test_licence_names_outside_the_list_are_refused(self):
        for name, allowed in (("CC-BY-3.0", True), ("cc0-1.0", True), ("Expat", True), ("GPL-3+", True),
                              ("CC-BY-NC-4.0", False), ("GFDL-1.2+", False), ("unknown", False), (None, False)):
            with self.subTest(name=name):
                self.assertEqual(corpus.licence_allowed(name, {}), allowed)


if __name__ == "__main__":
    unittest.main()
