"""The path set in the real window: folders, path texts and wrong arguments."""

import os
import unittest

from harness import FIXTURES, ShellTestCase


class PathCommands(ShellTestCase, unittest.TestCase):
    def test_folders_texts_and_errors(self):
        config = os.path.join(self.home, "config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write('# user folders\nXDG_MUSIC_DIR="$HOME/Tunes"\n')
        with open(os.path.join(FIXTURES, "path_commands.html"), "rb") as page:
            self.server.pages["index.html"] = page.read()
        shell = self.start_shell()
        seen = self.report()
        self.assertEqual(seen["answers"], [
            ["ok", os.path.join(self.home, "data", "co.lumeqra.crm")],
            ["error", "unknown path"],
            ["ok", os.path.join(self.home, "Tunes", "song.ogg")],
            ["error", "unknown path"],  # not configured in user-dirs.dirs
            ["ok", "."],
            ["ok", "report"],
            ["error", "path does not have a parent"],
            ["error", "invalid args `path` for command `normalize`: invalid type: integer `5`, expected a string"],
            ["error", "invalid args `directory` for command `resolve_directory`: "
                      "invalid type: string \"14\", expected u32"],
        ])
        self.assertEqual(seen["table"], {"sep": "/", "delimiter": ":"})
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
